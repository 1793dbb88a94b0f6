#pragma once
// Runs small scripts through the real engine: code added first (as a macro file's code is),
// then one expression evaluated, as a "vbs:" macro is.
#include <chrono>
#include <string>

namespace nimbra::test {

struct ScriptOutcome {
  bool ok = false;
  std::string value;        // the expression's text when ok
  long number = 0;          // the error's number when not ok
  std::string description;  // the error's description when not ok
  long line = 0;            // of a compile error, or a run-time error in the code
  long column = 0;
  std::string sourceText;
};

ScriptOutcome RunScript(const std::string& code, const std::string& expression,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

// Prints an outcome for failure messages.
std::string Describe(const ScriptOutcome& outcome);

}  // namespace nimbra::test
