#pragma once
// The syntax tree of script code, as the parser builds it and the interpreter walks it. Names
// keep their written form (for messages) and a lower-case key (names ignore case).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "values/variant.h"

namespace nimbra::script {

enum class BinaryOp {
  kAdd, kSubtract, kMultiply, kDivide, kIntDivide, kMod, kPower, kConcat,
  kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual, kIs,
  kAnd, kOr, kXor, kEqv, kImp,
};
enum class UnaryOp { kNegate, kPlus, kNot };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind {
    kLiteral,  // value
    kName,     // name, key
    kMember,   // object.name (object is null for ".name" inside With: the With's object)
    kApply,    // target(args): a call, an array index or a default member
    kParen,    // (inner): passes a variable by value
    kUnary,    // unaryOp a
    kBinary,   // a binaryOp b
    kNew,      // New name
    kMissing,  // an omitted argument: f(1, , 3)
  };
  Kind kind = Kind::kLiteral;
  Variant value;
  std::string name;
  std::string key;
  UnaryOp unaryOp = UnaryOp::kNegate;
  BinaryOp binaryOp = BinaryOp::kAdd;
  ExprPtr a;  // the operand, the object of a member, the target of an apply, the inner of a paren
  ExprPtr b;
  std::vector<ExprPtr> args;
  long line = 0;
  long column = 0;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct DimItem {
  std::string name;
  std::string key;
  bool isArray = false;          // Dim a() or Dim a(3)
  std::vector<ExprPtr> bounds;   // upper bounds; empty for a dynamic array
  ExprPtr value;                 // Const only
};

struct CaseItem {
  enum class Kind { kValue, kRange, kIs } kind = Kind::kValue;
  BinaryOp comparison = BinaryOp::kEqual;  // for kIs
  ExprPtr a;
  ExprPtr b;  // upper end of a range
};

struct CaseClause {
  std::vector<CaseItem> items;  // empty for Case Else
  Block body;
};

struct IfBranch {
  ExprPtr condition;
  Block body;
};

struct Stmt {
  enum class Kind {
    kAssign,     // target = value (isSet for Set)
    kCall,       // call: the expression to evaluate (a Sub call, a method call)
    kDim,        // items
    kReDim,      // items, preserve
    kConst,      // items (with value)
    kErase,      // items
    kIf,         // branches, elseBody
    kSelect,     // value, cases
    kFor,        // name/key, a (from), b (to), c (step, may be null), body
    kForEach,    // name/key, a (collection), body
    kDo,         // a (condition, may be null), conditionAtStart, isUntil, body
    kWhile,      // a (condition), body
    kExit,       // exitWhat
    kOnError,    // resumeNext
    kWith,       // a (the object), body
  };
  enum class ExitWhat { kFor, kDo, kFunction, kSub, kProperty };

  Kind kind = Kind::kCall;
  long line = 0;
  long column = 0;
  ExprPtr target;
  ExprPtr a, b, c;
  bool isSet = false;
  bool preserve = false;
  bool conditionAtStart = false;
  bool isUntil = false;
  bool resumeNext = false;
  ExitWhat exitWhat = ExitWhat::kFor;
  std::string name;
  std::string key;
  std::vector<DimItem> items;
  std::vector<IfBranch> branches;
  std::vector<CaseClause> cases;
  Block body;
  Block elseBody;
};

struct Parameter {
  std::string name;
  std::string key;
  bool byRef = true;
};

struct ClassDecl;

struct Procedure {
  // A Property Get gives a value like a Function; Let and Set receive one as their last parameter.
  enum class Kind { kFunction, kSub, kPropertyGet, kPropertyLet, kPropertySet };
  std::string name;
  std::string key;
  Kind kind = Kind::kSub;
  bool isFunction = false;  // gives a value: a Function or a Property Get
  bool isPublic = true;
  bool isDefault = false;
  std::vector<Parameter> params;
  Block body;
  bool optionExplicit = false;
  const struct Program* program = nullptr;
  const ClassDecl* owner = nullptr;  // the class of a method or property
};

// The procedures a class offers under one name.
struct ClassMember {
  const Procedure* method = nullptr;  // a Function, Sub or Property Get
  const Procedure* let = nullptr;
  const Procedure* set = nullptr;
};

struct ClassField {
  DimItem item;
  bool isPublic = true;
};

struct ClassDecl {
  std::string name;
  std::string key;
  std::vector<ClassField> fields;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::unordered_map<std::string, ClassMember> members;  // by lower-case name
  const Procedure* defaultMember = nullptr;
  const Procedure* initialize = nullptr;  // Class_Initialize
  const Procedure* terminate = nullptr;   // Class_Terminate
};

// One piece of code given to the engine: its procedures, its top-level statements and its lines.
struct Program {
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::unique_ptr<ClassDecl>> classes;
  Block statements;
  bool optionExplicit = false;
  std::vector<std::string> lines;
};

}  // namespace nimbra::script
