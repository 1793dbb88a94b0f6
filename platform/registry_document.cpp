/*
 * Parses registry text into lines kept before any header and sections of lines, edits values in
 * memory and writes the text back. Parse marks the lines it can read as values and keeps every
 * line's raw text, so Serialize reproduces unchanged lines exactly. Sections are looked up by
 * compareKey, which is the canonical root followed by the rest in lower case, so every lookup
 * method expects a canonical key. A value line whose raw text is cleared is rebuilt by Serialize
 * from its name and value through Quote. Write clears it, and so do duplicate values in Parse.
 * Overlay replays another document's values through Write, so those values win.
 */
#include "platform/registry_document.h"

#include <algorithm>

#include "platform/text.h"

namespace nimbra {
namespace {

// Each alias maps to the full root name that CanonicalRegistryKey puts in front of the rest.
// SameName matches the alias, so "hklm" works too.
constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKEY_USERS", "HKEY_USERS"},
    {"HKUR", "HKEY_USERS"},
};

// Key paths and value names ignore the case of ASCII letters: "HKLM\\Software" and
// "hklm\\SOFTWARE" name the same key, whoever wrote the file.
bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// Gives the form sections are compared in: "HKLM\Software\X" gives
// "hkey_local_machine\software\x". An unknown root gives "", which no lookup ever matches.
std::string CompareKey(std::string_view keyPath) {
  auto canonical = CanonicalRegistryKey(keyPath);
  return canonical ? AsciiLowerCase(*canonical) : std::string();
}

// Escapes the same four characters Unquote reads back, so a name or value holding a backslash, a
// quote or a line break survives a round trip. For example, a"b is written as "a\"b".
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text starting at text[pos] == '"'; advances pos past the closing quote.
std::optional<std::string> Unquote(std::string_view text, std::size_t& pos) {
  std::string out;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return out;
    }
    // A backslash as the last character is not an escape. It is appended like any other character,
    // and the loop then ends without a closing quote.
    if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      switch (next) {
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        default:
          out += '\\';
          out += next;  // not an escape: kept as written
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;  // no closing quote
}

// "name"="value", @="value" or "name"=dword:0000000a; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> ParseValueLine(std::string_view line) {
  std::size_t pos = 0;
  std::string name;
  if (line.empty()) return std::nullopt;
  // "@" leaves name empty, which is the form used for the key's default value.
  if (line[0] == '@') {
    pos = 1;
  } else if (line[0] == '"') {
    auto quoted = Unquote(line, pos);
    if (!quoted) return std::nullopt;
    name = *quoted;
  } else {
    return std::nullopt;
  }
  // Blanks around "=" are allowed, so "Name" = "x" reads like "Name"="x".
  std::string_view rest = TrimSpacesAndTabs(line.substr(pos));
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  rest = TrimSpacesAndTabs(rest.substr(1));
  if (!rest.empty() && rest[0] == '"') {
    std::size_t end = 0;
    auto value = Unquote(rest, end);
    // Anything but blanks after the closing quote makes the line unreadable. It then stays raw
    // text in its section and is never read.
    if (!value || !TrimSpacesAndTabs(rest.substr(end)).empty()) return std::nullopt;
    return std::make_pair(name, *value);
  }
  constexpr std::string_view kDword = "dword:";
  if (SameName(rest.substr(0, kDword.size()), kDword)) {
    std::string_view digits = rest.substr(kDword.size());
    // At most eight hex digits keep the number within 32 bits, so stoul cannot fail.
    // "dword:0000000a" gives "10", and "DWORD:" matches too.
    if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
      return std::nullopt;
    }
    // A 32-bit number reads as its decimal text.
    return std::make_pair(name, std::to_string(std::stoul(std::string(digits), nullptr, 16)));
  }
  // Other typed forms are not values here. Such a line stays raw text in its section.
  return std::nullopt;
}

}  // namespace

// Trailing backslashes are dropped first, so "HKLM\Software\" and "HKLM\Software" give the same
// key. The root is the text before the first backslash, or the whole path when there is none:
// "HKCU" alone gives "HKEY_CURRENT_USER". The rest keeps its own spelling. An empty path matches
// no alias.
std::optional<std::string> CanonicalRegistryKey(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  std::size_t slash = keyPath.find('\\');
  std::string_view root = keyPath.substr(0, slash);
  for (const auto& [alias, full] : kRoots) {
    if (SameName(root, alias)) {
      std::string key(full);
      if (slash != std::string_view::npos) key.append(keyPath.substr(slash));
      return key;
    }
  }
  return std::nullopt;
}

