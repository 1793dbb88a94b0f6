#include "script/vbscript_engine.h"

#include "values/object.h"
#include "script/coercion.h"
#include "script/compile_error.h"
#include "script/guarded_run.h"
#include "script/interpreter.h"
#include "script/lexer.h"

namespace nimbra {
namespace {

// A work that overran the interpreter's own checks (a regular expression that backtracks for
// ever) is given this much longer before the engine stops waiting for it.
constexpr std::chrono::milliseconds kGrace{2000};

// A settings dictionary as script code sees it: Item (the default member), Exists, Count, Keys.
class DictionaryView : public Object {
 public:
  explicit DictionaryView(DictionaryPtr dictionary) : dictionary_(std::move(dictionary)) {}
  std::string ClassName() const override { return "Dictionary"; }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (name.empty() || MemberNameIs(name, "Item")) {
      if (kind != InvokeKind::kCall) {
        RequireArgumentCount(args, 2, 2);
        dictionary_->Set(script::ToText(args[0]), script::ToText(args[1]));
        return {};
      }
      RequireArgumentCount(args, 1, 1);
      return Variant::String(dictionary_->Item(script::ToText(args[0])));
    }
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    if (MemberNameIs(name, "Exists")) {
      RequireArgumentCount(args, 1, 1);
      return Variant::Boolean(dictionary_->Exists(script::ToText(args[0])));
    }
    if (MemberNameIs(name, "Count")) {
      RequireArgumentCount(args, 0, 0);
      return Variant::Long(static_cast<std::int32_t>(dictionary_->Count()));
    }
    if (MemberNameIs(name, "Keys")) {
      RequireArgumentCount(args, 0, 0);
      return Variant::Array(VariantArray::FromValues(Enumerate()));
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }

  std::vector<Variant> Enumerate() override {
    std::vector<Variant> keys;
    for (const std::string& key : dictionary_->Keys()) keys.push_back(Variant::String(key));
    return keys;
  }

 private:
  DictionaryPtr dictionary_;
};

std::string Seconds(std::chrono::milliseconds limit) {
  const double seconds = static_cast<double>(limit.count()) / 1000.0;
  return Variant::Double(seconds).ToText() + (seconds == 1 ? " second" : " seconds");
}

class VbScriptEngine : public ScriptEngine {
 public:
  explicit VbScriptEngine(std::chrono::milliseconds limit)
      : limit_(limit), interpreter_(std::make_shared<script::Interpreter>()) {}

  void SetLanguage(std::string_view) override {}

  void AddObject(std::string_view name, DictionaryPtr object) override {
    if (interpreter_) interpreter_->AddNamedObject(name, std::make_shared<DictionaryView>(std::move(object)));
  }

  std::optional<ScriptError> AddCode(std::string_view code) override {
    // The outcome is shared with the work: a work left running past the limit may still write it.
    auto result = std::make_shared<std::optional<ScriptError>>();
    const std::string text(code);
    Run([text, result](script::Interpreter& interpreter) {
      try {
        interpreter.AddCode(text);
      } catch (const script::CompileError& e) {
        *result = ScriptError{e.Number(), e.what(), e.Line(), e.Column(), LineOf(text, e.Line())};
      } catch (const Error& e) {
        const script::ErrorLocation& at = interpreter.ErrorLocationOfLastRun();
        *result = ScriptError{e.Number(), e.Description(), at.line, at.column, at.sourceText};
      }
    }, "the macro code");
    return *result;
  }

  std::optional<std::string> Eval(std::string_view expression) override {
    // The text is made on the engine's thread too: a value may be an array nested deeper than
    // this thread's stack can take apart.
    auto result = std::make_shared<std::optional<std::string>>();
    const std::string text(expression);
    Run([text, result](script::Interpreter& interpreter) {
      try {
        *result = TextOf(interpreter.Eval(text));
      } catch (const script::CompileError& e) {
        throw Error(e.Number(), std::string(e.what()) + " in the script macro expression '" + text +
                                    "' at position " + std::to_string(e.Column() + 1) + ".",
                    "Eval");
      } catch (const Error& e) {
        const script::ErrorLocation& at = interpreter.ErrorLocationOfLastRun();
        std::string description = e.Description();
        if (!at.sourceText.empty()) {
          description += "\r\nLine " + std::to_string(at.line) + " position " + std::to_string(at.column + 1) +
                         " of the macro code\r\n" + at.sourceText;
        }
        throw Error(e.Number(), description, e.Source().empty() ? "Eval" : e.Source());
      }
    }, "the script macro '" + text + "'");
    return *result;
  }

  ~VbScriptEngine() override {
    // Values of script code (arrays in arrays) may nest deeper than this thread's stack can
    // take apart; they are freed where they were made.
    if (!interpreter_) return;
    try {
      script::RunGuarded([interpreter = std::move(interpreter_)]() mutable { interpreter.reset(); },
                         limit_ + kGrace);
    } catch (...) {
    }
  }

 private:
  // The result of an expression as text; nothing for Null, arrays and objects without a value.
  static std::optional<std::string> TextOf(const Variant& value) {
    try {
      const Variant text = script::Scalar(value);
      if (text.IsNull() || text.IsArray()) return std::nullopt;
      return text.ToText();
    } catch (const Error&) {
      return std::nullopt;
    }
  }

  static std::string LineOf(const std::string& code, long line) {
    const std::vector<std::string> lines = script::SourceLines(code);
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return {};
    return lines[static_cast<std::size_t>(line) - 1];
  }

  // Runs `work` against the interpreter under the time limit. Work that runs past it fails
  // with 1015; an engine whose work could not even be stopped is not used again.
  template <typename Work>
  void Run(Work work, const std::string& what) {
    const Error timeout(err::kScriptTimeout,
                        "Script macro stopped: " + what + " did not finish within " + Seconds(limit_) + ".",
                        "Eval");
    if (!interpreter_) throw timeout;
    std::shared_ptr<script::Interpreter> interpreter = interpreter_;
    interpreter->SetDeadline(std::chrono::steady_clock::now() + limit_);
    auto timedOut = std::make_shared<bool>(false);
    const bool finished = script::RunGuarded(
        [interpreter, work, timedOut]() mutable {
          try {
            work(*interpreter);
          } catch (const script::ScriptTimeout&) {
            *timedOut = true;
          } catch (const std::bad_alloc&) {
            throw RuntimeError(err::kOutOfMemory);
          }
        },
        limit_ + kGrace);
    if (!finished) {
      interpreter_.reset();  // the thread still owns it and frees it when it ends
      throw timeout;
    }
    if (*timedOut || interpreter->TimedOut()) throw timeout;
  }

  std::chrono::milliseconds limit_;
  std::shared_ptr<script::Interpreter> interpreter_;
};

}  // namespace

std::unique_ptr<ScriptEngine> MakeVbScriptEngine(std::chrono::milliseconds timeLimit) {
  return std::make_unique<VbScriptEngine>(timeLimit);
}

}  // namespace nimbra
