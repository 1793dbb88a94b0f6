/*
 * Builds the shared state of the delivery tests and the helpers they assert with. The global
 * environment points TMPDIR, NIMBRA_SPOOL_FOLDER and NIMBRA_APP_FOLDER at two fresh scratch
 * folders. Only then does it build the Folders, RunLog and Labels that TestLog() and TestLabels()
 * return, because Folders reads those variables. The log helpers read the RunLog's file back line
 * by line. ScopedTmpfs moves the process into a private mount namespace once and mounts a sized
 * tmpfs. UnwritableFolder picks a read-only tmpfs as root and mode 0555 otherwise.
 */
#include "tests/driver/delivery_support.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "tests/support/scratch_folder.h"

namespace nimbra::delivery_test {

using test_support::ReadFileBytes;
namespace {

// Mounts made by the tests live in a mount namespace of their own: the host never sees them and
// they vanish with the process, whatever happens to the test.
bool EnterPrivateMountNamespace(std::string& reason) {
  // Static, so the namespace is entered at most once per process; later calls reuse the cached
  // result (-1 not tried, 0 unavailable, 1 entered) and its reason.
  static int result = -1;
  static std::string why;
  if (result < 0) {
    if (::geteuid() != 0) {
      result = 0;
      why = "needs root to mount a small file system";
    } else if (::unshare(CLONE_NEWNS) != 0) {
      result = 0;
      why = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      result = 0;
      why = std::string("cannot make mounts private: ") + std::strerror(errno);
    } else {
      result = 1;
    }
  }
  reason = why;
  return result == 1;
}

std::string TmpfsOptions(long sizeBytes) { return "size=" + std::to_string(sizeBytes); }

// Two folders: one serves as both TMPDIR and spool folder, the other as the application folder.
std::unique_ptr<test_support::ScratchFolder> g_tempFolder;
std::unique_ptr<test_support::ScratchFolder> g_appScratch;
std::string g_tempRoot;
std::string g_appFolder;
// The environment's run: its folders and log (made after the variables are set).
std::unique_ptr<Folders> g_folders;
std::unique_ptr<RunLog> g_log;
std::unique_ptr<Labels> g_labels;

}  // namespace

void DeliveryEnvironment::SetUp() {
  g_tempFolder = std::make_unique<test_support::ScratchFolder>("nimbra-delivery");
  g_appScratch = std::make_unique<test_support::ScratchFolder>("nimbra-delivery");
  g_tempRoot = g_tempFolder->Path();
  g_appFolder = g_appScratch->Path();
  ::setenv("TMPDIR", g_tempRoot.c_str(), 1);
  ::setenv("NIMBRA_SPOOL_FOLDER", g_tempRoot.c_str(), 1);
  ::setenv("NIMBRA_APP_FOLDER", g_appFolder.c_str(), 1);
  // Created only after the setenv calls so Folders picks up the test's folders.
  g_folders = std::make_unique<Folders>();
  g_log = std::make_unique<RunLog>(*g_folders);
  g_log->SetSessionId("delivery-test");
  g_labels = std::make_unique<Labels>(g_appFolder);
}

void DeliveryEnvironment::TearDown() {
  // The log, built from the Folders, goes first; the scratch folders go last, after everything
  // that points into them.
  g_log.reset();
  g_labels.reset();
  g_folders.reset();
  g_tempFolder.reset();
  g_appScratch.reset();
}

const std::string& DeliveryEnvironment::TempRoot() { return g_tempRoot; }
const std::string& DeliveryEnvironment::AppFolder() { return g_appFolder; }

RunLog& TestLog() { return *g_log; }
const Labels& TestLabels() { return *g_labels; }

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  // No log file yet means no lines rather than a read failure.
  if (!PathExists(TestLog().FileName())) return lines;
  std::istringstream in(ReadFileBytes(TestLog().FileName()));
  for (std::string line; std::getline(in, line);) {
    // Strips the carriage return of lines ending in CRLF so exact matches still work.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void EmptyLog() { TestLog().Reset(); }

// Counts substring matches, so "Error 53: " counts every line that contains it, wherever it
// appears.
int CountLogLines(const std::string& text) {
  auto lines = LogLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // A missing or unreadable folder yields an empty list.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir order is unspecified; sorting makes the result comparable with a literal vector.
  std::sort(names.begin(), names.end());
  return names;
}

ScopedTmpfs::ScopedTmpfs(const std::string& folder, long sizeBytes, bool readOnly)
    : folder_(folder), sizeBytes_(sizeBytes) {
  // Without a namespace nothing is mounted, mounted_ stays false, and skipReason_ holds the cached
  // reason.
  if (!EnterPrivateMountNamespace(skipReason_)) return;
  // mode=0777 makes the root of the new file system world-writable without the sticky bit.
  std::string options = TmpfsOptions(sizeBytes_) + ",mode=0777";
  if (::mount("nimbra-test", folder_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
              options.c_str()) != 0) {
    skipReason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  // A lazy detach succeeds even while files in the folder are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::SetReadOnly(bool readOnly) {
  if (!mounted_) return false;
  std::string options = TmpfsOptions(sizeBytes_);
  // The remount repeats the size option so the size stays the same when switching modes.
  return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                 options.c_str()) == 0;
}

UnwritableFolder::UnwritableFolder(const std::string& folder) : folder_(folder) {
  if (::geteuid() == 0) {
    // Root bypasses mode bits, so only a read-only mount stops it creating files; 1 MiB is ample
    // for the tests' documents.
    tmpfs_ = std::make_unique<ScopedTmpfs>(folder_, 1 << 20, true);
    available_ = tmpfs_->Available();
    if (!available_) skipReason_ = "root ignores permission bits, and " + tmpfs_->SkipReason();
    return;
  }
  // Without root, removing write permission from the folder is enough.
  available_ = ::chmod(folder_.c_str(), 0555) == 0;
  if (!available_) skipReason_ = std::string("chmod: ") + std::strerror(errno);
}

// Restores write access so the folder can be emptied when its scratch folder is removed.
UnwritableFolder::~UnwritableFolder() { MakeWritable(); }

void UnwritableFolder::MakeWritable() {
  if (tmpfs_) {
    // The result is ignored; a failed remount leaves the folder read-only.
    tmpfs_->SetReadOnly(false);
  } else {
    ::chmod(folder_.c_str(), 0755);
  }
}

void UnwritableFolder::MakeUnwritable() {
  if (tmpfs_) {
    tmpfs_->SetReadOnly(true);
  } else {
    ::chmod(folder_.c_str(), 0555);
  }
}

}  // namespace nimbra::delivery_test