RegistryDocument RegistryDocument::Parse(std::string_view text) {
  RegistryDocument doc;
  // A UTF-8 byte order mark at the start is dropped, and Serialize does not write one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // A final line without "\n" is still read. A trailing "\n" adds no empty line, because pos
    // then passes the end of the text.
    pos = end + 1;
    // CRLF files read like LF files, and Serialize writes "\n" only.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = TrimSpacesAndTabs(raw);

    // "[]" counts as a header with an empty key. A line such as "[-HKLM\X]" is not a header and is
    // kept as an ordinary line.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']' && line[1] != '-') {
      std::string header(line.substr(1, line.size() - 2));
      std::string compareKey = CompareKey(header);
      // A key that appears twice is one key: later lines join the first section.
      current = compareKey.empty() ? nullptr : doc.FindSection(compareKey);
      // A header under an unknown root always starts a new section with an empty compareKey. Its
      // lines are written back, but no lookup finds them.
      if (!current) {
        doc.sections_.push_back({header, compareKey, {}});
        current = &doc.sections_.back();
      }
      continue;
    }
    Line entry;
    entry.raw = std::string(raw);
    // Value lines are read only inside a section. Blank lines and lines starting with ";" never
    // are.
    if (current && !line.empty() && line[0] != ';') {
      if (auto value = ParseValueLine(line)) {
        entry.isValue = true;
        entry.name = value->first;
        entry.value = value->second;
        // A value given twice: the later one wins, in the place of the first.
        auto same = std::find_if(current->lines.begin(), current->lines.end(), [&](const Line& l) {
          return l.isValue && SameName(l.name, entry.name);
        });
        // For example, "A"="1" followed later by "a"="2": the first line keeps its place and name,
        // takes "2" and loses its raw text. The second line is dropped.
        if (same != current->lines.end()) {
          same->value = entry.value;
          same->raw.clear();
          continue;
        }
      }
    }
    if (current) {
      current->lines.push_back(std::move(entry));
    } else {
      // Lines before the first header, value lines included, are kept only as text.
      doc.preamble_.push_back(std::move(entry.raw));
    }
  }
  return doc;
}

std::string RegistryDocument::Serialize() const {
  std::string out;
  // Every line gets "\n", so a file read without a final newline is written with one.
  for (const std::string& line : preamble_) out += line + "\n";
  for (const Section& section : sections_) {
    // A section made by a writer is set off from what precedes it by one blank line; sections
    // read from the file keep their spacing.
    if (section.added && out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") != 0) {
      out += "\n";
    }
    out += "[" + section.header + "]\n";
    for (const Line& line : section.lines) {
      // A line with raw text is written as read; a blank line writes an empty line. Only changed
      // or new values are rebuilt here.
      if (!line.raw.empty() || !line.isValue) {
        out += line.raw + "\n";
      } else {
        // The rebuilt value is always a quoted string. A dword line that Write changes therefore
        // becomes a string value.
        out += (line.name.empty() ? std::string("@") : Quote(line.name)) + "=" + Quote(line.value) +
               "\n";
      }
    }
  }
  return out;
}

// Only the key passed is lower-cased, so its root must already be the full name.
// FindSection("HKLM\X") finds nothing.
RegistryDocument::Section* RegistryDocument::FindSection(std::string_view key) {
  std::string wanted = AsciiLowerCase(key);
  for (Section& s : sections_) {
    if (!s.compareKey.empty() && s.compareKey == wanted) return &s;
  }
  return nullptr;
}

const RegistryDocument::Section* RegistryDocument::FindSection(std::string_view key) const {
  // The const overload reuses the search, which changes nothing.
  return const_cast<RegistryDocument*>(this)->FindSection(key);
}

std::optional<std::string> RegistryDocument::Read(std::string_view key,
                                                  std::string_view name) const {
  const Section* section = FindSection(key);
  if (!section) return std::nullopt;
  for (const Line& line : section->lines) {
    // Parse and Write keep at most one value per name in a section, so the first match is the only
    // one.
    if (line.isValue && SameName(line.name, name)) return line.value;
  }
  return std::nullopt;
}

