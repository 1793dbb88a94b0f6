#include "gui/render/parameter_lines.h"

#include "gui/render/font_folder_cache.h"
#include "platform/error.h"
#include "platform/files.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

// Ghostscript splits a parameter file into arguments at white space (blank, tab, vertical tab,
// form feed, line ends). An argument that starts with a quotation mark runs to the next one
// that is not escaped; inside it "\"" stands for a quotation mark and any other backslash is
// itself. So a setting's value stays one argument when it is enclosed and its quotation marks
// are escaped; what no form can carry (a line break, a backslash at the end, which would join
// the next line, or right before a quotation mark) is refused, never written. The description names the argument, not the value
// (it may be a password).
constexpr std::string_view kSeparators = " \t\v\f\"";

[[noreturn]] void Refuse(std::string_view prefix, const char* reason) {
  throw Error(err::kGeneral,
              "A setting cannot be passed to Ghostscript as " + std::string(prefix) +
                  "...: its value holds " + reason + ".",
              "ParameterLines");
}

std::string Encoded(std::string_view prefix, std::string_view value, bool alwaysQuote) {
  const std::string argument = std::string(prefix) + std::string(value);
  if (argument.find_first_of("\r\n") != std::string::npos) Refuse(prefix, "a line break");
  // At the end of a line a backslash joins the next line to the argument.
  if (!argument.empty() && argument.back() == '\\') Refuse(prefix, "a backslash at its end");
  if (!alwaysQuote && argument.find_first_of(kSeparators) == std::string::npos) return argument;
  std::string quoted = "\"";
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == '\\' && argument[i + 1] == '"') Refuse(prefix, "a backslash before a quotation mark");
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string ValueArgument(std::string_view prefix, std::string_view value) {
  return Encoded(prefix, value, false);
}

std::string QuotedArgument(std::string_view prefix, std::string_view path) {
  return Encoded(prefix, path, true);
}

void ParameterLines::Add(std::string_view argument) { lines_.push_back(Encoded("", argument, false)); }

void ParameterLines::AddValue(std::string_view prefix, std::string_view value) {
  lines_.push_back(ValueArgument(prefix, value));
}

void ParameterLines::AddQuoted(std::string_view prefix, std::string_view path) {
  lines_.push_back(QuotedArgument(prefix, path));
}

void ParameterLines::AddEncodedLines(std::string_view lines) {
  for (std::size_t start = 0; start < lines.size();) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    if (end > start) lines_.emplace_back(lines.substr(start, end - start));
    start = end + 1;
  }
}

std::string ParameterLines::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

void ParameterLines::WriteTo(const std::string& parameterFile) const {
  WriteTextFile(parameterFile, Text());
}

std::string FontPathText(const std::string& cacheFolder) {
  std::string text;
  for (const std::string& folder : CachedFontFolders(cacheFolder, FontFolders)) {
    if (!text.empty()) text += ':';
    text += folder;
  }
  return text;
}

}  // namespace nimbra
