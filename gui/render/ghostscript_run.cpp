// Running Ghostscript on one parameter file with a time limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "gui/render/ghostscript.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/machine_limits.h"

namespace nimbra {
namespace {

constexpr char kOperation[] = "RunGhostscript";
constexpr char kNoGhostscriptText[] = "[L96]Unable to locate Ghostscript installation.";
constexpr char kTooOldText[] =
    "[L161]You have an old version of Ghostscript installed. Ghostscript version 8.50 or newer "
    "is required. Please install a newer version.";
constexpr char kTimedOutText[] = "Ghostscript timed out";
constexpr char kFailedText[] = "An error occured while running Ghostscript";
// What a run ended by SIGXFSZ exits with (128 + the signal, as the shell reports it).
constexpr int kEndedByFileSizeLimit = 128 + SIGXFSZ;

// Ghostscript's temporary folder for one run: "<parameter file>.tmp", beside the parameter
// file in the job's private folder, made new for the run and removed with everything in it
// afterwards. -dSAFER lets a document delete, rename and list files in the temporary folder;
// with this one that reaches nothing but the run's own scratch files.
class RunScratchFolder {
 public:
  explicit RunScratchFolder(const std::string& parameterFile)
      : name_(FileNameOf(parameterFile) + ".tmp") {
    std::string folder = FolderOf(parameterFile);
    if (folder.empty()) folder = "./";
    parent_ = FolderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                           folder);
    path_ = folder + name_;
    if (!parent_.IsOpen()) throw SystemError(errno, folder, kOperation);
    RemoveTreeAt(parent_.Fd(), name_);
    if (::mkdirat(parent_.Fd(), name_.c_str(), 0700) != 0) {
      throw SystemError(errno, path_, kOperation);
    }
  }
  ~RunScratchFolder() { RemoveTreeAt(parent_.Fd(), name_); }
  RunScratchFolder(const RunScratchFolder&) = delete;
  RunScratchFolder& operator=(const RunScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string name_;
  FolderHandle parent_;
  std::string path_;
};

}  // namespace

void RunGhostscript(RunLog& log, const Labels& labels, GhostscriptVersionCache& versions,
                    const std::string& cacheFolder, const Dictionary& jobSettings,
                    const std::string& parameterFile, const std::string& captureFile) {
  // The machine's limits bound what one job may cost, whatever its own settings ask for.
  const MachineLimits machine = ReadMachineLimits();
  const long asked = GhostscriptTimeout(jobSettings);
  const long timeout = std::min(asked, static_cast<long>(machine.ghostscriptSeconds));
  ProcessLimits limits;
  limits.memoryBytes = static_cast<unsigned long long>(machine.ghostscriptMemoryMB) << 20;
  limits.fileBytes = static_cast<unsigned long long>(machine.ghostscriptOutputMB) << 20;
  const GhostscriptInstallation gs = FindGhostscript(versions, cacheFolder);
  if (gs.path.empty())
    throw Error(err::kNoGhostscript, labels.Localize(kNoGhostscriptText), kOperation);
  if (!GhostscriptVersionSupported(gs.major, gs.minor)) {
    throw Error(err::kGhostscriptTooOld, labels.Localize(kTooOldText), kOperation);
  }

  // Started directly (no shell), in a process group of its own: at the time-out the whole
  // group is ended, and the scratch folder goes with the run.
  const int waitSeconds = timeout > 0 ? static_cast<int>(timeout) : 0;
  RunResult result;
  {
    RunScratchFolder scratch(parameterFile);
    result = RunProgramLimited({gs.path, "@" + parameterFile}, {"TMPDIR=" + scratch.Path()},
                               waitSeconds, FolderOf(gs.path), limits);
  }
  if (result.stillRunning) throw Error(err::kGhostscriptTimeout, kTimedOutText, kOperation);
  if (result.exitCode == kEndedByFileSizeLimit) {
    throw Error(err::kGhostscriptFailed,
                std::string(kFailedText) + "\n\nThe document is larger than the " +
                    std::to_string(machine.ghostscriptOutputMB) +
                    " MB one run may write (registry value GhostscriptOutputMB).",
                kOperation);
  }
  if (result.exitCode != 0) {
    const std::string output = FileExists(captureFile) ? ReadTextFile(captureFile) : std::string();
    // A log that cannot be written must not hide Ghostscript's own error.
    log.TryWrite("Ghostscript returned exit code " + std::to_string(result.exitCode) +
                 "\nGhostscript output:\n" + output + "\n");
    throw Error(err::kGhostscriptFailed, std::string(kFailedText) + "\n\n" + output, kOperation);
  }
}

}  // namespace nimbra