bool RegistryDocument::Write(std::string_view key, std::string_view name, std::string_view value) {
  Section* section = FindSection(key);
  // A missing key gets a new section at the end, with the key as its header. It is marked added so
  // that Serialize sets it off by a blank line.
  if (!section) {
    sections_.push_back({std::string(key), AsciiLowerCase(key), {}, true});
    section = &sections_.back();
  }
  for (Line& line : section->lines) {
    if (line.isValue && SameName(line.name, name)) {
      // Writing the text already there changes nothing and keeps the raw line, so a caller can
      // skip rewriting the file.
      if (line.value == value) return false;
      line.value = std::string(value);
      // The existing name's spelling is kept; only the value text is replaced.
      line.raw.clear();
      return true;
    }
  }
  Line line;
  line.isValue = true;
  line.name = std::string(name);
  line.value = std::string(value);
  // New values go after the last value, before trailing blank lines and comments.
  auto last = std::find_if(section->lines.rbegin(), section->lines.rend(),
                           [](const Line& l) { return l.isValue; });
  // For lines [value, value, blank, comment], base() points at the blank line, so the new value
  // goes third. With no value in the section, rend().base() is begin, so the new value goes first.
  section->lines.insert(last.base(), std::move(line));
  return true;
}

bool RegistryDocument::DeleteValue(std::string_view key, std::string_view name) {
  Section* section = FindSection(key);
  if (!section) return false;
  auto before = section->lines.size();
  // The section stays even when emptied, so the key still exists for SubKeys.
  std::erase_if(section->lines, [&](const Line& l) { return l.isValue && SameName(l.name, name); });
  return section->lines.size() != before;
}

bool RegistryDocument::DeleteKey(std::string_view key) {
  std::string wanted = AsciiLowerCase(key);
  std::string below = wanted + "\\";
  auto before = sections_.size();
  std::erase_if(sections_, [&](const Section& s) {
    // The trailing backslash in `below` keeps the match to whole components. Key "...\x" removes
    // "...\x" and "...\x\y" but not "...\xy".
    return !s.compareKey.empty() && (s.compareKey == wanted || s.compareKey.rfind(below, 0) == 0);
  });
  return sections_.size() != before;
}

std::vector<std::pair<std::string, std::string>> RegistryDocument::Values(
    std::string_view key) const {
  std::vector<std::pair<std::string, std::string>> values;
  if (const Section* section = FindSection(key)) {
    for (const Line& line : section->lines) {
      if (line.isValue) values.emplace_back(line.name, line.value);
    }
  }
  return values;
}

// A child with no section of its own still counts when a deeper section lies under it. Under
// "HKLM\Software", the header "HKLM\Software\Abc\Def" gives "Abc".
std::vector<std::string> RegistryDocument::SubKeys(std::string_view key) const {
  std::string below = AsciiLowerCase(key) + "\\";
  std::vector<std::string> names;
  for (const Section& s : sections_) {
    if (s.compareKey.rfind(below, 0) != 0) continue;
    // The header's own spelling of the next component, taken at the same offset.
    auto canonical = CanonicalRegistryKey(s.header);
    // compareKey is the lower-cased canonical header, so both have the same length and
    // below.size() is a valid offset into the canonical form.
    std::string rest = canonical->substr(below.size());
    std::string name = rest.substr(0, rest.find('\\'));
    // An empty component, such as one from two backslashes in a row, yields no name.
    if (name.empty()) continue;
    bool known = std::any_of(names.begin(), names.end(),
                             [&](const std::string& n) { return SameName(n, name); });
    // Names differing only in case count once, and the first spelling seen is the one kept.
    if (!known) names.push_back(name);
  }
  return names;
}

void RegistryDocument::Overlay(const RegistryDocument& top) {
  for (const Section& section : top.sections_) {
    if (section.compareKey.empty()) continue;  // a key under an unknown root is not read
    // A non-empty compareKey means the root is known, so a canonical key exists. Write keeps this
    // document's place and name spelling for a value both documents have.
    const std::string key = *CanonicalRegistryKey(section.header);
    // A key with no values still exists for the enumerations.
    if (!FindSection(key)) sections_.push_back({key, AsciiLowerCase(key), {}, true});
    for (const Line& line : section.lines) {
      if (line.isValue) Write(key, line.name, line.value);
    }
  }
}

}  // namespace nimbra
