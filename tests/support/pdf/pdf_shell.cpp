/*
 * Runs command lines through popen and quotes arguments for them.
 */
#include "tests/support/pdf/pdf_shell.h"

#include <cstdio>

namespace nimbra::test {

std::string PdfShell(const std::string& commandLine) {
  std::string out;
  std::FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string PdfShellQuote(const std::string& text) {
  std::string out = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace nimbra::test
