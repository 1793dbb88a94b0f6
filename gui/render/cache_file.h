#pragma once
// The small files in the user's work area that remember what is slow to find out (the font
// folders, Ghostscript's version). A cache file is only ever an aid: a file that cannot be read
// is no cache, and a failure to write one only costs the time saved next run.
#include <optional>
#include <string>

namespace nimbra {

// The file's text; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadCacheFile(const std::string& path);

// Replaces the file as a whole: a new file renamed over it, so a reader never sees half of it.
void WriteCacheFile(const std::string& path, const std::string& text);

}  // namespace nimbra
