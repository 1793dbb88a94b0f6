/*
 * Walks the parsed tree of script programs: AddCode parses a program, registers its procedures and
 * classes, and runs its top-level statements in the global frame, while Eval evaluates one
 * expression there. Statements pass through RunBlock, which calls Tick for the time limit. When
 * the running frame has Resume Next set, RunBlock stores an error in Err and goes on; otherwise it
 * notes the statement's location and rethrows. Names resolve through Find in this order: function
 * result, frame locals, instance fields, then globals; FindOrDeclare adds implicit locals unless
 * Option Explicit is on. frame_ always points at the running frame, FrameScope swaps it and bounds
 * the depth, and parsed programs and expressions are kept because procedures, classes and frames
 * point into them.
 */
#include "script/interpreter.h"

#include "platform/text.h"
#include "script/builtins.h"
#include "script/class_instance.h"
#include "script/coercion.h"
#include "script/compile_error.h"
#include "script/err_object.h"
#include "script/operators.h"
#include "script/parser.h"
#include "script/script_objects.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Deeper recursion of script procedures raises 28 "Out of stack space".
constexpr int kMaxCallDepth = 1000;
// Arrays script code dimensions; beyond this 7 "Out of memory".
constexpr std::size_t kMaxArrayElements = std::size_t{1} << 20;
// "New" of a name that is no class.
constexpr long kClassNotDefined = 506;
// Statements between two looks at the clock.
constexpr unsigned long kStepsPerClockCheck = 256;

// Builds zero-based bounds, where an upper bound of -1 gives an empty dimension and anything below
// that is a subscript error. The count is checked by division before multiplying, so it cannot
// overflow: for bounds 1023 and 1024, the second extent 1025 meets count 1024 > 1048576/1025 =
// 1023, so the call fails with out of memory.
VariantArrayPtr NewArray(const std::vector<long>& upperBounds) {
  std::vector<VariantArray::Bound> bounds;
  std::size_t count = 1;
  for (long upper : upperBounds) {
    if (upper < -1) throw RuntimeError(err::kSubscriptOutOfRange);
    const auto extent = static_cast<std::size_t>(upper + 1);
    if (extent != 0 && count > kMaxArrayElements / extent) throw RuntimeError(err::kOutOfMemory);
    count *= extent;
    bounds.push_back({0, upper});
  }
  return std::make_shared<VariantArray>(std::move(bounds));
}

// Value semantics of script assignment: an array is copied.
Variant Copied(Variant value) {
  // Re-wraps a cloned array, so the source and target stop sharing elements; other values are
  // returned as they are.
  if (value.IsArray()) return Variant::Array(value.ArrayValue()->Clone());
  return value;
}

// The object a member is reached on; `name` names it in the error when it is no object.
const ObjectPtr& ObjectOf(const Variant& v, const std::string& name) {
  // A value that is not an object gives object required, naming the variable when one is known; an
  // object value holding no object gives object not set.
  if (!v.IsObject()) throw RuntimeError(err::kObjectRequired, name.empty() ? std::string() : "'" + name + "'");
  if (!v.ObjectValue()) throw RuntimeError(err::kObjectNotSet);
  return v.ObjectValue();
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// A name as an expression, for statements that name their variable (For, For Each, ReDim).
Expr NameExpr(const std::string& name, const std::string& key) {
  Expr e;
  e.kind = Expr::Kind::kName;
  e.name = name;
  e.key = key;
  return e;
}

// The written name of the expression a member is reached on ("d" in d.Count), or "".
std::string NameOf(const Expr* e) { return e && e->kind == Expr::Kind::kName ? e->name : std::string(); }

}  // namespace

