#pragma once
// Delivering the finished document by renaming it into place when the temporary folder and the
// destination lie on one file system: no copy of its bytes and no second flush to disk, which
// on a busy disk cost more than the rest of gui's own work on a small job.
#include <string>

namespace nimbra {

// Renames `source` (a plain file of the process's user) to `destination`. The moved file takes
// the destination's place as a new file: a document it replaces passes on its permission bits;
// a new one keeps those it was made with (0666 less the umask). True when moved. False, with
// nothing changed, where a copy must do it instead: another file system, a destination that is
// anything but the user's own plain file (a link is replaced through the copy's rules, not here),
// or a destination folder that gives new files its own group (set-group-ID).
bool MoveToDestination(const std::string& source, const std::string& destination);

}  // namespace nimbra
