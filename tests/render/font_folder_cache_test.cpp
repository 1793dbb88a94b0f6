// The font folder list is remembered in the user's temporary folder and asked for again as soon
// as anything it was made from changes.
#include "gui/render/font_folder_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;

class FontFolderCacheTest : public ::testing::Test {
 public:
  // Only the two font folders and a private cache folder exist. HOME points to a folder not yet
  // made, and FONTCONFIG_FILE is unset, so each case starts from a known state.
  FontFolderCacheTest() {
    ::mkdir((scratch_ / "fonts").c_str(), 0755);
    ::mkdir((scratch_ / "more fonts").c_str(), 0755);
    ::mkdir((scratch_ / "cache").c_str(), 0700);
    env_.Set("HOME", scratch_ / "home");
    env_.Unset("FONTCONFIG_FILE");
  }
  // Asks through the cache; counts how often fontconfig would have been asked.
  std::vector<std::string> Folders() {
    // Every call that reaches the callback counts as one question to fontconfig, and the callback
    // returns answer_.
    return CachedFontFolders(scratch_ / "cache", [this] {
      ++asked_;
      return answer_;
    });
  }

  ScratchFolder scratch_;
  ScopedEnv env_;
  // Members initialise in declaration order, so scratch_ must stay declared before answer_, which
  // builds paths from it.
  std::vector<std::string> answer_ = {scratch_ / "fonts", scratch_ / "more fonts"};
  int asked_ = 0;
};

TEST_F(FontFolderCacheTest, SecondJobUsesTheRememberedList) {
  EXPECT_EQ(Folders(), answer_);
  EXPECT_EQ(Folders(), answer_);
  EXPECT_EQ(asked_, 1);
}

TEST_F(FontFolderCacheTest, ChangesMakeFontconfigBeAskedAgain) {
  struct Case {
    const char* what;
    std::function<void(FontFolderCacheTest&)> change;
  };
  // All cases run one after another on the same fixture, so each change persists into the next
  // case. For example, "more fonts" stays removed for the later cases.
  const Case cases[] = {
      {"a folder appears in a listed folder",
       [](FontFolderCacheTest& t) {
         // A new modification time even on file systems with coarse times.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         ::mkdir((t.scratch_ / "fonts/truetype").c_str(), 0755);
       }},
      {"a listed folder is gone",
       [](FontFolderCacheTest& t) {
         ::rmdir((t.scratch_ / "more fonts").c_str());
         // Keeps the expected answer in step with the removed folder.
         t.answer_.pop_back();
       }},
      {"another configuration file",
       [](FontFolderCacheTest& t) { t.env_.Set("FONTCONFIG_FILE", t.scratch_ / "fonts.conf"); }},
      {"the user's configuration appears",
       [](FontFolderCacheTest& t) {
         ::mkdir((t.scratch_ / "home").c_str(), 0755);
         ::mkdir((t.scratch_ / "home/.config").c_str(), 0755);
         ::mkdir((t.scratch_ / "home/.config/fontconfig").c_str(), 0755);
       }},
      {"a damaged cache file",
       [](FontFolderCacheTest& t) {
         // Overwrites the cache with a folder entry that cannot be matched to the real folders,
         // which must count as damaged rather than be trusted.
         test_support::WriteFileBytes(t.scratch_ / ("cache/" + std::string(kFontFolderCacheName)),
                                      "folders\n/x 1 2\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This first call takes in whatever the previous change left behind, so the count below starts
    // settled.
    Folders();
    const int before = asked_;
    Folders();
    EXPECT_EQ(asked_, before);  // remembered while nothing changed
    c.change(*this);
    Folders();
    EXPECT_EQ(asked_, before + 1);
  }
}

TEST_F(FontFolderCacheTest, WithoutACacheFolderFontconfigIsAskedEveryTime) {
  auto ask = [this] {
    ++asked_;
    return answer_;
  };
  // An empty cache folder turns remembering off, so each call asks again.
  EXPECT_EQ(CachedFontFolders("", ask), answer_);
  EXPECT_EQ(CachedFontFolders("", ask), answer_);
  EXPECT_EQ(asked_, 2);
}

}  // namespace
}  // namespace nimbra
