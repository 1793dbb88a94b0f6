// The output-name rules of the per-job settings dialog and its folder check.
#include <gtest/gtest.h>

#include "gui/dialogs/output_name.h"
#include "platform/files.h"
#include "settings/folders.h"
#include "tests/support/env_guard.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;

// The user-dirs file sets the Documents folder to $HOME/Papers. A name with a folder yields that
// folder with a trailing slash, and "/a.pdf" yields "/". A bare name or an empty one falls back to
// the Documents folder, also with a trailing slash.
TEST(OutputName, TheDefaultFolderIsTheOutputsFolderElseTheDocumentsFolder) {
  ScratchFolder scratch("dialogs-output");
  MkDirRecurse(scratch / "home/Papers");
  MkDirRecurse(scratch / "config");
  WriteTextFile(scratch / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  ScopedEnv env("HOME", scratch / "home");
  env.Set("XDG_CONFIG_HOME", scratch / "config");
  EXPECT_EQ(DefaultOutputFolder("/srv/out/a.pdf"), "/srv/out/");
  EXPECT_EQ(DefaultOutputFolder("/a.pdf"), "/");
  EXPECT_EQ(DefaultOutputFolder("a.pdf"), scratch / "home/Papers/");
  EXPECT_EQ(DefaultOutputFolder(""), scratch / "home/Papers/");
}

// ".pdf" is matched without case, so "x.PDF" is kept, while "x.txt" gets ".pdf" appended rather
// than replaced. An empty name stays empty, and an existing folder is left as typed, with or
// without its slash.
TEST(OutputName, LeavingTheFieldAddsPdfUnlessItIsThereOrTheNameIsAFolder) {
  ScratchFolder scratch("dialogs-output");
  MkDirRecurse(scratch / "folder");
  struct Case {
    std::string typed;
    std::string completed;
  };
  for (const Case& c : {Case{"report", "report.pdf"}, Case{"x.PDF", "x.PDF"},
                        Case{"x.txt", "x.txt.pdf"}, Case{"", ""},
                        Case{scratch / "folder", scratch / "folder"},
                        Case{scratch / "folder/", scratch / "folder/"}}) {
    EXPECT_EQ(CompleteOutputName(c.typed), c.completed) << c.typed;
  }
}

// The default folder here is "/docs/". The typed name is trimmed and given ".pdf", and a name
// without a folder part goes into the default folder. A name with a folder, relative or absolute,
// keeps it. Blanks alone become the default folder itself, and an smb URL is stored as typed.
TEST(OutputName, SavingTrimsAddsPdfAndPutsABareNameIntoTheDefaultFolder) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  for (const Case& c : {Case{"report", "/docs/report.pdf"}, Case{"  x.PDF ", "/docs/x.PDF"},
                        Case{"x.txt", "/docs/x.txt.pdf"}, Case{"/srv/y", "/srv/y.pdf"},
                        Case{"sub/z.pdf", "sub/z.pdf"}, Case{"   ", "/docs/"},
                        Case{"smb://server/share/x.pdf", "smb://server/share/x.pdf"}}) {
    EXPECT_EQ(OutputNameForSave(c.typed, "/docs/"), c.stored) << c.typed;
  }
}

// Only an existing local folder passes. A bare file name, which has no folder part, fails, as does
// a URL; "/x.pdf" passes because the root exists.
TEST(OutputName, TheFolderCheckWantsAnExistingLocalFolder) {
  ScratchFolder scratch("dialogs-output");
  EXPECT_TRUE(OutputFolderExists(scratch / "new.pdf"));
  EXPECT_TRUE(OutputFolderExists("/x.pdf"));
  EXPECT_FALSE(OutputFolderExists(scratch / "missing/new.pdf"));
  EXPECT_FALSE(OutputFolderExists("new.pdf"));
  EXPECT_FALSE(OutputFolderExists("smb://server/share/x.pdf"));
  // A file standing where the folder should be is no folder.
  WriteTextFile(scratch / "file", "");
  EXPECT_FALSE(OutputFolderExists(scratch / "file/new.pdf"));
}

}  // namespace
}  // namespace nimbra
