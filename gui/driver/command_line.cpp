#include "gui/driver/command_line.h"

#include <cstddef>

#include "platform/error.h"
#include "platform/text.h"

namespace nimbra {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == ','; }
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where an unquoted value may end.
enum class ValueEnd {
  kBeforeNextItem,  // one text holds the whole list: at a separator before another "name="
  kArgumentEnd,     // a shell made this argument one item: at the end of the argument
};

// Reads a quoted text; `rest` starts just after the opening quotation mark and is left just after
// the closing one. A doubled quotation mark is one quotation mark; the end of the text also ends
// an unterminated quote.
std::string ReadQuoted(std::string_view& rest) {
  std::string out;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '"') {
      if (i + 1 < rest.size() && rest[i + 1] == '"') {
        out += '"';
        i += 2;
        continue;
      }
      ++i;  // the closing quotation mark
      break;
    }
    out += rest[i++];
  }
  rest.remove_prefix(i);
  return out;
}

// Reads a name up to (not including) the first "=", "," or blank, or to the end.
std::string ReadName(std::string_view& rest) {
  std::size_t end = rest.find_first_of("=, ");
  if (end == std::string_view::npos) end = rest.size();
  std::string out(rest.substr(0, end));
  rest.remove_prefix(end);
  return out;
}

// True when `text`, past commas and blanks, is empty or starts another item "name=".
bool NextItemOrEnd(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSeparator(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] == '/' || text[i] == '-') ++i;
  const std::size_t nameStart = i;
  while (i < text.size() && IsNameCharacter(text[i])) ++i;
  return i > nameStart && i < text.size() && text[i] == '=';
}

// Reads an unquoted value; `rest` is left at the separator that ends it (or at the end).
std::string ReadUnquoted(std::string_view& rest, ValueEnd valueEnd) {
  std::size_t end = 0;
  if (valueEnd == ValueEnd::kArgumentEnd) {
    end = rest.size();
    while (end > 0 && IsSeparator(rest[end - 1])) --end;
  } else {
    for (;;) {
      end = rest.find_first_of(", ", end);
      if (end == std::string_view::npos) {
        end = rest.size();
        break;
      }
      if (NextItemOrEnd(rest.substr(end))) break;
      // The whole run of separators belongs to the value; each is checked only once.
      end = rest.find_first_not_of(", ", end);
    }
  }
  std::string out(rest.substr(0, end));
  rest.remove_prefix(end);
  return out;
}

void AddItem(Dictionary& params, const std::string& name, std::string value) {
  try {
    params.Add(name, Value(std::move(value)));
  } catch (Error& e) {
    // The dictionary's own text does not say which name; the person reading the message needs it.
    throw Error(e.Number(), e.Description() + " (parameter '" + name + "')", e.Source())
        .PassedOn("ParseCommandLine");
  }
}

void ParseInto(Dictionary& params, std::string_view text, ValueEnd valueEnd) {
  std::string_view rest = TrimSpaces(text);
  while (!rest.empty()) {
    std::string name;
    if (rest.front() == '"') {
      rest.remove_prefix(1);
      name = ReadQuoted(rest);
    } else {
      name = ReadName(rest);
    }
    name = std::string(TrimSpaces(name));
    if (!name.empty() && (name.front() == '/' || name.front() == '-')) name.erase(0, 1);

    std::string value;
    if (!rest.empty() && rest.front() == '=') {
      rest.remove_prefix(1);
      if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        value = ReadQuoted(rest);
      } else {
        value = ReadUnquoted(rest, valueEnd);
      }
      value = std::string(TrimSpaces(value));
    }
    if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);

    AddItem(params, name, std::move(value));
    rest = TrimSpaces(rest);
  }
}

}  // namespace

DictionaryPtr ParseCommandLine(std::string_view text) {
  DictionaryPtr params = Dictionary::New();
  ParseInto(*params, text, ValueEnd::kBeforeNextItem);
  return params;
}

DictionaryPtr ParseArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) return ParseCommandLine(arguments.front());
  DictionaryPtr params = Dictionary::New();
  for (const std::string& argument : arguments) {
    ParseInto(*params, argument, ValueEnd::kArgumentEnd);
  }
  return params;
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

std::string DecodeMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;  // a backslash at the very end is dropped
    switch (text[i]) {
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\n';
        break;
      case 'n':
        out += '\r';
        break;
      default:  // "\\" gives one backslash; any other character stands for itself
        out += text[i];
    }
  }
  return out;
}

}  // namespace nimbra