class Interpreter::FrameScope {
 public:
  // Counts the new frame before checking, so the 1001st nested call fails. The increment is undone
  // here because a constructor that throws never runs its destructor.
  FrameScope(Interpreter& interpreter, Frame& frame) : interpreter_(interpreter), saved_(interpreter.frame_) {
    if (++interpreter_.callDepth_ > kMaxCallDepth) {
      --interpreter_.callDepth_;
      throw RuntimeError(err::kOutOfStackSpace);
    }
    interpreter_.frame_ = &frame;
  }
  // Restores the caller's frame even when the body throws, so frame_ never points at a frame that
  // no longer exists.
  ~FrameScope() {
    interpreter_.frame_ = saved_;
    --interpreter_.callDepth_;
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  Interpreter& interpreter_;
  Frame* saved_;
};

// Err is registered as a constant global, so script code cannot assign to the name.
Interpreter::Interpreter() : err_(std::make_shared<ErrObject>()) {
  AddNamedObject("Err", err_);
}

Interpreter::~Interpreter() {
  *alive_ = false;
  // Objects that hold each other are freed by emptying their fields.
  std::vector<std::shared_ptr<Instance>> living;
  // Instances that hold each other in fields form shared_ptr cycles. Collecting strong references
  // first keeps every instance alive while the fields of each one are emptied, which breaks the
  // cycles.
  for (const auto& weak : instances_) {
    if (auto instance = weak.lock()) living.push_back(std::move(instance));
  }
  for (const auto& instance : living) {
    // Moving the fields into a local destroys them at the end of each pass; clear leaves the
    // moved-from map empty in a defined state.
    auto fields = std::move(instance->fields);
    instance->fields.clear();
  }
}

void Interpreter::AddNamedObject(std::string_view name, ObjectPtr object) {
  auto slot = std::make_shared<Slot>();
  slot->value = Variant::Object(std::move(object));
  slot->constant = true;
  // Keys are ASCII lower case, matching the keys compared below such as "me", "eval" and "regexp".
  global_.locals[AsciiLowerCase(name)] = std::move(slot);
}

void Interpreter::AddCode(std::string_view code) {
  DictionaryTracker::Scope tracking(dictionaries_);
  location_ = {};
  auto program = ParseProgram(code);
  const Program& p = *program;
  // Each parsed program is kept because procedures_ and classes_ store raw pointers into it; a
  // later program that defines the same name replaces the entry.
  programs_.push_back(std::move(program));
  for (const auto& procedure : p.procedures) procedures_[procedure->key] = procedure.get();
  for (const auto& decl : p.classes) classes_[decl->key] = decl.get();
  // The global frame takes this program's Option Explicit and source lines, which NoteLocation
  // reads. Resume Next and the call depth start fresh for each run.
  global_.program = &p;
  global_.optionExplicit = p.optionExplicit;
  global_.resumeNext = false;
  callDepth_ = 0;
  RunBlock(p.statements);
}

Variant Interpreter::Eval(std::string_view expression) {
  DictionaryTracker::Scope tracking(dictionaries_);
  location_ = {};
  expressions_.push_back(ParseExpressionText(expression));
  const Expr& e = *expressions_.back();
  // With no program, NoteLocation can record a line and column for the expression but no source
  // text.
  global_.program = nullptr;
  global_.optionExplicit = false;
  global_.resumeNext = false;
  callDepth_ = 0;
  try {
    return Evaluate(e);
  } catch (const Error&) {
    NoteLocation(e.line, e.column);
    throw;
  }
}

void Interpreter::Tick() {
  // The clock is read only on every 256th step, for example steps 256 and 512. Once the limit has
  // passed, every later Tick throws at once, so a script that catches the timeout cannot keep
  // running.
  if (timedOut_ || (++steps_ % kStepsPerClockCheck == 0 && std::chrono::steady_clock::now() > deadline_)) {
    timedOut_ = true;
    throw ScriptTimeout();
  }
}

void Interpreter::NoteLocation(long line, long column) {
  // The first location noted wins: the innermost failing statement records itself, and the outer
  // blocks that rethrow leave it unchanged.
  if (location_.known) return;
  location_.known = true;
  location_.line = line;
  location_.column = column;
  const Program* program = frame_->program;
  // The source text is copied only when the line exists in the running frame's program.
  if (program && line >= 1 && static_cast<std::size_t>(line) <= program->lines.size()) {
    location_.sourceText = program->lines[static_cast<std::size_t>(line) - 1];
  }
}

// --- statements ------------------------------------------------------------------------------

Interpreter::Flow Interpreter::RunBlock(const Block& block) {
  for (const StmtPtr& stmt : block) {
    Tick();
    Flow flow = Flow::kNormal;
    try {
      flow = Run(*stmt);
    } catch (const Error& error) {
      // Resume Next is a property of the running frame, so an error inside a procedure without it
      // propagates to the caller even if the caller has it.
      if (!frame_->resumeNext) {
        NoteLocation(stmt->line, stmt->column);
        throw;
      }
      err_->Set(error);
      // The location is cleared so that a later unhandled error records its own statement.
      location_ = {};
      continue;
    }
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::Run(const Stmt& s) {
  switch (s.kind) {
    case Stmt::Kind::kAssign:
      Assign(*s.target, Evaluate(*s.a), s.isSet);
      return Flow::kNormal;
    case Stmt::Kind::kCall:
      Evaluate(*s.target);
      return Flow::kNormal;
    case Stmt::Kind::kDim:
      RunDim(s);
      return Flow::kNormal;
    case Stmt::Kind::kReDim:
      RunReDim(s);
      return Flow::kNormal;
    case Stmt::Kind::kConst:
      for (const DimItem& item : s.items) {
        auto slot = std::make_shared<Slot>();
        // A constant stores the scalar value, with arrays copied, and its slot is marked constant
        // so later assignments fail.
        slot->value = Copied(Scalar(Evaluate(*item.value)));
        slot->constant = true;
        frame_->locals[item.key] = std::move(slot);
      }
      return Flow::kNormal;
    case Stmt::Kind::kErase:
      for (const DimItem& item : s.items) {
        SlotPtr slot = Find(item.key);
        if (!slot || !slot->value.IsArray()) throw RuntimeError(err::kTypeMismatch, Quoted(item.name));
        // Erase empties the elements in place but keeps the array's dimensions.
        for (Variant& element : slot->value.ArrayValue()->Elements()) element = Variant();
      }
      return Flow::kNormal;
    case Stmt::Kind::kIf: return RunIf(s);
    case Stmt::Kind::kSelect: return RunSelect(s);
    case Stmt::Kind::kFor: return RunFor(s);
    case Stmt::Kind::kForEach: return RunForEach(s);
    case Stmt::Kind::kDo:
    case Stmt::Kind::kWhile: return RunDo(s);
    case Stmt::Kind::kExit:
      switch (s.exitWhat) {
        case Stmt::ExitWhat::kFor: return Flow::kExitFor;
        case Stmt::ExitWhat::kDo: return Flow::kExitDo;
        default:
          err_->Clear();  // leaving a procedure by Exit clears Err, as the language does
          return Flow::kExitProcedure;
      }
    case Stmt::Kind::kOnError:
      // On Error both sets the frame's mode and clears Err.
      frame_->resumeNext = s.resumeNext;
      err_->Clear();
      return Flow::kNormal;
    case Stmt::Kind::kWith: return RunWith(s);
  }
  return Flow::kNormal;
}

bool Interpreter::Condition(const Expr& e) {
  const Variant v = Scalar(Evaluate(e));
  if (v.IsNull()) return false;  // an unknown condition is not met
  return v.ToBoolean();
}

Interpreter::Flow Interpreter::RunIf(const Stmt& s) {
  for (const IfBranch& branch : s.branches) {
    if (Condition(*branch.condition)) return RunBlock(branch.body);
  }
  return RunBlock(s.elseBody);
}

Interpreter::Flow Interpreter::RunSelect(const Stmt& s) {
  const Variant test = Scalar(Evaluate(*s.a));
  for (const CaseClause& clause : s.cases) {
    for (const CaseItem& item : clause.items) {
      bool match = false;
      if (item.kind == CaseItem::Kind::kValue) {
        // CompareValues gives no result when a side is Null, and an empty optional never equals 0,
        // so Null matches no case.
        match = CompareValues(test, Evaluate(*item.a)) == 0;
      } else if (item.kind == CaseItem::Kind::kRange) {
        const auto low = CompareValues(test, Evaluate(*item.a));
        const auto high = CompareValues(test, Evaluate(*item.b));
        // For Case 1 To 10, a test value of 5 compares >= 1 and <= 10 and matches. Items are
        // evaluated only until one matches, and the first matching clause runs.
        match = low && high && *low >= 0 && *high <= 0;
      } else {
        const Variant r = ApplyBinary(item.comparison, test, Evaluate(*item.a));
        // For Case Is, a comparison that gives Null is not Boolean and counts as no match.
        match = r.IsBoolean() && r.BooleanValue();
      }
      if (match) return RunBlock(clause.body);
    }
  }
  return RunBlock(s.elseBody);
}

Interpreter::Flow Interpreter::RunFor(const Stmt& s) {
  // The start, end and step are evaluated once, before the first pass.
  const Variant start = NumericValue(Evaluate(*s.a));
  const Variant end = NumericValue(Evaluate(*s.b));
  const Variant step = s.c ? NumericValue(Evaluate(*s.c)) : Variant::Integer(1);
  if (start.IsNull() || end.IsNull() || step.IsNull()) throw RuntimeError(err::kInvalidUseOfNull);
  // A step of 0 counts as upwards, so when the start is not past the end the counter never passes
  // it; only Exit For or the time limit ends the loop.
  const bool upwards = step.NumberValue() >= 0;
  const Expr name = NameExpr(s.name, s.key);
  SlotPtr counter = FindOrDeclare(name);
  if (counter->constant) throw RuntimeError(err::kIllegalAssignment, Quoted(s.name));
  counter->value = start;
  for (;;) {
    Tick();
    const auto c = CompareValues(counter->value, end);
    // For i = 1 To 3 runs with 1, 2 and 3, then 4 > 3 ends it; with Step -1 from 3 to 1 the loop
    // stops at 0. A counter that cannot be compared also ends the loop.
    if (!c || (upwards ? *c > 0 : *c < 0)) break;
    const Flow flow = RunBlock(s.body);
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
    // The counter is read back from its slot, so the body changing i changes the next pass.
    counter->value = ApplyBinary(BinaryOp::kAdd, counter->value, step);
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::RunForEach(const Stmt& s) {
  const Variant collection = Evaluate(*s.a);
  std::vector<Variant> elements;
  if (collection.IsArray()) {
    // The elements are copied before the loop, so changes to the collection in the body do not
    // change what is visited.
    elements = collection.ArrayValue()->Elements();
  } else if (collection.IsObject()) {
    elements = ObjectOf(collection, "")->Enumerate();
  } else {
    throw RuntimeError(err::kNotACollection);
  }
  const Expr name = NameExpr(s.name, s.key);
  for (Variant& element : elements) {
    Tick();
    // The variable's slot is looked up on each pass, and each element is copied into it.
    SlotPtr slot = FindOrDeclare(name);
    if (slot->constant) throw RuntimeError(err::kIllegalAssignment, Quoted(s.name));
    slot->value = Copied(std::move(element));
    const Flow flow = RunBlock(s.body);
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::RunDo(const Stmt& s) {
  // While...Wend and Do While/Until test before each pass, while Do...Loop While/Until tests after
  // it. With no condition the loop never finishes by itself. While stops when the condition is
  // false, and Until stops when it is true.
  const bool atStart = s.kind == Stmt::Kind::kWhile || s.conditionAtStart;
  auto finished = [&] { return s.a && Condition(*s.a) == s.isUntil; };
  for (;;) {
    Tick();
    if (atStart && finished()) break;
    const Flow flow = RunBlock(s.body);
    // Exit Do ends only a Do loop; from a While loop the flow is passed up to the enclosing code.
    if (flow == Flow::kExitDo && s.kind == Stmt::Kind::kDo) break;
    if (flow != Flow::kNormal) return flow;
    if (!atStart && finished()) break;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::RunWith(const Stmt& s) {
  withObjects_.push_back(Evaluate(*s.a));
  // The destructor pops the object even when the body throws, so withObjects_ always matches the
  // nesting of With blocks.
  struct Pop {
    std::vector<Variant>& objects;
    ~Pop() { objects.pop_back(); }
  } pop{withObjects_};
  return RunBlock(s.body);
}

Variant Interpreter::ObjectOfMember(const Expr& member) {
  if (member.a) return Evaluate(*member.a);
  if (withObjects_.empty()) throw RuntimeError(err::kObjectRequired);
  // A member written without an object, such as .Name, uses the innermost With object.
  return withObjects_.back();
}

void Interpreter::RunDim(const Stmt& s) {
  for (const DimItem& item : s.items) {
    auto& slot = frame_->locals[item.key];
    // Dim of a name that already exists keeps its slot, so a scalar keeps its value.
    if (!slot) slot = std::make_shared<Slot>();
    if (!item.isArray) continue;
    std::vector<long> upper;
    for (const ExprPtr& bound : item.bounds) upper.push_back(ToLong(Evaluate(*bound)));
    // Dim a() with no bounds makes an array with no dimensions, for a later ReDim.
    slot->value = Variant::Array(item.bounds.empty() ? std::make_shared<VariantArray>(std::vector<VariantArray::Bound>{})
                                                     : NewArray(upper));
  }
}

void Interpreter::RunReDim(const Stmt& s) {
  for (const DimItem& item : s.items) {
    std::vector<long> upper;
    for (const ExprPtr& bound : item.bounds) upper.push_back(ToLong(Evaluate(*bound)));
    SlotPtr slot = FindOrDeclare(NameExpr(item.name, item.key));
    if (slot->constant) throw RuntimeError(err::kIllegalAssignment, Quoted(item.name));
    // The new array is built even when preserving, so bound and size errors are raised before the
    // old array is touched.
    VariantArrayPtr fresh = NewArray(upper);
    // Preserve resizes in place only when the old value is an array that has dimensions; otherwise
    // a fresh array replaces the value.
    if (s.preserve && slot->value.IsArray() && slot->value.ArrayValue()->Dimensions() > 0) {
      std::vector<VariantArray::Bound> bounds;
      for (long u : upper) bounds.push_back({0, u});
      slot->value.ArrayValue()->Resize(std::move(bounds), true);
    } else {
      slot->value = Variant::Array(std::move(fresh));
    }
  }
}

// --- names and assignment --------------------------------------------------------------------

Interpreter::SlotPtr Interpreter::Find(const std::string& key) {
  if (frame_ != &global_) {
    // Inside a function, its own name resolves to the result slot; in the global frame, only
    // globals are searched. Returns null when the name is not found.
    if (frame_->result && key == frame_->procedure->key) return frame_->result;
    const auto it = frame_->locals.find(key);
    if (it != frame_->locals.end()) return it->second;
    if (frame_->self) {
      const auto field = frame_->self->fields.find(key);
      if (field != frame_->self->fields.end()) return field->second;
    }
  }
  const auto it = global_.locals.find(key);
  if (it != global_.locals.end()) return it->second;
  return nullptr;
}

Interpreter::SlotPtr Interpreter::FindOrDeclare(const Expr& name) {
  if (SlotPtr slot = Find(name.key)) return slot;
  if (frame_->optionExplicit) throw RuntimeError(err::kVariableUndefined, Quoted(name.name));
  // Procedure names and constants cannot become variables, so assigning to them fails instead of
  // shadowing them.
  if (procedures_.count(name.key) || FindConstant(name.key)) {
    throw RuntimeError(err::kIllegalAssignment, Quoted(name.name));
  }
  auto slot = std::make_shared<Slot>();
  // Implicit variables are declared in the running frame, local to the procedure.
  frame_->locals[name.key] = slot;
  return slot;
}

void Interpreter::Assign(const Expr& target, Variant value, bool isSet) {
  if (isSet) {
    // Set requires an object, whereas Let takes the scalar value and copies arrays.
    if (!value.IsObject()) throw RuntimeError(err::kObjectRequired);
  } else {
    value = Copied(Scalar(value));
  }
  const InvokeKind put = isSet ? InvokeKind::kPutRef : InvokeKind::kPut;
  switch (target.kind) {
    case Expr::Kind::kName: {
      if (!Find(target.key)) {
        // Inside a class, assigning to an undeclared name that has a Property Let or Set calls the
        // property on the instance.
        if (const ClassMember* member = OwnMember(target.key); member && (member->let || member->set)) {
          std::vector<Variant> args{std::move(value)};
          frame_->self->Invoke(target.name, put, args);
          return;
        }
      }
      SlotPtr slot = FindOrDeclare(target);
      if (slot->constant) throw RuntimeError(err::kIllegalAssignment, Quoted(target.name));
      slot->value = std::move(value);
      return;
    }
    case Expr::Kind::kMember: {
      std::vector<Variant> args{std::move(value)};
      // obj.Member = v sends the value as the only argument of the put.
      ObjectOf(ObjectOfMember(target), NameOf(target.a.get()))->Invoke(target.name, put, args);
      return;
    }
    case Expr::Kind::kApply: {
      const Expr& inner = *target.a;
      std::vector<Variant> args = EvaluateArguments(target.args);
      if (inner.kind == Expr::Kind::kMember) {
        // obj.Member(i) = v sends the indexes first and the value last.
        args.push_back(std::move(value));
        ObjectOf(ObjectOfMember(inner), NameOf(inner.a.get()))->Invoke(inner.name, put, args);
        return;
      }
      Variant container;
      std::string name;
      if (inner.kind == Expr::Kind::kName) {
        name = inner.name;
        SlotPtr slot = Find(inner.key);
        if (!slot) throw RuntimeError(err::kTypeMismatch, Quoted(inner.name));
        // The copy shares the variable's array, so writing through At changes the variable itself.
        container = slot->value;
      } else {
        container = Evaluate(inner);
      }
      if (container.IsArray()) {
        std::vector<long> indexes;
        for (const Variant& a : args) indexes.push_back(ToLong(a));
        container.ArrayValue()->At(indexes) = std::move(value);
        return;
      }
      if (container.IsObject()) {
        args.push_back(std::move(value));
        // obj(i) = v goes to the object's default member, which is the empty name.
        ObjectOf(container, name)->Invoke("", put, args);
        return;
      }
      throw RuntimeError(err::kTypeMismatch, name.empty() ? std::string() : Quoted(name));
    }
    default:
      throw RuntimeError(err::kIllegalAssignment);
  }
}

// --- expressions -----------------------------------------------------------------------------

Variant Interpreter::Evaluate(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::kLiteral: return e.value;
    case Expr::Kind::kName: return EvaluateName(e);
    case Expr::Kind::kMember: {
      std::vector<Variant> none;
      return ObjectOf(ObjectOfMember(e), NameOf(e.a.get()))->Invoke(e.name, InvokeKind::kCall, none);
    }
    case Expr::Kind::kApply: return EvaluateApply(e);
    case Expr::Kind::kParen: return Evaluate(*e.a);
    case Expr::Kind::kUnary: return ApplyUnary(e.unaryOp, Evaluate(*e.a));
    case Expr::Kind::kBinary: {
      // The left operand is evaluated before the right one.
      Variant a = Evaluate(*e.a);
      return ApplyBinary(e.binaryOp, a, Evaluate(*e.b));
    }
    case Expr::Kind::kNew: return CreateNew(e);
    case Expr::Kind::kMissing: return {};
  }
  return {};
}

Variant Interpreter::EvaluateName(const Expr& e) {
  // The order is variable, Me, own method, procedure, builtin, constant; an unknown name is Empty
  // unless Option Explicit is on.
  if (SlotPtr slot = Find(e.key)) return slot->value;
  if (frame_->self) {
    if (e.key == "me") return Variant::Object(frame_->selfRef);
    if (const ClassMember* member = OwnMember(e.key); member && member->method) {
      std::vector<Variant> none;
      return CallMethod(frame_->self, *member->method, none);
    }
  }
  const auto procedure = procedures_.find(e.key);
  if (procedure != procedures_.end()) {
    static const std::vector<ExprPtr> kNoArguments;
    return CallProcedure(*procedure->second, kNoArguments);
  }
  if (FindBuiltin(e.key)) {
    static const std::vector<ExprPtr> kNoArguments;
    return CallBuiltin(e, kNoArguments);
  }
  if (auto constant = FindConstant(e.key)) return *constant;
  if (frame_->optionExplicit) throw RuntimeError(err::kVariableUndefined, Quoted(e.name));
  return {};
}

Variant Interpreter::EvaluateApply(const Expr& e) {
  const Expr& target = *e.a;
  if (target.kind == Expr::Kind::kName) {
    // Inside a function its name with arguments calls it again (without, it is the result).
    if (frame_->result && target.key == frame_->procedure->key) return CallProcedure(*frame_->procedure, e.args);
    // A variable followed by parentheses is indexed, not called.
    if (SlotPtr slot = Find(target.key)) return Index(slot->value, EvaluateArguments(e.args), target.name);
    if (const ClassMember* member = OwnMember(target.key); member && member->method) {
      return InvokeMember(frame_->selfRef, target.name, e.args);
    }
    const auto procedure = procedures_.find(target.key);
    if (procedure != procedures_.end()) return CallProcedure(*procedure->second, e.args);
    // Eval, Execute, ExecuteGlobal and GetRef are checked before the builtins; for any other name
    // the call gives nothing and the search goes on.
    if (auto result = CallCodeFunction(target, e.args)) return *result;
    if (FindBuiltin(target.key)) return CallBuiltin(target, e.args);
    throw RuntimeError(err::kTypeMismatch, Quoted(target.name));
  }
  if (target.kind == Expr::Kind::kMember) {
    const Variant object = ObjectOfMember(target);
    return InvokeMember(ObjectOf(object, NameOf(target.a.get())), target.name, e.args);
  }
  return Index(Evaluate(target), EvaluateArguments(e.args), "");
}

const ClassMember* Interpreter::OwnMember(const std::string& key) const {
  if (!frame_->self) return nullptr;
  const auto& members = frame_->self->Decl().members;
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

Variant Interpreter::InvokeMember(const ObjectPtr& object, const std::string& name,
                                  const std::vector<ExprPtr>& argExprs) {
  if (!object) throw RuntimeError(err::kObjectNotSet);
  std::vector<Variant> args = EvaluateArguments(argExprs);
  Variant result = object->Invoke(name, InvokeKind::kCall, args);
  {
    const auto& e = argExprs;
    // A member with in/out arguments writes its results back into the variables passed.
    for (std::size_t i = 0; i < e.size() && i < args.size(); ++i) {
      const Expr& arg = *e[i];
      if (arg.kind != Expr::Kind::kName) continue;
      SlotPtr slot = Find(arg.key);
      if (!slot && !frame_->optionExplicit && !procedures_.count(arg.key) && !FindBuiltin(arg.key) &&
          !FindConstant(arg.key)) {
        slot = FindOrDeclare(arg);
      }
      if (slot && !slot->constant) slot->value = std::move(args[i]);
    }
  }
  return result;
}

std::vector<Variant> Interpreter::EvaluateArguments(const std::vector<ExprPtr>& args) {
  std::vector<Variant> values;
  values.reserve(args.size());
  for (const ExprPtr& a : args) values.push_back(Evaluate(*a));
  return values;
}

Variant Interpreter::Index(const Variant& target, std::vector<Variant> args, const std::string& name) {
  if (target.IsArray()) {
    // With no arguments, the value itself is returned, so a() gives the whole array.
    if (args.empty()) return target;
    std::vector<long> indexes;
    for (const Variant& a : args) indexes.push_back(ToLong(a));
    return target.ArrayValue()->At(indexes);
  }
  if (target.IsObject()) {
    if (args.empty()) return target;
    return ObjectOf(target, name)->Invoke("", InvokeKind::kCall, args);
  }
  if (args.empty()) return target;
  throw RuntimeError(err::kTypeMismatch, name.empty() ? std::string() : Quoted(name));
}

Variant Interpreter::CallProcedure(const Procedure& procedure, const std::vector<ExprPtr>& args) {
  if (args.size() != procedure.params.size()) throw RuntimeError(err::kWrongArgumentCount, Quoted(procedure.name));
  Tick();
  Frame frame;
  frame.procedure = &procedure;
  frame.program = procedure.program;
  frame.optionExplicit = procedure.optionExplicit;
  // An array element or a property of a script object passed ByRef: the parameter starts with
  // its value, and its last value is stored back there when the procedure returns.
  struct WriteBack {
    SlotPtr slot;
    VariantArrayPtr array;
    std::vector<long> indexes;
    ObjectPtr object;
    std::string member;
  };
  std::vector<WriteBack> writeBacks;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Parameter& param = procedure.params[i];
    const Expr& arg = *args[i];
    // A ByRef argument that is a plain variable shares the caller's slot, so writes are seen at
    // once. An undeclared name that is not a builtin or a constant is declared first; a constant
    // falls through to a copy.
    if (param.byRef && arg.kind == Expr::Kind::kName && !procedures_.count(arg.key) &&
        (Find(arg.key) || (!FindBuiltin(arg.key) && !FindConstant(arg.key)))) {
      SlotPtr slot = FindOrDeclare(arg);
      if (!slot->constant) {
        frame.locals[param.key] = std::move(slot);
        continue;
      }
    }
    auto slot = std::make_shared<Slot>();
    if (param.byRef && arg.kind == Expr::Kind::kApply && arg.a->kind == Expr::Kind::kName) {
      const SlotPtr container = Find(arg.a->key);
      // An array element passed ByRef has its indexes evaluated once and is copied into the
      // parameter, then written back after the call.
      if (container && container->value.IsArray() && !arg.args.empty()) {
        WriteBack back{slot, container->value.ArrayValue(), {}, nullptr, {}};
        for (const Variant& index : EvaluateArguments(arg.args)) back.indexes.push_back(ToLong(index));
        slot->value = Copied(back.array->At(back.indexes));
        frame.locals[param.key] = slot;
        writeBacks.push_back(std::move(back));
        continue;
      }
    }
    if (param.byRef && arg.kind == Expr::Kind::kMember) {
      const Variant object = ObjectOfMember(arg);
      const auto* instance = object.IsObject() ? dynamic_cast<Instance*>(object.ObjectValue().get()) : nullptr;
      // Only a property that the script class instance reports as settable is written back.
      if (instance && instance->Settable(arg.key)) {
        slot->value = Copied(Evaluate(arg));
        frame.locals[param.key] = slot;
        writeBacks.push_back({slot, nullptr, {}, object.ObjectValue(), arg.name});
        continue;
      }
    }
    slot->value = Copied(Evaluate(arg));
    frame.locals[param.key] = std::move(slot);
  }
  if (procedure.isFunction) frame.result = std::make_shared<Slot>();
  {
    FrameScope scope(*this, frame);
    RunBlock(procedure.body);
  }
  // Write-backs run after the FrameScope has ended, in the caller's frame, and only when the body
  // returns normally; a throw skips them.
  for (WriteBack& back : writeBacks) {
    if (back.array) {
      back.array->At(back.indexes) = back.slot->value;
    } else {
      std::vector<Variant> value{back.slot->value};
      // An object value is stored back with a put by reference, and any other value with a plain
      // put.
      back.object->Invoke(back.member, value[0].IsObject() ? InvokeKind::kPutRef : InvokeKind::kPut, value);
    }
  }
  return frame.result ? frame.result->value : Variant();
}

// What GetRef gives: a procedure called through the object's default member.
class Interpreter::ProcedureRef : public Object {
 public:
  ProcedureRef(Interpreter& interpreter, const Procedure& procedure)
      : interpreter_(interpreter), alive_(interpreter.alive_), procedure_(procedure) {}
  std::string ClassName() const override { return "Object"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    // Only calls to the default member are answered. alive_ is shared with the interpreter and
    // turns false in its destructor, so a reference kept past that point fails instead of calling
    // into a destroyed interpreter.
    if (!name.empty() || kind != InvokeKind::kCall || !*alive_) throw RuntimeError(err::kNoSuchMember, name);
    return interpreter_.CallMethod(nullptr, procedure_, args);
  }

 private:
  Interpreter& interpreter_;
  std::shared_ptr<bool> alive_;
  const Procedure& procedure_;
};

std::optional<Variant> Interpreter::CallCodeFunction(const Expr& name, const std::vector<ExprPtr>& args) {
  const std::string& key = name.key;
  if (key != "eval" && key != "execute" && key != "executeglobal" && key != "getref") return std::nullopt;
  if (args.size() != 1) throw RuntimeError(err::kWrongArgumentCount, Quoted(name.name));
  const std::string text = ToText(Evaluate(*args[0]));
  if (key == "getref") {
    // GetRef looks up the procedure name case-insensitively.
    const auto procedure = procedures_.find(AsciiLowerCase(text));
    if (procedure == procedures_.end()) throw RuntimeError(err::kInvalidProcedureCall);
    return Variant::Object(std::make_shared<ProcedureRef>(*this, *procedure->second));
  }
  // Code compiled here fails as a run-time error the caller can handle.
  try {
    if (key == "eval") {
      expressions_.push_back(ParseExpressionText(text));
      return Evaluate(*expressions_.back());
    }
    programs_.push_back(ParseProgram(text));
  } catch (const CompileError& e) {
    // A compile error becomes a run-time Error, which On Error Resume Next can catch.
    throw Error(e.Number(), e.what());
  }
  const Program& p = *programs_.back();
  // New procedures and classes are registered before the statements run, so those statements can
  // use them.
  for (const auto& procedure : p.procedures) procedures_[procedure->key] = procedure.get();
  for (const auto& decl : p.classes) classes_[decl->key] = decl.get();
  if (key == "executeglobal" && frame_ != &global_) {
    // The statements run in the global scope, whatever procedure asked for them.
    Frame* saved = frame_;
    // Execute runs in the caller's frame, while ExecuteGlobal switches to the global frame; the
    // Restore destructor switches back even if the statements throw.
    frame_ = &global_;
    struct Restore {
      Frame*& frame;
      Frame* saved;
      ~Restore() { frame = saved; }
    } restore{frame_, saved};
    RunBlock(p.statements);
  } else {
    RunBlock(p.statements);
  }
  // Execute and ExecuteGlobal return Empty.
  return Variant();
}

Variant Interpreter::CallBuiltin(const Expr& name, const std::vector<ExprPtr>& args) {
  const Builtin* builtin = FindBuiltin(name.key);
  // The argument count is checked before any argument is evaluated.
  if (args.size() < builtin->minArgs || args.size() > builtin->maxArgs) {
    throw RuntimeError(err::kWrongArgumentCount, Quoted(name.name));
  }
  std::vector<Variant> values = EvaluateArguments(args);
  std::vector<bool> omitted(args.size(), false);
  // Marks the arguments left blank, as in f(a, , c), and keeps them marked for the builtin's call.
  for (std::size_t i = 0; i < args.size(); ++i) omitted[i] = args[i]->kind == Expr::Kind::kMissing;
  OmittedArguments scope(omitted);
  return builtin->function(values);
}

Variant Interpreter::CallMethod(Instance* self, const Procedure& procedure, std::vector<Variant>& args) {
  if (args.size() != procedure.params.size()) throw RuntimeError(err::kWrongArgumentCount, Quoted(procedure.name));
  Tick();
  Frame frame;
  frame.procedure = &procedure;
  frame.program = procedure.program;
  frame.optionExplicit = procedure.optionExplicit;
  frame.self = self;
  // A strong reference keeps the instance alive for the whole call. It stays null when the
  // instance is not owned by a shared_ptr.
  if (self) frame.selfRef = self->weak_from_this().lock();
  std::vector<SlotPtr> params;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto slot = std::make_shared<Slot>();
    // Arguments are copied into fresh slots, and ByRef parameters are copied back into args
    // afterwards, so the caller's vector sees their last values.
    slot->value = Copied(args[i]);
    frame.locals[procedure.params[i].key] = slot;
    params.push_back(std::move(slot));
  }
  if (procedure.isFunction) frame.result = std::make_shared<Slot>();
  {
    FrameScope scope(*this, frame);
    RunBlock(procedure.body);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (procedure.params[i].byRef) args[i] = params[i]->value;
  }
  return frame.result ? frame.result->value : Variant();
}

void Interpreter::Terminate(Instance& self) {
  // Runs in the middle of whatever dropped the last reference: leave no trace of it there.
  const ErrorLocation savedLocation = location_;
  const bool savedResumeNext = frame_->resumeNext;
  // After a timeout no terminate code runs, because every Tick would throw at once.
  if (timedOut_) return;
  std::vector<Variant> none;
  try {
    CallMethod(&self, *self.Decl().terminate, none);
  } catch (...) {
    // Errors end Class_Terminate silently; a timeout is kept in timedOut_ for the next step.
  }
  // Restoring the location and Resume Next leaves the interrupted statement's error handling as it
  // was.
  location_ = savedLocation;
  frame_->resumeNext = savedResumeNext;
}

Variant Interpreter::CreateNew(const Expr& e) {
  // regexp is checked before script classes, so a script class with that name is never reached by
  // New.
  if (e.key == "regexp") return Variant::Object(NewRegExp());
  const auto decl = classes_.find(e.key);
  if (decl != classes_.end()) {
    auto instance = std::make_shared<Instance>(*this, *decl->second);
    for (const ClassField& field : decl->second->fields) {
      auto slot = std::make_shared<Slot>();
      // Array fields get their dimensions now, with the bounds evaluated in the frame that calls
      // New.
      if (field.item.isArray) {
        std::vector<long> upper;
        for (const ExprPtr& bound : field.item.bounds) upper.push_back(ToLong(Evaluate(*bound)));
        slot->value = Variant::Array(field.item.bounds.empty()
                                         ? std::make_shared<VariantArray>(std::vector<VariantArray::Bound>{})
                                         : NewArray(upper));
      }
      instance->fields[field.item.key] = std::move(slot);
    }
    // Expired entries are pruned when the list reaches the threshold, and the threshold becomes
    // twice the survivors, at least 64: 100 survivors set the next prune at 200.
    if (instances_.size() >= instancesPruneAt_) {
      std::erase_if(instances_, [](const std::weak_ptr<Instance>& w) { return w.expired(); });
      instancesPruneAt_ = std::max<std::size_t>(64, instances_.size() * 2);
    }
    // The instance is registered before Class_Initialize runs, so the destructor can empty its
    // fields even if initialization throws.
    instances_.push_back(instance);
    if (decl->second->initialize) {
      std::vector<Variant> none;
      CallMethod(instance.get(), *decl->second->initialize, none);
    }
    return Variant::Object(std::move(instance));
  }
  // Error 506, with the unknown class name quoted.
  throw Error(kClassNotDefined, "Class not defined: " + Quoted(e.name));
}

}  // namespace nimbra::script
