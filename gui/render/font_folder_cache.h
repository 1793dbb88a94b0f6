#pragma once
// Reading fontconfig's configuration to learn its font folders (for Ghostscript's -sFONTPATH)
// costs a job about 50 ms, more on a busy machine: more than the rest of gui's own work on a
// small document. The list is kept in the user's private temporary folder together with what it
// was made from: fontconfig's environment variables and the identity (device, inode, size,
// modification time) of its configuration files and folders and of every listed folder. It is
// used again only while all of that is the same, so a new font folder, a changed configuration
// or another environment makes fontconfig be asked again.
#include <functional>
#include <string>
#include <vector>

namespace nimbra {

// The font folders: the remembered list when it still holds, else `ask()`, whose answer is
// then remembered. `cacheFolder` empty: `ask()` every time.
std::vector<std::string> CachedFontFolders(const std::string& cacheFolder,
                                           const std::function<std::vector<std::string>()>& ask);

// Name of the file in the cache folder.
inline constexpr char kFontFolderCacheName[] = "font-folders.txt";

}  // namespace nimbra
