#pragma once
// Starting other programs: command lines run through the shell (Ghostscript, follow-up
// programs), and opening a document, folder or address with the desktop's default application.
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace nimbra {

struct RunResult {
  pid_t pid = 0;             // process id of the shell that runs the command line
  bool stillRunning = false; // still running when RunCommand returned
  int exitCode = 0;          // 0 while still running; 128 + signal number when killed by a signal
};

// Runs `commandLine` through "/bin/sh -c" in `workingFolder` (empty: the current folder) with
// the caller's environment and open descriptors; output goes wherever the command line
// redirects it (else to the caller's). With timeoutSeconds > 0 it waits until the command ends
// or more than timeoutSeconds have passed; 0 means do not wait. The command is never killed here.
// A command still running on return is reaped in the background when it ends, so it never
// stays a zombie. Cannot start (missing working folder, command line too long, ...):
// error 1000 "Error launching the command [<commandLine>]".
RunResult RunCommand(std::string_view commandLine, int timeoutSeconds,
                     std::string_view workingFolder);

// Runs a program directly (no shell; arguments[0] is its path) in a process group of its own,
// with the caller's environment except for the "NAME=value" entries of `environment`, which
// replace or add variables. Waits like RunCommand. A program still running after
// timeoutSeconds (0: at once) is ended together with everything in its process group (SIGTERM,
// then SIGKILL after a short grace) and reaped: nothing of it is left; the result then has
// stillRunning set. Cannot start: error 1000 "Error launching the command [<program>]".
// `limits` caps the program's address space and the size of any file it writes (0: no cap); a
// write past the file cap ends it with SIGXFSZ (exit code 128 + 25). The caps are set on the
// program as soon as it has started, before it has read anything; when they cannot be set the
// program is ended and the start fails.
struct ProcessLimits {
  unsigned long long memoryBytes = 0;
  unsigned long long fileBytes = 0;
};
RunResult RunProgramLimited(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, int timeoutSeconds,
                            std::string_view workingFolder, const ProcessLimits& limits = {});

// One word for /bin/sh whatever the text holds: blanks, quotation marks, "$" and "`" are taken
// literally inside single quotes; a single quote itself is written as '\''.
std::string ShellQuote(std::string_view text);

enum class ShellOpenStatus {
  kOpened,         // xdg-open started and did not report failure within a short moment
  kNoAssociation,  // xdg-open exit code 3: no application for this kind of target
  kFailed,         // empty target, xdg-open missing, or any other failure exit code
};

// Opens a file, folder or address with its default application by running "xdg-open <target>"
// detached (no shell: the target is one argument, never interpreted).
ShellOpenStatus ShellOpenWithStatus(std::string_view target);
// True only for kOpened; an empty target gives false.
bool ShellOpen(std::string_view target);

}  // namespace nimbra
