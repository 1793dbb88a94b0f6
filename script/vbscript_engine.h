#pragma once
// The script engine of script macros: VBScript code added piece by piece (the macro files),
// expressions evaluated against it, and named objects the code can reach. Programs that
// evaluate macros name MakeVbScriptEngine as the factory of their ScriptMacros.
#include <chrono>
#include <memory>

#include "settings/script_engine.h"

namespace nimbra {

// How long one piece of code (its top-level statements) or one expression may run before it is
// stopped with error 1015.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{10000};

std::unique_ptr<ScriptEngine> MakeVbScriptEngine(std::chrono::milliseconds timeLimit = kScriptTimeLimit);

}  // namespace nimbra
