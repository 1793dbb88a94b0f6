/*
 * Fills a resource program line by line: note lines are dropped, a line that is only "@@name@@"
 * becomes its value verbatim, and every other line has each "@name@" point replaced and ends with
 * CR LF. Values are appended to the output and never scanned again; a point without a value throws
 * std::logic_error.
 */
#include "gui/postscript/postscript_template.h"

#include <stdexcept>

namespace nimbra {
namespace {

constexpr std::string_view kNote = "%@";

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// The length of the substitution point "@name@" at the start of `text`, or 0 when there is none.
std::size_t PointLength(std::string_view text) {
  if (!text.starts_with('@')) return 0;
  std::size_t end = 1;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  // With no name, no closing "@", or a character outside a-z and "_" before it, this is plain
  // text: "@Name@" and "a@b" are not points.
  if (end == 1 || end >= text.size() || text[end] != '@') return 0;
  return end + 1;
}

// The line is "@@name@@" and nothing else.
bool IsBlockLine(std::string_view line) {
  if (line.size() < 4 || !line.starts_with('@') || !line.ends_with('@')) return false;
  // The inside of "@@name@@" must itself be one whole point, or the line is treated as ordinary
  // text.
  return PointLength(line.substr(1, line.size() - 2)) == line.size() - 2;
}

const std::string& ValueOf(std::string_view point, const TemplateValues& values) {
  // The lookup strips the enclosing "@"; std::less<> lets a string_view be searched without
  // building a string.
  const auto found = values.find(point.substr(1, point.size() - 2));
  if (found == values.end()) {
    throw std::logic_error("no value for the PostScript substitution point " + std::string(point));
  }
  return found->second;
}

void AppendLine(std::string_view line, const TemplateValues& values, std::string& out) {
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t length = PointLength(line.substr(i));
    if (length == 0) {
      // Text outside points is copied one character at a time, so an "@" that starts no point
      // stays as it is.
      out += line[i++];
    } else {
      out += ValueOf(line.substr(i, length), values);
      i += length;
    }
  }
  out += "\r\n";
}

}  // namespace

std::string FillTemplate(std::string_view resource, const TemplateValues& values) {
  std::string out;
  while (!resource.empty()) {
    const std::size_t end = resource.find('\n');
    const std::string_view line = resource.substr(0, end);
    // A last line without LF is still filled; a resource that ends in LF yields no extra empty
    // line.
    resource = end == std::string_view::npos ? std::string_view() : resource.substr(end + 1);
    if (line.starts_with(kNote)) continue;
    if (IsBlockLine(line)) {
      out += ValueOf(line.substr(1, line.size() - 2), values);
    } else {
      AppendLine(line, values, out);
    }
  }
  return out;
}

}  // namespace nimbra
