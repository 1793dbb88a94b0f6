// The pages shown, the names that hide or disable controls, and moving between tabs.
#include <gtest/gtest.h>

#include "gui/dialogs/dialog_pages.h"
#include "settings/localisation.h"

namespace nimbra {
namespace {

std::vector<std::string> Keys(const std::vector<DialogPage>& pages) {
  std::vector<std::string> keys;
  for (const DialogPage& page : pages) keys.push_back(page.key);
  return keys;
}

// Each case pairs a hidetabs string with the job-settings pages expected to remain, in their
// order. An empty string hides nothing, and naming all seven keys leaves no page at all.
TEST(DialogPages, HidetabsRemovesExactlyThePagesItNames) {
  // The Labels object is built without a language file, so the first page's caption below is the
  // English "General".
  const Labels labels;  // no language file: the English captions
  using Keys_ = std::vector<std::string>;
  struct Case {
    const char* hidetabs;
    Keys_ shown;
  };
  for (const Case& c : {
           Case{"", {"general", "document", "watermark", "merge", "security", "other", "about"}},
           Case{"watermark,security", {"general", "document", "merge", "other", "about"}},
           // Names are compared exactly: a blank or another case names no page.
           Case{"watermark, security", {"general", "document", "merge", "security", "other", "about"}},
           Case{"Watermark", {"general", "document", "watermark", "merge", "security", "other", "about"}},
           Case{"general,document,watermark,merge,security,other,about", {}},
       }) {
    // The hidetabs text is streamed into the failure message, so a failing case names itself.
    EXPECT_EQ(Keys(VisiblePages(labels, DialogKind::kJobSettings, c.hidetabs)), c.shown)
        << c.hidetabs;
  }
  // The options dialog shows every page, the dialogs page among them.
  EXPECT_EQ(Keys(VisiblePages(labels, DialogKind::kOptions, "general,dialogs")),
            (Keys_{"general", "dialogs", "document", "watermark", "merge", "security", "other",
                   "about"}));
  EXPECT_EQ(VisiblePages(labels, DialogKind::kJobSettings, "")[0].caption, "General");
}

// ControlNames splits at every comma and drops empty pieces, but it keeps blanks inside a piece.
// So ",cmdMacro,, txtTitle," yields exactly two names, and the second one is " txtTitle" with its
// leading blank.
TEST(DialogPages, ControlListsAreSplitAtCommasAndTakenExactly) {
  EXPECT_EQ(ControlNames("cbQuality,txtTitle"), (std::vector<std::string>{"cbQuality", "txtTitle"}));
  EXPECT_EQ(ControlNames(",cmdMacro,, txtTitle,"), (std::vector<std::string>{"cmdMacro", " txtTitle"}));
  EXPECT_TRUE(ControlNames("").empty());
}

// Each case is one move from current among count tabs. A wrapping move goes past the last tab to 0
// and before 0 to count-1, while a stopping move stays at the end it reached. For example, tab 4
// of 5 going forward gives 0 when wrapping and 4 when stopping; with a single tab, both give 0.
TEST(DialogPages, TabMovesWrapWithTabAndStopWithPageKeys) {
  struct Case {
    int current;
    int count;
    bool backwards;
    int wrapping;
    int stopping;
  };
  for (const Case& c : {Case{0, 5, false, 1, 1}, Case{4, 5, false, 0, 4}, Case{0, 5, true, 4, 0},
                        Case{3, 5, true, 2, 2}, Case{0, 1, false, 0, 0}}) {
    EXPECT_EQ(NextTabWrapping(c.current, c.count, c.backwards), c.wrapping)
        << c.current << "/" << c.count << (c.backwards ? " back" : "");
    EXPECT_EQ(NextTabStopping(c.current, c.count, c.backwards), c.stopping)
        << c.current << "/" << c.count << (c.backwards ? " back" : "");
  }
  // With no tabs there is nothing to move to, and the wrapping move returns -1 rather than an
  // index.
  EXPECT_EQ(NextTabWrapping(0, 0, false), -1);
}

}  // namespace
}  // namespace nimbra
