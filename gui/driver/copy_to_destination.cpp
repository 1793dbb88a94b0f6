/*
 * Copies a result file over its destination, retrying while the destination refuses access and
 * then, if a dialog can be shown, asking the user. CopyFileReplacing opens the source and lets
 * ReplaceFile hand it a descriptor that CopyBytes fills. CopyToDestination wraps each attempt,
 * turns any exception into an Error, and retries only access errors within the timing window.
 */
#include "gui/driver/copy_to_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "gui/user_interface/user_interface.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "settings/localisation.h"
#include "settings/log.h"

namespace nimbra {
namespace {

// Reads 64 KiB chunks until end of file and retries a read interrupted by a signal. A failed read
// or write throws SystemError with the errno number.
void CopyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno);
    }
    if (got == 0) return;
    // A nonzero result from WriteAll is taken as the errno value of the failed write.
    if (const int error = WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) {
      throw SystemError(error);
    }
  }
}

std::string ErrorText(const Labels& labels, const Error& e) {
  return labels.Localize("[L123]Error") + " " + std::to_string(e.Number()) + ": " + e.Description();
}

}  // namespace

void CopyFileReplacing(const std::string& source, const std::string& destination) {
  const UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.IsOpen()) throw SystemError(errno);
  // A new file of the user takes the destination's place; another user's link or file there is
  // never written through (see platform/replace_file.h).
  ReplaceFile(destination, [&](int fd) { CopyBytes(input.Get(), fd); });
}

bool CopyToDestination(const std::string& source, const std::string& destination, bool silent,
                       UserInterface& ui, RunLog& log, const Labels& labels,
                       const CopyRetryTiming& timing) {
  // Built once so that every log line of this copy names the same source and destination.
  const std::string route = " (" + source + " -> " + destination + "). ";
  for (;;) {
    // Reset on each pass of the outer loop, so a Retry from the user gets a full new window.
    auto start = std::chrono::steady_clock::now();
    std::optional<Error> failure;
    for (;;) {
      try {
        CopyFileReplacing(source, destination);
        return true;
      } catch (const Error& e) {
        failure = e;
      } catch (const std::exception& e) {
        // Exceptions other than Error become general errors, so nothing escapes and the function
        // never throws.
        failure = Error(err::kGeneral, e.what());
      }
      // Only access errors (75) are retried here; any other error leaves at once for the log and
      // the question.
      if (failure->Number() != err::kPathFileAccess) break;
      log.TryWrite("Error copying PDF to destination. Possible file lock." + route +
                   ErrorText(labels, *failure));
      // The window is checked after logging, so the failure that ends the window is still logged.
      if (std::chrono::steady_clock::now() - start > timing.window) break;
      std::this_thread::sleep_for(timing.pause);
    }

    log.TryWrite(labels.Localize("[L122]Error copying PDF to destination") + route +
                 ErrorText(labels, *failure));
    // Nobody to ask when no dialog can be shown: the copy has failed.
    if (silent || !ui.DialogsAvailable()) return false;
    std::string question = ReplaceAll(
        labels.Localize("[L124]Error copying PDF document to destination file.\n\nPlease close the "
                        "file '%1' if it is open and try again."),
        "%1", destination);
    // Any answer but Retry ends in failure; Retry goes back to the top of the outer loop.
    if (ui.ShowMessage(question, MessageIcon::kExclamation, MessageButtons::kRetryCancel) !=
        MessageResult::kRetry) {
      return false;
    }
  }
}

}  // namespace nimbra
