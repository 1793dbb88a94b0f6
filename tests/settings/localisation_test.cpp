/*
 * Tests of the label translation layer: UnescapeLabel turns the escapes in a language file's text
 * into real characters, Labels reads a UTF-16LE language file from a program folder, and Localize
 * replaces a leading "[id]" label with its translation or falls back to the English default
 * written after the label. The file is either the machine-wide labels.txt or a
 * labels-<language>.txt picked in the order LocaleLanguages returns. The LocalisationTest fixture
 * points NIMBRA_APP_FOLDER at a scratch folder, so Labels::OfProgram and the debug-marker checks
 * both resolve there. Each test writes its file before it constructs Labels, because the table is
 * read when the object is built. A debug.txt file in the folder makes Localize show the raw label
 * where a translation is missing or empty.
 */
#include "settings/localisation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_bytes_support.h"
#include "platform/error.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScratchFolder;
using test_support::WriteFileBytes;


// Each case is checked on its own. Both \n and \t become CRLF, a doubled backslash gives one
// backslash, any other escaped character stands for itself, and a lone trailing backslash is
// dropped. For example, the three backslashes before n in one case are traced as a pair, which
// gives one backslash, then \n, which gives CRLF.
TEST(UnescapeLabel, ReplacesEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"two\\nlines", "two\r\nlines"},
      {"tab\\tgives a line break", "tab\r\ngives a line break"},
      {"back\\\\slash", "back\\slash"},
      {"\\x\\y", "xy"},
      {"ends with\\", "ends with"},
      {"\\\\n is no line break", "\\n is no line break"},
      {"\\\\\\n", "\\\r\n"},
      {"\\\xC3\xBC", "\xC3\xBC"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeLabel(c.in), c.out) << c.in;
}

class LocalisationTest : public ::testing::Test {
 protected:
  // Labels::OfProgram and the debug-marker checks of program labels read this variable when they
  // are used, so it must point at the scratch folder before any of them runs.
  void SetUp() override { env_.Set("NIMBRA_APP_FOLDER", app_.Path()); }
  // Writes labels.txt as UTF-16LE bytes. The tests below show that Labels prefers this
  // machine-wide file over any per-language file.
  void WriteLanguageFile(std::u16string_view text) {
    WriteFileBytes(app_ / "labels.txt", test_support::Utf16LeBytes(text));
  }

  // Members are destroyed in reverse order, so env_ restores the environment before this folder is
  // removed.
  ScratchFolder app_;
  test_support::ScopedEnv env_;
};

TEST_F(LocalisationTest, TranslatesLabelledTexts) {
  WriteLanguageFile(
      u"\uFEFFfirst line carries the byte-order mark\r\n"
      u"L95=M\u00F6chten Sie das PDF-Dokument \u00F6ffnen?\r\n"
      u"L5 =never matches\r\n"
      u"L7=\r\n"
      u"L8=two\\nlines\r\n"
      u"L9=also\\ttwo\r\n"
      u"L10=first\r\n"
      u"L10=second\r\n"
      u"no equals sign here\r\n"
      u"L11= blanks stay \r\n"
      u"L\\\\12=escaped identifier\r\n"
      u"=empty identifier\r\n"
      u"L13=a=b");
  const Labels labels = Labels::OfProgram();  // the application folder from NIMBRA_APP_FOLDER

  struct Case {
    std::string text;
    std::string shown;
  };
  // The cases trace the parsing rules. The identifier is everything before the first '=', blanks
  // included, so "L5 " is found only through "[L5 ]". The value is everything after that '=',
  // blanks and further '=' kept. An empty value falls back to the default, and a later duplicate
  // wins, so L10 gives "second". The file's identifier is unescaped, so its two backslashes match
  // one in the lookup. "=" at the start of a line is reached through "[]". Lookups are
  // case-sensitive. A label must open the text and be closed by ']'; otherwise the text is
  // returned as it is.
  const std::vector<Case> cases = {
      {"[L95]Do you want to open the PDF document?",
       "M\xC3\xB6" "chten Sie das PDF-Dokument \xC3\xB6" "ffnen?"},
      {"[L96]Not translated", "Not translated"},
      {"[L5]Identifier ends in a blank", "Identifier ends in a blank"},
      {"[L5 ]x", "never matches"},
      {"[L7]Empty translation falls back", "Empty translation falls back"},
      {"[L8]x", "two\r\nlines"},
      {"[L9]x", "also\r\ntwo"},
      {"[L10]x", "second"},
      {"[L11]x", " blanks stay "},
      {"[L\\12]x", "escaped identifier"},
      {"[L13]x", "a=b"},
      {"[]empty identifier looked up", "empty identifier"},
      {"[L95", "[L95"},
      {"[", "["},
      {"", ""},
      {"No label", "No label"},
      {" [L95]leading blank", " [L95]leading blank"},
      {"[l95]identifiers are case-sensitive", "identifiers are case-sensitive"},
  };
  for (const auto& c : cases) EXPECT_EQ(labels.Localize(c.text), c.shown) << c.text;
  // The file has no WindowsLanguage line, so the charset stays 0.
  EXPECT_EQ(labels.DialogCharset(), 0);
}

