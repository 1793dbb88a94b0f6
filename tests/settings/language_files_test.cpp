// The shipped language files against the program's own texts: every labelled text the program
// shows ("[id]English default" in its sources) and every help text of the English file has a
// translation in each shipped language, with the same placeholders, one keyboard mnemonic where
// the English caption has one, and help texts that keep their heading line; and no language file
// carries an identifier the program does not use (a typo would leave a text untranslated).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/localisation.h"
#include "tests/support/env_guard.h"

namespace nimbra {
namespace {

const std::filesystem::path kSource = NIMBRA_SOURCE_DIR;
const std::filesystem::path kBuiltLanguages = std::string(NIMBRA_BINARY_DIR) + "/data";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The string literals of a C++ source, adjacent literals joined, comments and character
// literals passed over; escapes stay as written.
std::vector<std::string> StringLiterals(const std::string& code) {
  std::vector<std::string> literals;
  bool joining = false;  // the last token was a literal
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == '\'') {
      for (++i; i < code.size() && code[i] != '\''; ++i) {
        if (code[i] == '\\') ++i;
      }
      joining = false;
      continue;
    }
    if (c == '"') {
      std::string literal;
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\') literal += code[i++];
        literal += code[i];
      }
      if (joining) {
        literals.back() += literal;
      } else {
        literals.push_back(literal);
      }
      joining = true;
      continue;
    }
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') joining = false;
  }
  return literals;
}

// Identifier -> English default (escapes as written) of every labelled text in the program's
// sources.
std::map<std::string, std::string> ProgramLabels() {
  std::map<std::string, std::string> labels;
  for (const char* folder : {"gui", "settings", "monitor", "printers", "configtool", "settingsapi",
                             "objects", "platform", "script"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / folder)) {
      const std::string extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      for (const std::string& literal : StringLiterals(ReadText(entry.path()))) {
        if (literal.size() < 3 || literal[0] != '[') continue;
        const std::size_t close = literal.find(']');
        // A text has its English default after the label; "[Status]" alone is a section name.
        if (close == std::string::npos || close == 1 || close + 1 == literal.size()) continue;
        const std::string id = literal.substr(1, close - 1);
        if (id.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
            std::string::npos) {
          continue;
        }
        labels[id] = literal.substr(close + 1);
      }
    }
  }
  return labels;
}

// Identifier -> text of a language file's UTF-8 source (data/labels-<language>.txt).
std::map<std::string, std::string> SourceFile(const std::string& language) {
  std::map<std::string, std::string> lines;
  std::istringstream in(ReadText(kSource / "data" / ("labels-" + language + ".txt")));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return lines;
}

std::multiset<std::string> Placeholders(const std::string& text) {
  std::multiset<std::string> found;
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
      found.insert(text.substr(at, 2));
    }
  }
  return found;
}

int Mnemonics(const std::string& text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&') {
      ++i;  // "&&" is a literal ampersand
    } else {
      ++count;
    }
  }
  return count;
}

// The languages shipped besides English, from the build's language files.
std::vector<std::string> ShippedLanguages() {
  std::vector<std::string> languages;
  for (const auto& entry : std::filesystem::directory_iterator(kBuiltLanguages)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("labels-") && name.ends_with(".txt") && name != "labels-en.txt") {
      languages.push_back(name.substr(7, name.size() - 11));
    }
  }
  return languages;
}

TEST(LanguageFiles, TheProgramsTextsAreFound) {
  const auto labels = ProgramLabels();
  // A few texts of different parts of the program: if the scan misses these it misses others.
  for (const char* id : {"L1", "L94", "L97", "L129", "L165", "L168", "L169", "L170", "DebugLog"}) {
    EXPECT_TRUE(labels.contains(id)) << id;
  }
  EXPECT_EQ(labels.at("L165"), "PDF Document Created (%1 pages)");
  EXPECT_FALSE(SourceFile("en").empty());
}

TEST(LanguageFiles, EveryShippedLanguageTranslatesEveryText) {
  std::map<std::string, std::string> english = ProgramLabels();
  for (const auto& [id, help] : SourceFile("en")) english[id] = help;
  const std::vector<std::string> languages = ShippedLanguages();
  for (const char* expected : {"de", "fr", "es"}) {
    EXPECT_NE(std::find(languages.begin(), languages.end(), expected), languages.end()) << expected;
  }
  test_support::ScopedEnv env;
  env.Unset("LANGUAGE");
  env.Unset("LC_ALL");
  env.Unset("LC_MESSAGES");
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    env.Set("LANG", language + "_XX.UTF-8");
    const Labels labels(kBuiltLanguages);
    ASSERT_EQ(labels.LoadedFile(), kBuiltLanguages / ("labels-" + language + ".txt"));
    for (const auto& [id, text] : english) {
      const std::string translated = labels.Localize("[" + id + "]");
      if (translated.empty()) {
        ADD_FAILURE() << id << " is missing";
        continue;
      }
      EXPECT_EQ(Placeholders(translated), Placeholders(text)) << id << ": " << translated;
      EXPECT_EQ(Mnemonics(translated), Mnemonics(text)) << id << ": " << translated;
      if (id.starts_with("QH_")) {
        EXPECT_NE(translated.find("\r\n"), std::string::npos) << id << " has no heading line";
      }
    }
    for (const auto& [id, text] : SourceFile(language)) {
      EXPECT_TRUE(english.contains(id)) << id << " is not a text of the program";
    }
  }
}

}  // namespace
}  // namespace nimbra
