#pragma once
// The desktop half of gui, built as a module of its own (nimbra-desktop.so, next to gui) so a
// job that has no display never loads Qt: loading and relocating Qt's libraries is most of what
// gui costs beyond Ghostscript on a small job. gui opens the module only when the environment
// names a display.
#include <string>
#include <vector>

// Runs the whole run of gui with the display when one can be opened, and answers true; answers
// false (having done nothing) when no display can be opened, so the caller runs headless, with
// the reason in *problem (lower case, no full stop; "" when the session names no display). `notes` are lines for the
// run's log that gui's start-up gathered before the run (its log is begun by the run).
extern "C" bool nimbra_desktop_run(int argc, char** argv,
                                   const std::vector<std::string>* arguments,
                                   const std::vector<std::string>* notes, std::string* problem);

namespace nimbra {

// The module's file name and the name of its entry point, for dlopen/dlsym.
inline constexpr const char* kDesktopModuleFile = "nimbra-desktop.so";
inline constexpr const char* kDesktopModuleEntry = "nimbra_desktop_run";
using DesktopRunFunction = bool (*)(int, char**, const std::vector<std::string>*,
                                    const std::vector<std::string>*, std::string*);

}  // namespace nimbra