// The byte-order mark is not stripped. Its UTF-8 encoding becomes the start of the first
// identifier, so only a lookup that includes those three bytes finds L1, while the second line is
// unaffected.
TEST_F(LocalisationTest, ByteOrderMarkBelongsToTheFirstLine) {
  WriteLanguageFile(u"\uFEFFL1=first\r\nL2=second\r\n");
  const Labels labels(app_.Path());
  EXPECT_EQ(labels.Localize("[L1]default"), "default");
  EXPECT_EQ(labels.Localize("[\xEF\xBB\xBFL1]default"), "first");
  EXPECT_EQ(labels.Localize("[L2]default"), "second");
}

// A trailing odd byte cannot form a UTF-16 unit. Only that byte is lost, and the last line, which
// has no CRLF, is still read whole.
TEST_F(LocalisationTest, OddByteCountLosesOnlyTheLastByte) {
  WriteFileBytes(app_ / "labels.txt", test_support::Utf16LeBytes(u"L1=one\r\nL2=two") + "!");
  const Labels labels(app_.Path());
  EXPECT_EQ(labels.Localize("[L1]x"), "one");
  EXPECT_EQ(labels.Localize("[L2]x"), "two");
}

// Only the exact upper-case value under WindowsLanguage selects a non-zero charset. Lower case, a
// trailing blank or the same value under another identifier all leave 0. Each pass rewrites the
// file and builds a fresh Labels from it.
TEST_F(LocalisationTest, DialogCharsetFollowsTheLanguage) {
  struct Case {
    std::u16string file;
    int charset;
  };
  const std::vector<Case> cases = {
      {u"x\r\nWindowsLanguage=JPN\r\n", 128},
      {u"x\r\nWindowsLanguage=KOR\r\n", 130},
      {u"x\r\nWindowsLanguage=DEU\r\n", 0},
      {u"x\r\nWindowsLanguage=kor\r\n", 0},
      {u"x\r\nWindowsLanguage=KOR \r\n", 0},
      {u"x\r\nL1=KOR\r\n", 0},
  };
  for (const auto& c : cases) {
    WriteLanguageFile(c.file);
    EXPECT_EQ(Labels(app_.Path()).DialogCharset(), c.charset);
  }
  // Loading again without a file starts from scratch.
  std::filesystem::remove(app_ / "labels.txt");
  const Labels none(app_.Path());
  EXPECT_EQ(none.DialogCharset(), 0);
  // WindowsLanguage is looked up like any other identifier; with no file loaded and no default
  // after the label, the result is empty.
  EXPECT_EQ(none.Localize("[WindowsLanguage]"), "");
}

// Two Labels built from the same folder at different times each keep the table that was read when
// they were constructed.
TEST_F(LocalisationTest, LaterLoadHasOnlyTheLaterTableAndLeavesTheEarlierAlone) {
  WriteLanguageFile(u"x\r\nL1=one\r\n");
  const Labels earlier(app_.Path());
  EXPECT_EQ(earlier.Localize("[L1]d"), "one");
  WriteLanguageFile(u"x\r\nL2=two\r\n");
  const Labels later(app_.Path());
  EXPECT_EQ(later.Localize("[L1]d"), "d");
  EXPECT_EQ(later.Localize("[L2]d"), "two");
  // Each run's labels are its own: a later load does not reach into an earlier one.
  EXPECT_EQ(earlier.Localize("[L1]d"), "one");
  EXPECT_EQ(earlier.Localize("[L2]d"), "d");
}

