#pragma once
// A private CUPS spooler for the end-to-end tests (private_cupsd.sh) and the helpers that talk
// to it as a given user.
#include <sys/types.h>

#include <string>
#include <vector>

namespace nimbra::test {

class ScratchFolder;

class PrivateCups {
 public:
  // Starts cupsd in scratch/cups with the given backend and registry file; Ok() tells whether
  // it runs and the queue Nimbra_Creator exists. With a port, it also listens on 127.0.0.1 at
  // that port and shares its queues: a print server for clients on the loopback interface.
  PrivateCups(const ScratchFolder& scratch, const std::string& backend, const std::string& registry,
              int port = 0);
  // A client spooler in scratch/<name>: the system's network backends, no queue yet.
  PrivateCups(const ScratchFolder& scratch, const std::string& name);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Adds a queue; `model` is "raw", "everywhere", "generic" (CUPS's PostScript driver) or a PPD.
  bool AddQueue(const std::string& name, const std::string& uri, const std::string& model);
  // Prints `file` on `queue` as `user`: through the user's own account when there is one, else
  // as root claiming the name (lp -U), as a client computer's user would. `options` are passed
  // to lp as they stand. The CUPS job id, or 0.
  int PrintOn(const std::string& queue, const std::string& user, const std::string& title,
              const std::string& file, const std::string& options = "");
  bool CompletedOn(const std::string& queue, int jobId);
  // The users of the queue's jobs that are not completed yet (one entry per job).
  std::vector<std::string> OpenJobUsers(const std::string& queue);
  bool Ok() const { return ok_; }
  const std::string& Socket() const { return socket_; }
  const std::string& Folder() const { return folder_; }

  // Prints `file` as `user` with title `title`; the CUPS job id, or 0.
  int Print(const std::string& user, const std::string& title, const std::string& file);
  // Prints `count` copies at the same moment (separate lp processes); titles are
  // titlePrefix + two-digit number. The job ids (0 for each that failed).
  std::vector<int> PrintMany(const std::string& user, const std::string& titlePrefix,
                             const std::string& file, int count);
  bool Completed(int jobId);
  // The job is held in the queue (job-state "held").
  bool Held(int jobId);
  bool Release(int jobId);
  std::string ErrorLog() const;

 private:
  std::string Lpstat(const std::string& arguments);
  std::string folder_;
  std::string socket_;
  bool ok_ = false;
};

// Polls `condition` every 50 ms until it holds or `seconds` have passed.
template <typename Condition>
bool WaitUntil(Condition condition, int seconds);

// Output of a shell command (standard output only).
std::string ShellOutput(const std::string& command);

// Number of pages and the title of a PDF (pdfinfo); -1 / "" when unreadable.
int PdfPages(const std::string& path);
std::string PdfTitle(const std::string& path);

// Each page's size as a viewer shows it ("595x842"): a page turned by /Rotate 90 or 270 shows
// its media box sideways.
std::vector<std::string> ShownPageSizes(const std::string& pdf);

// A PDF of `pages` pages made by Ghostscript, readable by everyone.
bool MakePdf(const std::string& path, int pages);

// The status file (UTF-16LE) as UTF-8.
std::string ReadStatusFile(const std::string& path);

// Writes the persistent settings of printer Nimbra_Creator for `home`'s user: no dialogs, no
// viewer, output into home/out named by the title, the status file home/status.ini; then the
// `extra` lines ("key=value\r\n" each).
void WriteUserSettings(const std::string& home, uid_t uid, gid_t gid,
                       const std::string& extra = "");

}  // namespace nimbra::test

#include <chrono>
#include <thread>

template <typename Condition>
bool nimbra::test::WaitUntil(Condition condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
