// Finding Ghostscript: the configured folder first, then PATH; the version from the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "gui/render/ghostscript.h"
#include "gui/render/ghostscript_version_cache.h"
#include "render_world_support.h"

namespace nimbra {
namespace {

struct VersionCase {
  const char* text;
  int major;
  int minor;
};

// Only the first line counts, trimmed of blanks, and a third part is ignored ("10.00.0" gives
// 10.0). Anything not shaped "digits.digits" gives 0.0, including a lone "8", "8.x", a minus sign,
// or a leading newline before "10.0".
TEST(ParseGhostscriptVersionTest, Table) {
  for (const VersionCase& c : {
           VersionCase{"10.00.0\n", 10, 0}, VersionCase{"8.15", 8, 15},
           VersionCase{"9.56.1\nmore\n", 9, 56}, VersionCase{"  8.50  \n", 8, 50},
           VersionCase{"8.64", 8, 64}, VersionCase{"GPL Ghostscript", 0, 0},
           VersionCase{"", 0, 0}, VersionCase{"8", 0, 0}, VersionCase{"a.b", 0, 0},
           VersionCase{"8.x", 0, 0}, VersionCase{"-1.5", 0, 0}, VersionCase{"\n10.0", 0, 0},
       }) {
    const GhostscriptVersion v = ParseGhostscriptVersion(c.text);
    EXPECT_EQ(v.major, c.major) << "'" << c.text << "'";
    EXPECT_EQ(v.minor, c.minor) << "'" << c.text << "'";
  }
}

// Compares major first, then minor, against 8.50. 0.0, the result of an unreadable version, is
// therefore never supported.
TEST(GhostscriptVersionSupportedTest, Minimum850) {
  EXPECT_TRUE(GhostscriptVersionSupported(8, 50));
  EXPECT_TRUE(GhostscriptVersionSupported(8, 71));
  EXPECT_TRUE(GhostscriptVersionSupported(10, 0));
  EXPECT_FALSE(GhostscriptVersionSupported(8, 49));
  EXPECT_FALSE(GhostscriptVersionSupported(8, 15));
  EXPECT_FALSE(GhostscriptVersionSupported(7, 99));
  EXPECT_FALSE(GhostscriptVersionSupported(0, 0));
}

TEST(ReadGhostscriptVersionTest, RealGhostscriptAndThingsThatAreNot) {
  test::RenderWorld world;
  const auto real = FindGhostscript(world.Versions(), world.CacheFolder());
  ASSERT_FALSE(real.path.empty()) << "Ghostscript is installed on every build machine";
  const GhostscriptVersion v =
      ReadGhostscriptVersion(world.Versions(), real.path, world.CacheFolder());
  EXPECT_TRUE(GhostscriptVersionSupported(v.major, v.minor)) << v.major << "." << v.minor;
  EXPECT_EQ(v.major, real.major);

  const GhostscriptVersion missing =
      ReadGhostscriptVersion(world.Versions(), world.Path("nothing/gs"), world.CacheFolder());
  EXPECT_EQ(missing.major, 0);
  test_support::WriteFileBytes(world.Path("not-a-program"), "10.00.0\n");  // not executable
  EXPECT_EQ(
      ReadGhostscriptVersion(world.Versions(), world.Path("not-a-program"), world.CacheFolder())
          .major,
      0);
  const std::string silent = world.MakeFakeGhostscript("silent", "exit 0");
  EXPECT_EQ(ReadGhostscriptVersion(world.Versions(), silent + "/gs", world.CacheFolder()).major, 0);
}

TEST(ReadGhostscriptVersionTest, AsksTheProgramOnceUntilItChanges) {
  test::RenderWorld world;
  // Each run of the fake appends "x" to gs.calls, so the number of lines counts how often the
  // program was run.
  const std::string folder = world.MakeFakeGhostscript("counting", "echo x >> \"$0.calls\"; echo 9.10");
  const std::string gs = folder + "/gs";
  GhostscriptVersionCache firstRun;
  EXPECT_EQ(ReadGhostscriptVersion(firstRun, gs, world.CacheFolder()).minor, 10);
  EXPECT_EQ(ReadGhostscriptVersion(firstRun, gs, world.CacheFolder()).minor, 10);
  // The second read through the same cache object does not run the program.
  EXPECT_EQ(test_support::ReadFileBytes(gs + ".calls"), "x\n");
  // The next run of gui finds it in the temporary folder.
  GhostscriptVersionCache secondRun;
  // A fresh cache object still finds the answer stored in the cache folder, so the program is not
  // run.
  EXPECT_EQ(ReadGhostscriptVersion(secondRun, gs, world.CacheFolder()).minor, 10);
  EXPECT_EQ(test_support::ReadFileBytes(gs + ".calls"), "x\n");
  // Another Ghostscript installed in its place is asked again.
  world.MakeFakeGhostscript("counting", "echo x >> \"$0.calls\"; echo 10.05.1");
  EXPECT_EQ(ReadGhostscriptVersion(secondRun, gs, world.CacheFolder()).major, 10);
  EXPECT_EQ(test_support::ReadFileBytes(gs + ".calls"), "x\nx\n");
  GhostscriptVersionCache thirdRun;
  EXPECT_EQ(ReadGhostscriptVersion(thirdRun, gs, world.CacheFolder()).major, 10);
  EXPECT_EQ(test_support::ReadFileBytes(gs + ".calls"), "x\nx\n");
}

TEST(ReadGhostscriptVersionTest, UnknownOrDamagedAnswersAreAskedAgain) {
  test::RenderWorld world;
  const std::string gs =
      world.MakeFakeGhostscript("mute", "echo x >> \"$0.calls\"; echo unknown") + "/gs";
  // An answer of 0.0 is not remembered, so the next cache object runs the program again: two "x"
  // lines.
  EXPECT_EQ(ReadGhostscriptVersion(world.Versions(), gs, world.CacheFolder()).major, 0);
  GhostscriptVersionCache nextRun;
  EXPECT_EQ(ReadGhostscriptVersion(nextRun, gs, world.CacheFolder()).major, 0);
  EXPECT_EQ(test_support::ReadFileBytes(gs + ".calls"), "x\nx\n");

  const std::string known =
      world.MakeFakeGhostscript("known", "echo x >> \"$0.calls\"; echo 9.52") + "/gs";
  EXPECT_EQ(ReadGhostscriptVersion(world.Versions(), known, world.CacheFolder()).minor, 52);
  // A cache file that does not read back as written is not believed.
  std::string cacheFile;
  // The cache file's location under tmp is not fixed here, so the whole tree is searched for its
  // name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(world.Path("tmp"))) {
    if (entry.path().filename() == kGhostscriptVersionCacheName) cacheFile = entry.path().string();
  }
  ASSERT_FALSE(cacheFile.empty());
  std::string text = test_support::ReadFileBytes(cacheFile);
  // Changing the last "9.52" to "9.5x" makes the stored entry unreadable. The version must come
  // from running the program again, giving a second "x".
  text.replace(text.rfind("9.52"), 4, "9.5x");
  test_support::WriteFileBytes(cacheFile, text);
  GhostscriptVersionCache runAfterTheDamage;
  EXPECT_EQ(ReadGhostscriptVersion(runAfterTheDamage, known, world.CacheFolder()).minor, 52);
  EXPECT_EQ(test_support::ReadFileBytes(known + ".calls"), "x\nx\n");
}

TEST(FindGhostscriptTest, ConfiguredFolderWinsOverPath) {
  test::RenderWorld world;
  const std::string folder = world.MakeFakeGhostscript("configured gs", "echo 9.05");
  // Repeated trailing slashes are collapsed, so the path is the folder plus "/gs". "9.05" gives
  // minor 5.
  world.SetGhostscriptFolder(folder + "///");
  const GhostscriptInstallation gs = FindGhostscript(world.Versions(), world.CacheFolder());
  EXPECT_EQ(gs.path, folder + "/gs");
  EXPECT_EQ(gs.major, 9);
  EXPECT_EQ(gs.minor, 5);
}

TEST(FindGhostscriptTest, ConfiguredFolderWithoutGsFallsBackToPath) {
  test::RenderWorld world;
  std::filesystem::create_directories(world.Path("empty"));
  world.SetGhostscriptFolder(world.Path("empty"));
  const std::string onPath = world.MakeFakeGhostscript("bin", "echo 8.71");
  // The missing folder, the empty entry and the relative entry come before the fake's folder. The
  // search must reach onPath and stop before /usr/bin.
  world.SetEnv("PATH", world.Path("nowhere") + "::relative:" + onPath + ":/usr/bin");
  const GhostscriptInstallation gs = FindGhostscript(world.Versions(), world.CacheFolder());
  EXPECT_EQ(gs.path, onPath + "/gs");
  EXPECT_EQ(gs.major, 8);
  EXPECT_EQ(gs.minor, 71);
}

TEST(FindGhostscriptTest, PathSkipsFilesThatCannotRun) {
  test::RenderWorld world;
  std::filesystem::create_directories(world.Path("first"));
  test_support::WriteFileBytes(world.Path("first/gs"), "not runnable");
  // A plain file without execute permission and a folder named gs are both passed over, so the
  // third entry wins.
  std::filesystem::create_directories(world.Path("second/gs"));  // a folder named gs
  const std::string third = world.MakeFakeGhostscript("third", "echo 10.02.1");
  world.SetEnv("PATH", world.Path("first") + ":" + world.Path("second") + ":" + third);
  EXPECT_EQ(FindGhostscript(world.Versions(), world.CacheFolder()).path, third + "/gs");
}

TEST(FindGhostscriptTest, NothingFound) {
  test::RenderWorld world;
  world.SetEnv("PATH", world.Path("nowhere"));
  // Nothing found gives an empty path and version 0.0.
  const GhostscriptInstallation gs = FindGhostscript(world.Versions(), world.CacheFolder());
  EXPECT_EQ(gs.path, "");
  EXPECT_EQ(gs.major, 0);
  EXPECT_EQ(gs.minor, 0);
}

}  // namespace
}  // namespace nimbra
