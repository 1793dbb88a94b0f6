#pragma once
// Script code runs on a thread of its own: with a large stack, because deeply nested code and
// regular expressions recurse deeply, and watched, because a regular expression can take longer
// than any limit the interpreter checks between statements.
#include <chrono>
#include <functional>

namespace nimbra::script {

// Runs `work` on its own thread and waits at most `limit` for it. Returns false when the work is still running then: the thread is left
// to finish by itself, so `work` must own (share) everything it uses. Exceptions thrown by
// `work` are rethrown here.
bool RunGuarded(std::function<void()> work, std::chrono::milliseconds limit);

}  // namespace nimbra::script
