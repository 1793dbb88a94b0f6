/*
 * Runs one piece of script for a test and reports how it ended. RunScript gives each call a fresh
 * engine with its own time limit and a "context" dictionary holding one DocumentTitle entry. It
 * adds the code and then evaluates the expression, if one is given, and folds either a returned
 * error, a thrown Error or the value into a ScriptOutcome. Describe turns an outcome into text for
 * failure messages.
 */
#include "script_support.h"

#include "platform/error.h"
#include "script/vbscript_engine.h"

namespace nimbra::test {

ScriptOutcome RunScript(const std::string& code, const std::string& expression,
                        std::chrono::milliseconds limit) {
  ScriptOutcome outcome;
  auto engine = MakeVbScriptEngine(limit);
  auto context = Dictionary::New();
  context->Set("DocumentTitle", "Отчёт: Q3/2026 (draft)");
  engine->AddObject("context", context);
  try {
    // An error returned here carries a line, column and source text. A thrown Error, caught below,
    // fills only the number and description, so the position fields keep their defaults.
    if (auto error = engine->AddCode(code)) {
      outcome.number = error->number;
      outcome.description = error->description;
      outcome.line = error->line;
      outcome.column = error->column;
      outcome.sourceText = error->sourceText;
      return outcome;
    }
    if (expression.empty()) {
      outcome.ok = true;
      return outcome;
    }
    auto value = engine->Eval(expression);
    outcome.ok = true;
    // A value with no text still counts as ok, but "<no text>" will not equal any expected string
    // in the tests.
    outcome.value = value ? *value : "<no text>";
  } catch (const Error& e) {
    outcome.number = e.Number();
    outcome.description = e.Description();
  }
  return outcome;
}

std::string Describe(const ScriptOutcome& o) {
  if (o.ok) return "value \"" + o.value + "\"";
  return "error " + std::to_string(o.number) + " \"" + o.description + "\" at line " + std::to_string(o.line) +
         " column " + std::to_string(o.column) + " [" + o.sourceText + "]";
}

}  // namespace nimbra::test