// The marker changes only the fallback. A present, non-empty translation is still shown. An empty
// or missing one returns the whole input including its label. Text without a label passes through
// unchanged.
TEST_F(LocalisationTest, DebugMarkerShowsMissingIdentifiers) {
  WriteLanguageFile(u"x\r\nL1=one\r\nL2=\r\n");
  const Labels labels(app_.Path());
  EXPECT_FALSE(labels.IsDebugMode());
  EXPECT_EQ(labels.Localize("[L3]missing"), "missing");

  WriteFileBytes(app_ / "debug.txt", "");
  EXPECT_TRUE(labels.IsDebugMode());  // tested on every call, no reload needed
  EXPECT_EQ(labels.Localize("[L1]d"), "one");
  EXPECT_EQ(labels.Localize("[L2]empty"), "[L2]empty");
  EXPECT_EQ(labels.Localize("[L3]missing"), "[L3]missing");
  EXPECT_EQ(labels.Localize("plain"), "plain");

  // Only a file is the marker; a folder of that name is not.
  std::filesystem::remove(app_ / "debug.txt");
  std::filesystem::create_directory(app_ / "debug.txt");
  EXPECT_FALSE(labels.IsDebugMode());
}

TEST_F(LocalisationTest, MissingLanguageFileShowsDefaults) {
  const Labels labels = Labels::OfProgram();
  EXPECT_EQ(labels.Localize("[L95]Do you want to open the PDF document?"),
            "Do you want to open the PDF document?");
  EXPECT_EQ(labels.DialogCharset(), 0);
}

// Labels of the program, and the empty ones a run holds before it loads them, look for the
// marker in the program's folder at each check.
TEST_F(LocalisationTest, ProgramLabelsFollowTheProgramFolderForTheMarker) {
  // Both the loaded and the default-constructed Labels resolve the program folder through
  // NIMBRA_APP_FOLDER at each check, so moving the variable later also moves where they look for
  // debug.txt.
  const Labels loaded = Labels::OfProgram();
  const Labels empty;
  EXPECT_FALSE(loaded.IsDebugMode());
  EXPECT_FALSE(empty.IsDebugMode());
  WriteFileBytes(app_ / "debug.txt", "");
  EXPECT_TRUE(loaded.IsDebugMode());
  EXPECT_TRUE(empty.IsDebugMode());
  EXPECT_EQ(empty.Localize("[L1]d"), "[L1]d");
  ScratchFolder elsewhere;
  env_.Set("NIMBRA_APP_FOLDER", elsewhere.Path());
  EXPECT_FALSE(loaded.IsDebugMode());
  // The new folder has no debug.txt, so the empty table again shows the default after the label.
  EXPECT_EQ(empty.Localize("[L1]d"), "d");
}

