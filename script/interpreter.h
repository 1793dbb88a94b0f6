#pragma once
// Runs script code: the top-level statements of each piece of code as it is added, and
// expressions evaluated later against everything added so far (the functions of all pieces
// share one global scope). Single-threaded; run it on a thread with a large stack
// (script/guarded_run.h), because deeply nested code recurses deeply.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"
#include "values/object.h"
#include "script/ast.h"
#include "script/script_objects.h"

namespace nimbra::script {

class ErrObject;

// Raised when code runs past its time limit. Not an Error, so "On Error Resume Next" cannot
// swallow it.
class ScriptTimeout : public std::runtime_error {
 public:
  ScriptTimeout() : std::runtime_error("time limit reached") {}
};

// Where a run-time error that ended a piece of code happened.
struct ErrorLocation {
  bool known = false;
  long line = 0;
  long column = 0;
  std::string sourceText;
};

class Interpreter {
 public:
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Code may reach `object` by `name` (it cannot assign another value to that name).
  void AddNamedObject(std::string_view name, ObjectPtr object);

  // Compiles `code` (CompileError), declares its procedures and runs its top-level statements
  // (run-time errors as Error; ErrorLocationOfLastRun then tells where).
  void AddCode(std::string_view code);

  // The value of one expression (compiled first: CompileError).
  Variant Eval(std::string_view expression);

  // Every later AddCode and Eval raises ScriptTimeout when it runs past `deadline`.
  void SetDeadline(std::chrono::steady_clock::time_point deadline) {
    deadline_ = deadline;
    timedOut_ = false;
  }

  const ErrorLocation& ErrorLocationOfLastRun() const { return location_; }

  // True when the last AddCode or Eval ran past its deadline, even if it came to an end.
  bool TimedOut() const { return timedOut_; }

 private:
  struct Slot {
    Variant value;
    bool constant = false;
  };
  using SlotPtr = std::shared_ptr<Slot>;
  class Instance;
  struct Frame {
    const Procedure* procedure = nullptr;  // null for top-level code and Eval
    Instance* self = nullptr;              // the object a method or property runs on
    ObjectPtr selfRef;                     // "Me" (empty while the object is being destroyed)
    const Program* program = nullptr;
    std::unordered_map<std::string, SlotPtr> locals;
    SlotPtr result;
    bool resumeNext = false;
    bool optionExplicit = false;
  };
  enum class Flow { kNormal, kExitFor, kExitDo, kExitProcedure };
  class FrameScope;

  void Tick();
  Flow RunBlock(const Block& block);
  Flow Run(const Stmt& stmt);
  Flow RunIf(const Stmt& stmt);
  Flow RunSelect(const Stmt& stmt);
  Flow RunFor(const Stmt& stmt);
  Flow RunForEach(const Stmt& stmt);
  Flow RunDo(const Stmt& stmt);
  Flow RunWith(const Stmt& stmt);
  void RunDim(const Stmt& stmt);
  void RunReDim(const Stmt& stmt);
  void NoteLocation(long line, long column);

  Variant Evaluate(const Expr& e);
  Variant EvaluateName(const Expr& e);
  // The object a member expression is reached on: its left side, or the With block's object.
  Variant ObjectOfMember(const Expr& member);
  Variant EvaluateApply(const Expr& e);
  std::vector<Variant> EvaluateArguments(const std::vector<ExprPtr>& args);
  Variant CallProcedure(const Procedure& procedure, const std::vector<ExprPtr>& args);
  // Runs a method or property of `self` with argument values; ByRef parameters write their last
  // value back into `args`.
  Variant CallMethod(Instance* self, const Procedure& procedure, std::vector<Variant>& args);
  // Eval, Execute, ExecuteGlobal and GetRef, which reach the interpreter itself; nullopt when
  // `name` is none of them.
  std::optional<Variant> CallCodeFunction(const Expr& name, const std::vector<ExprPtr>& args);
  class ProcedureRef;
  // Calls member `name` of `object` with the arguments' values, then writes what a member changed
  // back into the variables passed.
  Variant InvokeMember(const ObjectPtr& object, const std::string& name, const std::vector<ExprPtr>& args);
  // The member of the running method's own class called by its bare name, or null.
  const ClassMember* OwnMember(const std::string& key) const;
  // Runs Class_Terminate of an object being destroyed; its errors are dropped.
  void Terminate(Instance& self);
  Variant CallBuiltin(const Expr& name, const std::vector<ExprPtr>& args);
  Variant Index(const Variant& target, std::vector<Variant> args, const std::string& name);
  Variant CreateNew(const Expr& e);
  bool Condition(const Expr& e);

  void Assign(const Expr& target, Variant value, bool isSet);
  SlotPtr Find(const std::string& key);
  SlotPtr FindOrDeclare(const Expr& name);

  // Destroyed last: it empties the dictionaries the code made once nothing else holds them
  // but each other.
  DictionaryTracker dictionaries_;
  // False once the interpreter is being destroyed: objects that go then run no more code.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::weak_ptr<Instance>> instances_;  // emptied at the end to free cycles
  std::size_t instancesPruneAt_ = 64;
  std::unordered_map<std::string, const ClassDecl*> classes_;
  std::vector<std::unique_ptr<Program>> programs_;
  std::vector<ExprPtr> expressions_;
  std::unordered_map<std::string, const Procedure*> procedures_;
  std::shared_ptr<ErrObject> err_;
  Frame global_;
  Frame* frame_ = &global_;
  int callDepth_ = 0;
  std::vector<Variant> withObjects_;  // of the With blocks being run, innermost last
  unsigned long steps_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  // Set once the deadline has passed: every later step stops at once, even after a
  // Class_Terminate (which runs in a destructor and cannot pass the timeout on) swallowed it.
  bool timedOut_ = false;
  ErrorLocation location_;
};

}  // namespace nimbra::script
