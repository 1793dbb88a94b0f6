/*
 * Reads the translation table of a run and answers lookups in it. LocaleLanguages turns the locale
 * variables into an ordered list of language names, and LanguageFileIn picks the first existing
 * file for them. The Labels constructor parses that file into table_ through UnescapeLabel, then
 * derives the dialog character set from the table itself. Localize looks a labelled text up in
 * table_. IsDebugMode is reached from Localize only when a translation is missing, and it checks
 * the marker again on each call.
 */
#include "settings/localisation.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/dictionary.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace nimbra {
namespace {

constexpr std::string_view kWindowsLanguageLabel = "[WindowsLanguage]";
constexpr int kCharsetJapanese = 128;
constexpr int kCharsetKorean = 130;

}  // namespace

std::string UnescapeLabel(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;  // a backslash at the very end is dropped
    char next = text[i];
    if (next == 'n' || next == 't') {
      out += "\r\n";  // the language files use "\t" for a line break too
    } else {
      out += next;  // "\\" gives "\", any other escaped character stands for itself
    }
  }
  return out;
}

namespace {

// "de_AT.UTF-8@euro" -> "de_AT"; "" for nothing usable.
std::string LanguageOf(std::string_view locale) {
  // Without '.' or '@' end is npos, and substr then keeps the whole text.
  const std::size_t end = locale.find_first_of(".@");
  std::string language(locale.substr(0, end));
  for (char c : language) {
    // Only letters, digits and "_" reach a file name: no "/" and no "..".
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {};
  }
  return language;
}

void AddLanguage(std::vector<std::string>& languages, const std::string& language) {
  if (language.empty()) return;
  for (const std::string& known : languages) {
    if (known == language) return;
  }
  languages.push_back(language);
}

}  // namespace

std::vector<std::string> LocaleLanguages(
    const std::function<std::optional<std::string>(const char*)>& variable) {
  std::string locale;
  // The first of these that is set and non-empty wins; LANG alone set to "C.UTF-8" gives base "C",
  // which yields just {"en"}.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = variable(name);
    if (value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  const std::string base = LanguageOf(locale);
  std::vector<std::string> wanted;
  if (base != "C" && base != "POSIX") {
    std::optional<std::string> list = variable("LANGUAGE");
    // LANGUAGE counts only when some locale variable was set; with none set base is "" and the
    // result is just {"en"}.
    if (list && !locale.empty()) {
      std::size_t start = 0;
      // The "<=" visits an empty last item (trailing ':' or an empty LANGUAGE); LanguageOf gives
      // "" for it and AddLanguage skips it. Example: "fr:de" pushes fr at 0..2, de at 3..5, then
      // start becomes 6 and the loop ends.
      while (start <= list->size()) {
        std::size_t end = list->find(':', start);
        if (end == std::string::npos) end = list->size();
        wanted.push_back(LanguageOf(std::string_view(*list).substr(start, end - start)));
        start = end + 1;
      }
    }
    wanted.push_back(base);
  }
  std::vector<std::string> languages;
  // Example: LANG=de_AT.UTF-8 with LANGUAGE unset gives de_AT, then de from the region split, then
  // en; a duplicate keeps its first place.
  for (const std::string& language : wanted) {
    if (language == "C" || language == "POSIX") continue;
    AddLanguage(languages, language);
    const std::size_t region = language.find('_');
    if (region != std::string::npos) AddLanguage(languages, language.substr(0, region));
  }
  AddLanguage(languages, "en");
  return languages;
}

std::vector<std::string> LocaleLanguages() {
  return LocaleLanguages([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

std::string LanguageFileIn(const std::string& folder, const std::vector<std::string>& languages) {
  const std::string machineWide = folder + "/" + std::string(kLanguageFileName);
  if (IsFileNotFolder(machineWide)) return machineWide;
  for (const std::string& language : languages) {
    const std::string path = folder + "/labels-" + language + ".txt";
    if (IsFileNotFolder(path)) return path;
  }
  return {};
}

Labels::Labels() : table_(Dictionary::New()) {}

Labels::Labels(const std::string& applicationFolder)
    : Labels(applicationFolder, applicationFolder) {}

// An empty marker folder makes IsDebugMode resolve ProgramFolder() at each check instead of fixing
// a folder now.
Labels Labels::OfProgram() { return Labels(ProgramFolder(), {}); }

Labels::Labels(const std::string& languageFolder, std::string markerFolder)
    : table_(Dictionary::New()),
      markerFolder_(std::move(markerFolder)),
      file_(LanguageFileIn(languageFolder, LocaleLanguages())) {
  if (!file_.empty()) {
    // The file is UTF-16LE; after conversion lines are split at CR LF only, so a lone LF stays
    // inside a line and becomes part of its key or value.
    const std::string text = Utf16LeToUtf8(ReadFile(file_));
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      // When no CR LF is left, end is text.size(), so start passes the size and the loop ends
      // after this last line.
      start = end + 2;
      // Split at the first '=', so a value may contain '=' but a key cannot; lines without one are
      // ignored.
      std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      table_->Set(UnescapeLabel(line.substr(0, equals)), UnescapeLabel(line.substr(equals + 1)));
    }
  }
  // Looked up through Localize: a missing entry yields "" (or the whole label in debug mode),
  // which matches neither code, so the character set stays 0.
  const std::string language = Localize(kWindowsLanguageLabel);
  dialogCharset_ = language == "JPN" ? kCharsetJapanese : language == "KOR" ? kCharsetKorean : 0;
}

std::string Labels::Localize(std::string_view text) const {
  // Example: "[L97]Date" looks up key "L97"; without a non-empty entry it gives "Date", or
  // "[L97]Date" in debug mode. A text not starting with '[' or lacking ']' is returned unchanged.
  if (text.empty() || text.front() != '[') return std::string(text);
  std::size_t close = text.find(']', 1);
  if (close == std::string_view::npos) return std::string(text);
  std::string translation = table_->Item(std::string(text.substr(1, close - 1)));
  if (!translation.empty()) return translation;
  if (IsDebugMode()) return std::string(text);
  return std::string(text.substr(close + 1));
}

bool Labels::IsDebugMode() const {
  return DebugMarkerIn(markerFolder_.empty() ? ProgramFolder() : markerFolder_);
}

bool DebugMarkerIn(const std::string& applicationFolder) {
  std::string folder = applicationFolder;
  // Ensures one separator before the marker name; an empty folder yields "/debug.txt".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return IsFileNotFolder(folder + std::string(kDebugMarkerFileName));
}

}  // namespace nimbra
