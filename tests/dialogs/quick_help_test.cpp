// The quick help of the options dialog: the shipped texts and the fallback without them.
#include <gtest/gtest.h>

#include "gui/dialogs/quick_help.h"
#include "platform/files.h"
#include "settings/localisation.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScratchFolder;

// Every topic the options dialog shows: the start, each page and each control's.
std::vector<std::string> AllTopics() {
  // The start topic comes first, then one topic per page through PageHelpTopic and one per control
  // through QuickHelpTopic. Both tests below walk this same list, so a topic missing here goes
  // unchecked by both of them.
  std::vector<std::string> topics{"start"};
  for (const char* page :
       {"general", "dialogs", "document", "watermark", "merge", "security", "other", "about"}) {
    topics.push_back(PageHelpTopic(page));
  }
  for (const char* control :
       {"txtPDFFileName", "cmdBrowsePDFFileName", "chkConfirmOverwrite", "chkRememberLastFileName",
        "chkRememberLastFolderName", "optShowPDF", "optShowDialog", "rbShowSettings",
        "chkSuppressErrors", "txtAuthor", "txtTitle", "txtSubject", "txtKeywords",
        "chkUseDefaultAuthor", "chkUseDefaultTitle", "cbQuality", "txtWatermarkText",
        "cbWatermarkFontName", "txtWatermarkColor", "txtWatermarkFontSize",
        "txtWatermarkOutlineWidth", "cbWatermarkLayer", "cbWatermarkRotation",
        "cbWatermarkVerticalPosition", "txtAppendFileName", "cbAppendPosition",
        "txtSuperimposeFileName", "txtOwnerPassword", "txtUserPassword", "cbKeyLength",
        "chkPermissions", "cbPermissionsPrint", "chkPermissionsCopy", "cbZoom", "chkOpenFolder",
        "cmdMacro", "cmdReset", "cmdOK", "cmdCancel"}) {
    topics.push_back(QuickHelpTopic(control));
    // Every control must map to a topic. The control name streamed with a failure says which one
    // came back empty.
    EXPECT_FALSE(topics.back().empty()) << control;
  }
  return topics;
}

TEST(QuickHelp, WithoutALanguageFileEveryTopicSaysNoHelpAvailable) {
  // The scratch folder holds no language file, so every lookup misses. Each topic then gets the
  // English fallback heading, with the topic itself in square brackets as the body.
  ScratchFolder empty("dialogs-help");
  const Labels labels(empty.Path());
  for (const std::string& topic : AllTopics()) {
    EXPECT_EQ(QuickHelp(labels, topic), (QuickHelpText{"No Help Available", "[" + topic + "]"}))
        << topic;
  }
}

TEST(QuickHelp, TheShippedLanguageFileHasATextForEveryTopic) {
  // The data folder of the build tree holds the language file the program ships with.
  const Labels labels(std::string(NIMBRA_BINARY_DIR) + "/data");
  for (const std::string& topic : AllTopics()) {
    const QuickHelpText help = QuickHelp(labels, topic);
    EXPECT_NE(help.heading, "No Help Available") << topic;
    EXPECT_FALSE(help.heading.empty()) << topic;
    EXPECT_FALSE(help.body.empty()) << topic;
    // The heading must not end in a carriage return, which a line read from a file with CRLF
    // endings could leave behind.
    EXPECT_EQ(help.heading.find('\r'), std::string::npos) << topic;
  }
  // Pins one known heading by name, so a file whose texts sit under the wrong keys still fails.
  EXPECT_EQ(QuickHelp(labels, "watermarkposition").heading, "Position");
  // The shipped file translates nothing but the help: other labels keep their English text.
  EXPECT_EQ(labels.Localize("[L87]No Help Available"), "No Help Available");
}

TEST(QuickHelp, TheFirstLineIsTheHeadingTheRestTheBody) {
  ScratchFolder folder("dialogs-help");
  // The file is written as UTF-16LE with CRLF line ends. Inside a value, the two characters
  // backslash and n separate its lines, and a topic's key is "QH_" followed by the topic.
  test_support::WriteFileBytes(
      folder / "labels.txt",
      test_support::Utf16LeBytes(u"QH_a=Heading\\nFirst\\nSecond\r\nQH_b=Only a heading\r\n"
                                 u"L87=Keine Hilfe\r\n"));
  const Labels labels(folder.Path());
  // "Heading\nFirst\nSecond": the part before the first separator is the heading, and the
  // remaining parts are joined with CRLF as the body.
  EXPECT_EQ(QuickHelp(labels, "a"), (QuickHelpText{"Heading", "First\r\nSecond"}));
  // A value with no separator gives an empty body.
  EXPECT_EQ(QuickHelp(labels, "b"), (QuickHelpText{"Only a heading", ""}));
  // The fallback heading is translated like any label.
  EXPECT_EQ(QuickHelp(labels, "c"), (QuickHelpText{"Keine Hilfe", "[c]"}));
}

}  // namespace
}  // namespace nimbra