// The file is readable only by its owner, while the folder stays searchable, so the unprivileged
// run finds the file but cannot open it. The lambda's result is the exit code: 0 if the expected
// error number came up and the earlier labels still show defaults, 1 if the error or the labels
// were wrong, and 2 if no error was raised.
TEST_F(LocalisationTest, UnreadableLanguageFileRaisesTheReadersError) {
  WriteLanguageFile(u"x\r\nL1=one\r\n");
  ::chmod((app_ / "labels.txt").c_str(), 0600);
  ::chmod(app_.Path().c_str(), 0755);
  const std::string folder = app_.Path();
  int code = test_support::RunUnprivileged([&] {
    // The way start-up loads them: labels that exist before the load keep working after it
    // failed (an empty table shows the defaults).
    Labels labels;
    try {
      labels = Labels(folder);
    } catch (const Error& e) {
      // The constructor threw before the assignment, so labels still holds the empty table it
      // started with.
      return e.Number() == 75 && labels.Localize("[L1]d") == "d" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(code, 0);
}

TEST(LocaleLanguages, FollowTheLocaleVariablesInTheirOrder) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::vector<std::string> languages;
  };
  // Each value loses its encoding after '.' and its modifier after '@', and is followed by its
  // bare language, with "en" last. For example, "de_AT.UTF-8" gives de_AT, de, en. LANGUAGE
  // entries come first, so with "fr_BE:es:de" and LANG de_DE the result is fr_BE, fr, es, de,
  // de_DE, en, with de not repeated.
  const std::vector<Case> cases = {
      {{}, {"en"}},
      {{{"LANG", "de_AT.UTF-8"}}, {"de_AT", "de", "en"}},
      {{{"LANG", "fr_FR.UTF-8@euro"}}, {"fr_FR", "fr", "en"}},
      {{{"LANG", "es"}}, {"es", "en"}},
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, {"fr_CA", "fr", "en"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_CA"}, {"LC_ALL", "es_MX"}},
       {"es_MX", "es", "en"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, {"de_DE", "de", "en"}},
      // LANGUAGE comes first, each entry with its language alone, no name twice.
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr_BE:es:de"}},
       {"fr_BE", "fr", "es", "de", "de_DE", "en"}},
      {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", ""}}, {"es_ES", "es", "en"}},
      // The C locale means English, whatever LANGUAGE asks for; without any locale too.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {"en"}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, {"en"}},
      {{{"LANGUAGE", "de"}}, {"en"}},
      // Nothing but letters, digits and "_" becomes part of a file name.
      {{{"LANG", "../../etc/x"}}, {"en"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "../x:fr"}}, {"fr", "de_DE", "de", "en"}},
  };
  for (const Case& c : cases) {
    // LocaleLanguages takes a lookup function instead of the process environment, so each case
    // supplies only its own map; names not in the map report unset.
    const auto languages = LocaleLanguages([&](const char* name) -> std::optional<std::string> {
      auto found = c.variables.find(name);
      if (found == c.variables.end()) return std::nullopt;
      return found->second;
    });
    std::string shown;
    for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
    EXPECT_EQ(languages, c.languages) << shown;
  }
}

// The search order is labels.txt first, then labels-<name>.txt for each name in the
// LocaleLanguages order. A folder standing under a file's name is skipped. When nothing is found,
// LoadedFile is empty and the defaults are shown.
TEST_F(LocalisationTest, TheUsersLanguageFileUnlessTheMachineHasOne) {
  WriteFileBytes(app_ / "labels-de.txt", test_support::Utf16LeBytes(u"L1=Deutsch\r\n"));
  WriteFileBytes(app_ / "labels-en.txt", test_support::Utf16LeBytes(u"L1=English\r\n"));
  struct Case {
    const char* lang;
    const char* file;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"de_AT.UTF-8", "labels-de.txt", "Deutsch"},
      {"de", "labels-de.txt", "Deutsch"},
      {"fr_FR.UTF-8", "labels-en.txt", "English"},  // no French file: English
      {"C.UTF-8", "labels-en.txt", "English"},
  };
  // With the higher-priority variables removed, LANG alone decides the language in the cases
  // below.
  env_.Unset("LANGUAGE");
  env_.Unset("LC_ALL");
  env_.Unset("LC_MESSAGES");
  for (const Case& c : cases) {
    env_.Set("LANG", c.lang);
    const Labels labels(app_.Path());
    EXPECT_EQ(labels.LoadedFile(), app_ / c.file) << c.lang;
    EXPECT_EQ(labels.Localize("[L1]default"), c.shown) << c.lang;
  }
  // An administrator's labels.txt holds for every user, whatever the locale.
  WriteLanguageFile(u"L1=machine\r\n");
  env_.Set("LANG", "de_DE.UTF-8");
  const Labels machine(app_.Path());
  EXPECT_EQ(machine.LoadedFile(), app_ / "labels.txt");
  EXPECT_EQ(machine.Localize("[L1]default"), "machine");
  // A folder under a language file's name is passed over.
  std::filesystem::remove(app_ / "labels.txt");
  std::filesystem::remove(app_ / "labels-de.txt");
  std::filesystem::create_directory(app_ / "labels-de.txt");
  EXPECT_EQ(Labels(app_.Path()).LoadedFile(), app_ / "labels-en.txt");
  // No file at all: the defaults.
  std::filesystem::remove(app_ / "labels-en.txt");
  const Labels defaults(app_.Path());
  EXPECT_EQ(defaults.LoadedFile(), "");
  EXPECT_EQ(defaults.Localize("[L1]default"), "default");
}

}  // namespace
}  // namespace nimbra
