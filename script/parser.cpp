/*
 * Turns script source into a Program tree by recursive descent over a token list that the
 * constructor builds once. A single cursor `i_` walks the tokens. Statement methods dispatch on
 * the leading keyword. Expression methods form a ladder from Imp down to Primary, where each level
 * calls the next tighter one, so precedence follows call order. Procedures and classes are not
 * returned as statements; they are appended to the Program, or to the class being read, as they
 * are parsed. Counters for nesting depth, enclosing For/Do/With blocks and one-line If, plus the
 * current procedure, class and set of declared names, are shared state that each construct sets on
 * entry and restores on exit; any error throws CompileError at the current token and abandons the
 * parse.
 */
#include "script/parser.h"

#include <initializer_list>
#include <unordered_set>

#include "script/compile_error.h"
#include "script/lexer.h"

namespace nimbra::script {
namespace {

// Nesting of blocks and expressions the parser follows before it gives up; deeper code is
// surely generated, and refusing it keeps the parser's own recursion bounded.
constexpr int kMaxNesting = 200;

// Keywords are matched against a token's `key`. A word in this set can never be a variable,
// procedure or parameter name, and Primary accepts only true, false, empty, null, nothing and new
// from it as values. Words such as step, property, default, error and explicit are recognised by
// AtKeyword in context but are absent here, so they stay usable as names.
const std::unordered_set<std::string>& ReservedWords() {
  static const std::unordered_set<std::string> words = {
      "and",   "byref", "byval",  "call",    "case",   "class", "const",   "dim",   "do",
      "each",  "else",  "elseif", "empty",   "end",    "eqv",   "erase",   "exit",  "false",
      "for",   "function", "goto", "if",     "imp",    "in",    "is",      "let",   "loop",
      "mod",   "new",   "next",   "not",     "nothing", "null", "on",      "option", "or",
      "preserve", "private", "public", "redim", "resume", "select", "set", "sub", "then",
      "to",    "true",  "until",  "wend",    "while",  "with",  "xor"};
  return words;
}

// One Parser reads one source text; ParseProgram and ParseExpressionText each build a fresh one,
// so no state carries over between parses.
class Parser {
 public:
  // All tokens are produced up front, so lookahead and the rewind in AssignmentOrCall can index
  // into tokens_ freely.
  explicit Parser(std::string_view source) : tokens_(Tokenize(source)) {}

  // Reads top-level statements until the end token, and requires a statement end after each one;
  // declarations return null and add nothing to `statements`.
  std::unique_ptr<Program> Whole(std::string_view source) {
    auto program = std::make_unique<Program>();
    program_ = program.get();
    program->lines = SourceLines(source);
    scopeNames_.clear();
    for (;;) {
      SkipSeparators();
      if (At(TokenKind::kEnd)) break;
      StmtPtr stmt = Statement(true);
      if (stmt) program->statements.push_back(std::move(stmt));
      ExpectStatementEnd();
    }
    // Option Explicit may appear anywhere at top level, so its flag is copied into every procedure
    // only after the whole source has been read; each procedure also gets a pointer back to the
    // program that owns it.
    for (auto& procedure : program->procedures) {
      procedure->optionExplicit = program->optionExplicit;
      procedure->program = program.get();
    }
    for (auto& decl : program->classes) {
      for (auto& procedure : decl->procedures) {
        procedure->optionExplicit = program->optionExplicit;
        procedure->program = program.get();
      }
    }
    return program;
  }

  // Reads exactly one expression with only line ends around it: an empty text fails with
  // kExpectedExpression, and a colon or a second expression fails with kExpectedEndOfStatement.
  ExprPtr StandaloneExpression() {
    while (At(TokenKind::kLineEnd)) ++i_;
    if (At(TokenKind::kEnd)) Fail(compile::kExpectedExpression);
    ExprPtr e = Expression();
    while (At(TokenKind::kLineEnd)) ++i_;
    if (!At(TokenKind::kEnd)) Fail(compile::kExpectedEndOfStatement);
    return e;
  }

 private:
  // --- tokens -----------------------------------------------------------------------------
  const Token& Peek(std::size_t ahead = 0) const {
    // Past the end, Peek repeats the last token, so lookahead of any distance stays in range.
    const std::size_t k = i_ + ahead;
    return k < tokens_.size() ? tokens_[k] : tokens_.back();
  }
  bool At(TokenKind kind) const { return Peek().kind == kind; }
  bool AtKeyword(std::string_view key) const { return At(TokenKind::kName) && Peek().key == key; }
  bool AtOperator(std::string_view op) const { return At(TokenKind::kOperator) && Peek().text == op; }
  // "Else" ends a statement only while a one-line If is being read, so "If c Then x Else y" splits
  // at Else, while an Else line in a multi-line If is handled by BlockUntil instead.
  bool AtStatementEnd() const {
    return At(TokenKind::kLineEnd) || At(TokenKind::kColon) || At(TokenKind::kEnd) ||
           (singleLine_ > 0 && AtKeyword("else"));
  }
  // Returns the current token and advances, but never moves past the last token, so repeated calls
  // at the end keep returning it.
  const Token& Next() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }

  // Every compile error reports the position of the token at the cursor, not the position of the
  // construct that began there.
  [[noreturn]] void Fail(long number) const { throw CompileError(number, Peek().line, Peek().column); }

  void ExpectKeyword(std::string_view key, long number) {
    if (!AtKeyword(key)) Fail(number);
    ++i_;
  }
  void ExpectOperator(std::string_view op, long number) {
    if (!AtOperator(op)) Fail(number);
    ++i_;
  }
  // Only checks and consumes nothing: the separator is left for SkipSeparators or the enclosing
  // loop, and an "Else" stays for If.
  void ExpectStatementEnd() {
    if (!AtStatementEnd()) Fail(compile::kExpectedEndOfStatement);
  }
  void SkipSeparators() {
    while (At(TokenKind::kLineEnd) || At(TokenKind::kColon)) ++i_;
  }

  // An identifier that names a variable, constant, procedure or parameter.
  const Token& Identifier() {
    // Any reserved word fails here with kExpectedIdentifier, even one that is valid elsewhere,
    // such as "next".
    if (!At(TokenKind::kName) || ReservedWords().count(Peek().key)) Fail(compile::kExpectedIdentifier);
    return Next();
  }

  // Scoped guard that counts open blocks and sub-expressions in depth_; the 201st level fails with
  // kOutOfStackSpace, and the destructor undoes the count when the guarded call returns.
  struct Nesting {
    explicit Nesting(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.Fail(compile::kOutOfStackSpace);
    }
    ~Nesting() { --p_.depth_; }
    Parser& p_;
  };

  // Inside a block that spans lines, "Else" ends no statement, even when the block stands in a
  // one-line If; the outer rule comes back when the block ends.
  struct MultiLineBlock {
    // singleLine_ is a count, so restoring its exact saved value keeps an enclosing one-line If in
    // force once the block ends.
    explicit MultiLineBlock(Parser& p) : p_(p), saved_(p.singleLine_) { p_.singleLine_ = 0; }
    ~MultiLineBlock() { p_.singleLine_ = saved_; }
    Parser& p_;
    const int saved_;
  };

  // --- statements -------------------------------------------------------------------------
  StmtPtr NewStmt(Stmt::Kind kind, const Token& at) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    // Each statement carries the position of the token given as `at`, usually its first keyword.
    s->line = at.line;
    s->column = at.column;
    return s;
  }

  // Statements up to one of `terminators`; the end of another kind of block on the way means
  // this block's end is missing (`missing` is that error).
  Block BlockUntil(std::initializer_list<std::string_view> terminators, long missing) {
    Nesting nesting(*this);
    Block block;
    for (;;) {
      SkipSeparators();
      // At end of input the block is returned as it is, and the caller's ExpectKeyword then
      // reports the missing end.
      if (At(TokenKind::kEnd)) return block;
      if (At(TokenKind::kName)) {
        for (std::string_view t : terminators) {
          if (Peek().key == t) return block;
        }
        // For example, inside a For body a line starting with "Loop", "Wend" or "End If" fails
        // with kExpectedNext instead of being read as a statement.
        static const std::unordered_set<std::string> kBlockEnds = {"next", "loop", "wend", "end",
                                                                   "else", "elseif", "case"};
        if (kBlockEnds.count(Peek().key)) Fail(missing);
      }
      // Statement(false): nothing inside a block may declare a class or a procedure.
      StmtPtr stmt = Statement(false);
      if (stmt) block.push_back(std::move(stmt));
      ExpectStatementEnd();
    }
  }

  // The body of a loop or With block: BlockUntil under the multi-line rule.
  Block MultiLineBlockUntil(std::initializer_list<std::string_view> terminators, long missing) {
    MultiLineBlock multiLine(*this);
    return BlockUntil(terminators, missing);
  }

  // Null for statements that leave nothing to run (procedure declarations, Option Explicit).
  StmtPtr Statement(bool topLevel) {
    const Token& t = Peek();
    if (t.kind != TokenKind::kName) {
      // A statement may start with ".name" only inside a With block.
      if (t.kind == TokenKind::kOperator && t.text == ".") {
        if (withDepth_ == 0) Fail(compile::kSyntaxError);  // ".name" outside With
        return AssignmentOrCall();
      }
      Fail(compile::kExpectedStatement);
    }
    // `t` refers into tokens_, which never changes after construction, so it stays valid after the
    // cursor moves; DimList(t) uses it for the position.
    const std::string& k = t.key;
    if (k == "class") {
      // Class and procedure declarations are accepted only as top-level statements outside any
      // procedure; anywhere else they fail with kSyntaxError.
      if (!topLevel || procedure_) Fail(compile::kSyntaxError);
      return ClassDeclaration();
    }
    // At top level, Public or Private only introduces a procedure, a Const or a variable list.
    // ProcedureDeclaration is called with its defaults and DimList records no visibility, so here
    // the two words make no difference to what is recorded.
    if (k == "public" || k == "private") {
      if (!topLevel || procedure_) Fail(compile::kSyntaxError);
      ++i_;
      if (AtKeyword("function") || AtKeyword("sub")) return ProcedureDeclaration();
      if (AtKeyword("const")) return Const();
      return DimList(t);
    }
    if (k == "function" || k == "sub") {
      if (!topLevel || procedure_) Fail(compile::kSyntaxError);
      return ProcedureDeclaration();
    }
    if (k == "dim") {
      ++i_;
      return DimList(t);
    }
    if (k == "redim") return ReDim();
    if (k == "const") return Const();
    if (k == "erase") return Erase();
    if (k == "set") return Assignment(true);
    if (k == "let") return Assignment(false);
    if (k == "call") return CallStatement();
    if (k == "if") return If();
    if (k == "select") return Select();
    if (k == "for") return For();
    if (k == "do") return Do();
    if (k == "while") return While();
    if (k == "exit") return Exit();
    if (k == "on") return OnError();
    if (k == "with") return With();
    // Option Explicit sets one flag for the whole program, wherever it appears, and yields no
    // statement.
    if (k == "option") {
      ++i_;
      if (!AtKeyword("explicit")) Fail(compile::kSyntaxError);
      ++i_;
      program_->optionExplicit = true;
      return nullptr;
    }
    // A stray "Next" gets its own error; any other reserved word cannot start a statement.
    if (k == "next") Fail(compile::kUnexpectedNext);
    if (ReservedWords().count(k)) Fail(compile::kExpectedStatement);
    return AssignmentOrCall();
  }

  // Names are recorded by key in the current scope set (top level, a class body or a procedure). A
  // second Dim, Const or parameter with the same key fails with kNameRedefined at that name; ReDim
  // and Erase declare nothing.
  void Declare(const Token& name) {
    if (!scopeNames_.insert(name.key).second) {
      throw CompileError(compile::kNameRedefined, name.line, name.column);
    }
  }

  // "Dim a, b(3), c(2, 4), d()" gives four items: b and c are arrays with one and two bound
  // expressions, and d is an array with no bounds. `at` supplies the position, so a Public or
  // Private list points at that word.
  StmtPtr DimList(const Token& at) {
    auto s = NewStmt(Stmt::Kind::kDim, at);
    do {
      const Token& name = Identifier();
      Declare(name);
      DimItem item;
      item.name = name.text;
      item.key = name.key;
      if (AtOperator("(")) {
        ++i_;
        item.isArray = true;
        if (!AtOperator(")")) {
          do {
            item.bounds.push_back(Expression());
          } while (AtOperator(",") && (++i_, true));
        }
        ExpectOperator(")", compile::kExpectedCloseParen);
      }
      s->items.push_back(std::move(item));
    } while (AtOperator(",") && (++i_, true));
    return s;
  }

  // Unlike Dim, ReDim declares no names, requires parentheses with at least one bound, and applies
  // Preserve to every item in the list.
  StmtPtr ReDim() {
    auto s = NewStmt(Stmt::Kind::kReDim, Next());
    if (AtKeyword("preserve")) {
      ++i_;
      s->preserve = true;
    }
    do {
      const Token& name = Identifier();
      DimItem item;
      item.name = name.text;
      item.key = name.key;
      item.isArray = true;
      ExpectOperator("(", compile::kExpectedOpenParen);
      do {
        item.bounds.push_back(Expression());
      } while (AtOperator(",") && (++i_, true));
      ExpectOperator(")", compile::kExpectedCloseParen);
      s->items.push_back(std::move(item));
    } while (AtOperator(",") && (++i_, true));
    return s;
  }

  // Each item is "name = expression"; the value is kept as an expression tree and is not evaluated
  // here.
  StmtPtr Const() {
    auto s = NewStmt(Stmt::Kind::kConst, Next());
    do {
      const Token& name = Identifier();
      Declare(name);
      DimItem item;
      item.name = name.text;
      item.key = name.key;
      ExpectOperator("=", compile::kExpectedEquals);
      item.value = Expression();
      s->items.push_back(std::move(item));
    } while (AtOperator(",") && (++i_, true));
    return s;
  }

  // Takes bare names only: no parentheses, and no declaration.
  StmtPtr Erase() {
    auto s = NewStmt(Stmt::Kind::kErase, Next());
    do {
      const Token& name = Identifier();
      DimItem item;
      item.name = name.text;
      item.key = name.key;
      s->items.push_back(std::move(item));
    } while (AtOperator(",") && (++i_, true));
    return s;
  }

  // Parses a chain of names, members and argument lists starting with a name. `stopAt` is a
  // token index where an argument list is not taken (it then belongs to a call without
  // parentheses). `lastNameEnd` receives the index after the chain's last name.
  ExprPtr Chain(std::size_t stopAt, std::size_t& lastNameEnd) {
    ExprPtr e;
    // Inside With, a chain may begin with ".name", a member of the With object.
    if (AtOperator(".") && withDepth_ > 0) {
      e = WithMember();
    } else {
      e = NameExpr(Identifier());
    }
    lastNameEnd = i_;
    for (;;) {
      // A "." counts as member access only when no space precedes it, so inside With "Foo .Bar" is
      // Foo called with the argument .Bar, not Foo.Bar.
      if (AtOperator(".") && !Peek().spaceBefore) {
        ++i_;
        if (!At(TokenKind::kName)) Fail(compile::kExpectedIdentifier);
        const Token& member = Next();
        auto m = NewExpr(Expr::Kind::kMember, member);
        m->name = member.text;
        m->key = member.key;
        m->a = std::move(e);
        e = std::move(m);
        lastNameEnd = i_;
      } else if (AtOperator("(") && i_ != stopAt) {
        e = Arguments(std::move(e));
      } else {
        return e;
      }
    }
  }

  StmtPtr AssignmentOrCall() {
    const Token& at = Peek();
    const std::size_t start = i_;
    std::size_t lastNameEnd = 0;
    // The first pass reads the whole chain and takes every argument list; size_t(-1) is an index
    // that is never reached, so no "(" is skipped.
    ExprPtr target = Chain(static_cast<std::size_t>(-1), lastNameEnd);
    if (AtOperator("=")) {
      ++i_;
      auto s = NewStmt(Stmt::Kind::kAssign, at);
      s->target = std::move(target);
      s->a = Expression();
      return s;
    }
    auto s = NewStmt(Stmt::Kind::kCall, at);
    // The chain fills the statement, so this is a call whose arguments, if any, were written in
    // parentheses.
    if (AtStatementEnd()) {
      // "Name(a, b)" as a statement would be a Sub called with parentheses: refused, as the
      // language does (Call Name(a, b) or Name a, b is meant).
      if (target->kind == Expr::Kind::kApply && target->args.size() > 1 &&
          (target->a->kind == Expr::Kind::kName || target->a->kind == Expr::Kind::kMember)) {
        throw CompileError(compile::kParenthesesAroundSubArguments, at.line, at.column);
      }
      // "Name(x)" as a statement passes x by value: the parentheses make it an expression.
      if (target->kind == Expr::Kind::kApply && target->args.size() == 1 &&
          target->args[0]->kind == Expr::Kind::kName) {
        // The new kParen node takes the argument's own position, so "Foo(x)" becomes Foo applied
        // to (x); "Foo(x + 1)" is already an expression and is left alone.
        auto paren = NewExpr(Expr::Kind::kParen, at);
        paren->line = target->args[0]->line;
        paren->column = target->args[0]->column;
        paren->a = std::move(target->args[0]);
        target->args[0] = std::move(paren);
      }
      s->target = std::move(target);
      return s;
    }
    // A call without parentheses: "Name arg1, arg2".
    i_ = start;
    ExprPtr callee = Chain(lastNameEnd, lastNameEnd);
    if (callee->kind == Expr::Kind::kApply && i_ != lastNameEnd) Fail(compile::kExpectedEndOfStatement);
    auto apply = NewExpr(Expr::Kind::kApply, at);
    apply->a = std::move(callee);
    do {
      // An argument that is left out, as in "Foo , 2" or "Foo 1, , 3", becomes a kMissing node at
      // the current token.
      apply->args.push_back(AtOperator(",") || AtStatementEnd() ? Missing() : Expression());
    } while (AtOperator(",") && (++i_, true));
    s->target = std::move(apply);
    return s;
  }

  // "Set" or "Let", then a target, a required "=" and a value; isSet records which of the two
  // keywords was used.
  StmtPtr Assignment(bool isSet) {
    const Token& at = Next();
    std::size_t lastNameEnd = 0;
    auto s = NewStmt(Stmt::Kind::kAssign, at);
    s->isSet = isSet;
    s->target = Chain(static_cast<std::size_t>(-1), lastNameEnd);
    ExpectOperator("=", compile::kExpectedEquals);
    s->a = Expression();
    return s;
  }

  // After Call, the chain with its parentheses is the whole call; the parenthesis rules of
  // AssignmentOrCall do not apply, so "Call Foo(a, b)" is accepted.
  StmtPtr CallStatement() {
    const Token& at = Next();
    std::size_t lastNameEnd = 0;
    auto s = NewStmt(Stmt::Kind::kCall, at);
    s->target = Chain(static_cast<std::size_t>(-1), lastNameEnd);
    return s;
  }

  StmtPtr If() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kIf, at);
    IfBranch first;
    first.condition = Expression();
    ExpectKeyword("then", compile::kExpectedThen);
    // Anything other than a line end after Then selects the one-line form.
    if (!At(TokenKind::kLineEnd) && !At(TokenKind::kEnd)) {
      // One line: "If c Then a : b Else d : e".
      ++singleLine_;
      first.body = SingleLineStatements();
      s->branches.push_back(std::move(first));
      if (AtKeyword("else")) {
        ++i_;
        s->elseBody = SingleLineStatements();
      }
      --singleLine_;
      // A second Else, as in "If a Then b Else c Else d", is left over here and fails with
      // kExpectedEndOfStatement.
      if (!At(TokenKind::kLineEnd) && !At(TokenKind::kEnd)) Fail(compile::kExpectedEndOfStatement);
      return s;
    }
    // The guard lives until If returns, so the whole multi-line If, with its ElseIf and Else
    // parts, is read with Else as a block keyword, even inside an enclosing one-line If.
    MultiLineBlock multiLine(*this);
    first.body = BlockUntil({"elseif", "else", "end"}, compile::kExpectedEnd);
    s->branches.push_back(std::move(first));
    while (AtKeyword("elseif")) {
      ++i_;
      IfBranch branch;
      branch.condition = Expression();
      ExpectKeyword("then", compile::kExpectedThen);
      branch.body = BlockUntil({"elseif", "else", "end"}, compile::kExpectedEnd);
      s->branches.push_back(std::move(branch));
    }
    if (AtKeyword("else")) {
      ++i_;
      s->elseBody = BlockUntil({"end"}, compile::kExpectedEnd);
    }
    ExpectKeyword("end", compile::kExpectedEnd);
    ExpectKeyword("if", compile::kExpectedIf);
    return s;
  }

  // Reads statements separated by colons until a line end, end of input or Else; the colons
  // themselves are skipped.
  Block SingleLineStatements() {
    Block block;
    for (;;) {
      if (At(TokenKind::kLineEnd) || At(TokenKind::kEnd) || AtKeyword("else")) return block;
      if (At(TokenKind::kColon)) {
        ++i_;
        continue;
      }
      // Block-forming statements and Dim are refused on one line; an If may still nest there.
      if (AtKeyword("for") || AtKeyword("do") || AtKeyword("while") || AtKeyword("select") ||
          AtKeyword("function") || AtKeyword("sub") || AtKeyword("dim")) {
        Fail(compile::kSyntaxError);
      }
      StmtPtr stmt = Statement(false);
      if (stmt) block.push_back(std::move(stmt));
      ExpectStatementEnd();
    }
  }

  StmtPtr Select() {
    const Token& at = Next();
    // "Select" must be followed directly by "Case".
    ExpectKeyword("case", compile::kExpectedCase);
    auto s = NewStmt(Stmt::Kind::kSelect, at);
    s->a = Expression();
    ExpectStatementEnd();
    // Only separators may come between the Select line and the first Case; anything else reaches
    // the End check below and fails with kExpectedCase.
    SkipSeparators();
    bool sawElse = false;
    while (AtKeyword("case")) {
      // Case Else must be the last clause; a Case after it fails with kExpectedEnd.
      if (sawElse) Fail(compile::kExpectedEnd);
      ++i_;
      CaseClause clause;
      if (AtKeyword("else")) {
        ++i_;
        sawElse = true;
        // The Case Else body also ends at "case", so a following Case comes back to this loop and
        // is refused there.
        s->elseBody = BlockUntil({"case", "end"}, compile::kExpectedEnd);
        continue;
      }
      do {
        CaseItem item;
        // "Case Is >= 10": the value is read at Concatenation level, so no further comparison is
        // taken into it.
        if (AtKeyword("is")) {
          ++i_;
          item.kind = CaseItem::Kind::kIs;
          item.comparison = ComparisonOperator();
          item.a = Concatenation();
        } else {
          // Any other item is a value or a range "low To high"; "Case 1 To 5, 7" gives one range
          // item and one plain item, which keeps CaseItem's default kind.
          item.a = Expression();
          if (AtKeyword("to")) {
            ++i_;
            item.kind = CaseItem::Kind::kRange;
            item.b = Expression();
          }
        }
        clause.items.push_back(std::move(item));
      } while (AtOperator(",") && (++i_, true));
      clause.body = BlockUntil({"case", "end"}, compile::kExpectedEnd);
      s->cases.push_back(std::move(clause));
    }
    ExpectKeyword("end", compile::kExpectedCase);
    ExpectKeyword("select", compile::kExpectedSelect);
    return s;
  }

  // Only the six comparison symbols are accepted; Fail is [[noreturn]], so nothing is returned
  // after the loop.
  BinaryOp ComparisonOperator() {
    static const std::pair<std::string_view, BinaryOp> kOps[] = {
        {"=", BinaryOp::kEqual},      {"<>", BinaryOp::kNotEqual},    {"<", BinaryOp::kLess},
        {">", BinaryOp::kGreater},    {"<=", BinaryOp::kLessEqual},   {">=", BinaryOp::kGreaterEqual}};
    for (const auto& [text, op] : kOps) {
      if (AtOperator(text)) {
        ++i_;
        return op;
      }
    }
    Fail(compile::kSyntaxError);
  }

  StmtPtr For() {
    const Token& at = Next();
    // forDepth_ counts the open For loops, so Exit For is accepted only inside one.
    ++forDepth_;
    StmtPtr s;
    // "For Each name In expr", or "For name = a To b" with an optional "Step c"; c stays unset
    // when Step is absent.
    if (AtKeyword("each")) {
      ++i_;
      s = NewStmt(Stmt::Kind::kForEach, at);
      const Token& name = Identifier();
      s->name = name.text;
      s->key = name.key;
      ExpectKeyword("in", compile::kExpectedIn);
      s->a = Expression();
    } else {
      s = NewStmt(Stmt::Kind::kFor, at);
      const Token& name = Identifier();
      s->name = name.text;
      s->key = name.key;
      ExpectOperator("=", compile::kExpectedEquals);
      s->a = Expression();
      ExpectKeyword("to", compile::kExpectedTo);
      s->b = Expression();
      if (AtKeyword("step")) {
        ++i_;
        s->c = Expression();
      }
    }
    ExpectStatementEnd();
    s->body = MultiLineBlockUntil({"next"}, compile::kExpectedNext);
    ExpectKeyword("next", compile::kExpectedNext);
    // The name after Next is checked only as an identifier, not against the loop variable; an
    // "Else" is left for the statement-end check.
    if (At(TokenKind::kName) && !AtKeyword("else")) Identifier();  // "Next i"
    --forDepth_;
    return s;
  }

  StmtPtr Do() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kDo, at);
    // doDepth_ counts the open Do loops for Exit Do.
    ++doDepth_;
    // The condition may come after Do or after Loop; with neither, `a` stays empty, and
    // conditionAtStart is set only in the first case.
    if (AtKeyword("while") || AtKeyword("until")) {
      s->isUntil = AtKeyword("until");
      ++i_;
      s->conditionAtStart = true;
      s->a = Expression();
    }
    ExpectStatementEnd();
    s->body = MultiLineBlockUntil({"loop"}, compile::kExpectedLoop);
    ExpectKeyword("loop", compile::kExpectedLoop);
    if (AtKeyword("while") || AtKeyword("until")) {
      // Both at once, as in "Do While a ... Loop Until b", fails at Until with
      // kExpectedEndOfStatement.
      if (s->a) Fail(compile::kExpectedEndOfStatement);
      s->isUntil = AtKeyword("until");
      ++i_;
      s->a = Expression();
    }
    --doDepth_;
    return s;
  }

  StmtPtr While() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kWhile, at);
    s->a = Expression();
    ExpectStatementEnd();
    s->body = MultiLineBlockUntil({"wend"}, compile::kExpectedWend);
    ExpectKeyword("wend", compile::kExpectedWend);
    return s;
  }

  StmtPtr Exit() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kExit, at);
    // Exit For and Exit Do are checked against the loop counters. Exit Function, Sub and Property
    // are checked against the kind of the current procedure, and Exit Property needs one of the
    // three Property kinds. Anything else, such as Exit For outside a loop, fails with
    // kInvalidExit.
    if (AtKeyword("for") && forDepth_ > 0) {
      s->exitWhat = Stmt::ExitWhat::kFor;
    } else if (AtKeyword("do") && doDepth_ > 0) {
      s->exitWhat = Stmt::ExitWhat::kDo;
    } else if (AtKeyword("function") && procedure_ && procedure_->kind == Procedure::Kind::kFunction) {
      s->exitWhat = Stmt::ExitWhat::kFunction;
    } else if (AtKeyword("sub") && procedure_ && procedure_->kind == Procedure::Kind::kSub) {
      s->exitWhat = Stmt::ExitWhat::kSub;
    } else if (AtKeyword("property") && procedure_ && procedure_->kind != Procedure::Kind::kSub &&
               procedure_->kind != Procedure::Kind::kFunction) {
      s->exitWhat = Stmt::ExitWhat::kProperty;
    } else {
      Fail(compile::kInvalidExit);
    }
    // Consumes the word after Exit, which the tests above only looked at.
    ++i_;
    return s;
  }

  StmtPtr With() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kWith, at);
    s->a = Expression();
    ExpectStatementEnd();
    // withDepth_ is raised only for the body, so the With expression itself cannot use ".name"
    // unless an outer With is open.
    ++withDepth_;
    s->body = MultiLineBlockUntil({"end"}, compile::kExpectedEnd);
    --withDepth_;
    ExpectKeyword("end", compile::kExpectedEnd);
    ExpectKeyword("with", compile::kSyntaxError);
    return s;
  }

  // ".name" inside a With block: a member of the block's object.
  ExprPtr WithMember() {
    ++i_;
    if (!At(TokenKind::kName)) Fail(compile::kExpectedIdentifier);
    const Token& member = Next();
    // The member node gets no object expression; its object is the With block's.
    auto m = NewExpr(Expr::Kind::kMember, member);
    m->name = member.text;
    m->key = member.key;
    return m;
  }

  // A kMissing node at the current token that consumes nothing.
  ExprPtr Missing() { return NewExpr(Expr::Kind::kMissing, Peek()); }

  StmtPtr OnError() {
    const Token& at = Next();
    auto s = NewStmt(Stmt::Kind::kOnError, at);
    if (!AtKeyword("error")) Fail(compile::kSyntaxError);
    ++i_;
    // Only "On Error Resume Next" and "On Error GoTo 0" are accepted; GoTo 0 leaves resumeNext
    // unset.
    if (AtKeyword("resume")) {
      ++i_;
      ExpectKeyword("next", compile::kSyntaxError);
      s->resumeNext = true;
    } else if (AtKeyword("goto")) {
      ++i_;
      // The GoTo target must be a numeric literal equal to 0; a label or any other number fails
      // with kSyntaxError.
      if (!At(TokenKind::kLiteral) || !Peek().value.IsNumber() || Peek().value.NumberValue() != 0) {
        Fail(compile::kSyntaxError);
      }
      ++i_;
    } else {
      Fail(compile::kSyntaxError);
    }
    return s;
  }

  // Class Name ... End Class: fields (Dim, Public, Private), methods and properties.
  StmtPtr ClassDeclaration() {
    ++i_;
    auto decl = std::make_unique<ClassDecl>();
    const Token& name = Identifier();
    decl->name = name.text;
    decl->key = name.key;
    ExpectStatementEnd();
    // class_ makes Property declarations legal and sends procedures to this class. The outer name
    // set is moved out, so members start in a fresh scope, and it is restored after End Class.
    class_ = decl.get();
    std::unordered_set<std::string> outerNames = std::move(scopeNames_);
    scopeNames_.clear();
    for (;;) {
      SkipSeparators();
      if (At(TokenKind::kEnd)) Fail(compile::kExpectedEnd);
      const Token& at = Peek();
      if (AtKeyword("end")) break;
      // A member without Public or Private is public, and "Default" is accepted only directly
      // after "Public".
      bool isPublic = true;
      bool isDefault = false;
      const bool hadScope = AtKeyword("public") || AtKeyword("private");
      if (hadScope) {
        isPublic = AtKeyword("public");
        ++i_;
      }
      if (AtKeyword("default")) {
        if (!hadScope || !isPublic) Fail(compile::kSyntaxError);  // "Public Default" only
        isDefault = true;
        ++i_;
      }
      if (AtKeyword("function") || AtKeyword("sub") || AtKeyword("property")) {
        ProcedureDeclaration(isPublic, isDefault);
      } else if (isDefault) {
        Fail(compile::kSyntaxError);
      } else if (AtKeyword("dim") || hadScope) {
        if (AtKeyword("dim")) ++i_;
        StmtPtr list = DimList(at);
        for (DimItem& item : list->items) decl->fields.push_back({std::move(item), isPublic});
      } else {
        Fail(compile::kExpectedStatement);
      }
      ExpectStatementEnd();
    }
    ExpectKeyword("end", compile::kExpectedEnd);
    ExpectKeyword("class", compile::kExpectedClass);
    class_ = nullptr;
    scopeNames_ = std::move(outerNames);
    // Members are indexed by key once the body is read. Property Let and Property Set have their
    // own slots, and everything else shares `method`. So a Get and a Let may share a name, but two
    // Gets, or a Function and a Get with the same name, fail with kNameRedefined at the class
    // name.
    for (const auto& procedure : decl->procedures) {
      ClassMember& member = decl->members[procedure->key];
      const Procedure*& place = procedure->kind == Procedure::Kind::kPropertyLet   ? member.let
                                : procedure->kind == Procedure::Kind::kPropertySet ? member.set
                                                                                   : member.method;
      if (place) throw CompileError(compile::kNameRedefined, name.line, name.column);
      place = procedure.get();
      // Procedures keyed class_initialize and class_terminate are also recorded as the class's
      // initialize and terminate procedures.
      if (procedure->key == "class_initialize") decl->initialize = procedure.get();
      if (procedure->key == "class_terminate") decl->terminate = procedure.get();
    }
    // A field may not share its key with any procedure of the class.
    for (const ClassField& field : decl->fields) {
      if (decl->members.count(field.item.key)) throw CompileError(compile::kNameRedefined, name.line, name.column);
    }
    program_->classes.push_back(std::move(decl));
    return nullptr;
  }

  // isPublic and isDefault come from ClassDeclaration; top-level declarations use the defaults.
  StmtPtr ProcedureDeclaration(bool isPublic = true, bool isDefault = false) {
    auto procedure = std::make_unique<Procedure>();
    procedure->isPublic = isPublic;
    if (AtKeyword("property")) {
      // Property Get, Let and Set are refused outside a class.
      if (!class_) Fail(compile::kSyntaxError);
      ++i_;
      if (AtKeyword("get")) {
        procedure->kind = Procedure::Kind::kPropertyGet;
      } else if (AtKeyword("let")) {
        procedure->kind = Procedure::Kind::kPropertyLet;
      } else if (AtKeyword("set")) {
        procedure->kind = Procedure::Kind::kPropertySet;
      } else {
        Fail(compile::kExpectedPropertyKind);
      }
    } else {
      procedure->kind = AtKeyword("function") ? Procedure::Kind::kFunction : Procedure::Kind::kSub;
    }
    ++i_;
    // Function and Property Get give a value; Sub, Property Let and Property Set do not.
    const bool isFunction =
        procedure->kind == Procedure::Kind::kFunction || procedure->kind == Procedure::Kind::kPropertyGet;
    // Default is allowed only on a Function, a Sub or a Property Get, and only once per class; a
    // second Default fails with kSeveralDefaults.
    if (isDefault && procedure->kind != Procedure::Kind::kFunction && procedure->kind != Procedure::Kind::kSub &&
        procedure->kind != Procedure::Kind::kPropertyGet) {
      Fail(compile::kSyntaxError);
    }
    const Token& name = Identifier();
    procedure->name = name.text;
    procedure->key = name.key;
    procedure->isFunction = isFunction;
    procedure->isDefault = isDefault;
    procedure->owner = class_;
    if (isDefault) {
      if (class_->defaultMember) throw CompileError(compile::kSeveralDefaults, name.line, name.column);
      class_->defaultMember = procedure.get();
    }
    // Parameters and the body's locals are declared in a fresh scope, and the outer names come
    // back after End.
    std::unordered_set<std::string> outerNames = std::move(scopeNames_);
    scopeNames_.clear();
    if (AtOperator("(")) {
      ++i_;
      if (!AtOperator(")")) {
        do {
          Parameter p;
          // ByVal clears byRef; ByRef or no word leaves p.byRef at the value it was constructed
          // with.
          if (AtKeyword("byval")) {
            p.byRef = false;
            ++i_;
          } else if (AtKeyword("byref")) {
            ++i_;
          }
          const Token& pname = Identifier();
          Declare(pname);
          p.name = pname.text;
          p.key = pname.key;
          // "name()" marks an array parameter; the parentheses are accepted and not recorded.
          if (AtOperator("(")) {
            ++i_;
            ExpectOperator(")", compile::kExpectedCloseParen);
          }
          procedure->params.push_back(std::move(p));
        } while (AtOperator(",") && (++i_, true));
      }
      ExpectOperator(")", compile::kExpectedCloseParen);
    }
    ExpectStatementEnd();
    // procedure_ lets Exit check the procedure's kind. The For and Do counters start at zero, so
    // an Exit in the body cannot refer to a loop outside it.
    procedure_ = procedure.get();
    const int savedFor = forDepth_, savedDo = doDepth_;
    forDepth_ = doDepth_ = 0;
    procedure->body = BlockUntil({"end"}, compile::kExpectedEnd);
    forDepth_ = savedFor;
    doDepth_ = savedDo;
    ExpectKeyword("end", compile::kExpectedEnd);
    // End must name the same kind: Function, Sub, or Property for any of the three property kinds.
    switch (procedure->kind) {
      case Procedure::Kind::kFunction: ExpectKeyword("function", compile::kExpectedFunction); break;
      case Procedure::Kind::kSub: ExpectKeyword("sub", compile::kExpectedSub); break;
      default: ExpectKeyword("property", compile::kExpectedProperty); break;
    }
    procedure_ = nullptr;
    scopeNames_ = std::move(outerNames);
    // Class procedures go to the class and all others to the program; either way no statement
    // results.
    if (class_) {
      class_->procedures.push_back(std::move(procedure));
    } else {
      program_->procedures.push_back(std::move(procedure));
    }
    return nullptr;
  }

  // --- expressions ------------------------------------------------------------------------
  ExprPtr NewExpr(Expr::Kind kind, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = at.line;
    e->column = at.column;
    return e;
  }

  ExprPtr NameExpr(const Token& t) {
    auto e = NewExpr(Expr::Kind::kName, t);
    e->name = t.text;
    e->key = t.key;
    return e;
  }

  // A binary node takes the position of its operator token.
  ExprPtr Binary(BinaryOp op, ExprPtr a, ExprPtr b, const Token& at) {
    auto e = NewExpr(Expr::Kind::kBinary, at);
    e->binaryOp = op;
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
  }

  // Entry to the expression ladder. Each call counts one nesting level, so deeply parenthesised
  // expressions or nested arguments reach kMaxNesting.
  ExprPtr Expression() {
    Nesting nesting(*this);
    return Imp();
  }

  // One level of left-associative binary operators (written as symbols or keywords).
  struct LevelOperator {
    std::string_view text;
    bool keyword;
    BinaryOp op;
  };
  // Reads an operand, then, while one of `operators` follows, consumes it and joins the result
  // with the next operand, so "a - b - c" gives (a - b) - c. Operators are tried in list order:
  // symbols by text, keywords by key.
  ExprPtr Level(std::initializer_list<LevelOperator> operators, ExprPtr (Parser::*operand)()) {
    ExprPtr e = (this->*operand)();
    for (;;) {
      const LevelOperator* found = nullptr;
      for (const LevelOperator& o : operators) {
        if (o.keyword ? AtKeyword(o.text) : AtOperator(o.text)) {
          found = &o;
          break;
        }
      }
      if (!found) return e;
      const Token& at = Next();
      e = Binary(found->op, std::move(e), (this->*operand)(), at);
    }
  }

  ExprPtr Imp() { return Level({{"imp", true, BinaryOp::kImp}}, &Parser::Eqv); }
  ExprPtr Eqv() { return Level({{"eqv", true, BinaryOp::kEqv}}, &Parser::Xor); }
  ExprPtr Xor() { return Level({{"xor", true, BinaryOp::kXor}}, &Parser::Or); }
  ExprPtr Or() { return Level({{"or", true, BinaryOp::kOr}}, &Parser::And); }
  ExprPtr And() { return Level({{"and", true, BinaryOp::kAnd}}, &Parser::Not); }

  // Not covers a whole comparison, so "Not a = b" is Not (a = b). Stacked forms such as "Not Not
  // x" recurse, and each level is counted by Nesting.
  ExprPtr Not() {
    if (AtKeyword("not")) {
      Nesting nesting(*this);
      const Token& at = Next();
      auto e = NewExpr(Expr::Kind::kUnary, at);
      e->unaryOp = UnaryOp::kNot;
      e->a = Not();
      return e;
    }
    return Comparison();
  }

  // Comparisons join from the left, so "a = b = c" compares (a = b) with c. "Is" takes part in the
  // same loop, and each right operand is read at Concatenation level.
  ExprPtr Comparison() {
    ExprPtr e = Concatenation();
    for (;;) {
      const Token& at = Peek();
      if (AtKeyword("is")) {
        ++i_;
        e = Binary(BinaryOp::kIs, std::move(e), Concatenation(), at);
        continue;
      }
      // Any operator that is not a comparison ends this level and goes back to the caller.
      if (!At(TokenKind::kOperator)) return e;
      const std::string& t = at.text;
      BinaryOp op;
      if (t == "=") op = BinaryOp::kEqual;
      else if (t == "<>") op = BinaryOp::kNotEqual;
      else if (t == "<") op = BinaryOp::kLess;
      else if (t == ">") op = BinaryOp::kGreater;
      else if (t == "<=") op = BinaryOp::kLessEqual;
      else if (t == ">=") op = BinaryOp::kGreaterEqual;
      else return e;
      ++i_;
      e = Binary(op, std::move(e), Concatenation(), at);
    }
  }

  ExprPtr Concatenation() { return Level({{"&", false, BinaryOp::kConcat}}, &Parser::Additive); }
  ExprPtr Additive() {
    return Level({{"+", false, BinaryOp::kAdd}, {"-", false, BinaryOp::kSubtract}}, &Parser::Modulo);
  }
  ExprPtr Modulo() { return Level({{"mod", true, BinaryOp::kMod}}, &Parser::IntegerDivision); }
  ExprPtr IntegerDivision() { return Level({{"\\", false, BinaryOp::kIntDivide}}, &Parser::Multiplicative); }
  ExprPtr Multiplicative() {
    return Level({{"*", false, BinaryOp::kMultiply}, {"/", false, BinaryOp::kDivide}}, &Parser::Unary);
  }

  // Unary minus binds less tightly than "^": -2 ^ 2 is -4; an exponent may carry a sign too.
  ExprPtr Unary() { return Signed(&Parser::Power); }
  ExprPtr PowerOperand() { return Signed(&Parser::Postfix); }

  // A run of signs applies to the operand from the innermost outward, so "- -x" gives
  // Negate(Negate(x)).
  ExprPtr Signed(ExprPtr (Parser::*operand)()) {
    if (AtOperator("-") || AtOperator("+")) {
      Nesting nesting(*this);
      const Token& at = Next();
      auto e = NewExpr(Expr::Kind::kUnary, at);
      e->unaryOp = at.text == "-" ? UnaryOp::kNegate : UnaryOp::kPlus;
      e->a = Signed(operand);
      return e;
    }
    return (this->*operand)();
  }

  // "^" joins from the left, and its right operand may carry a sign, so "2 ^ -3 ^ 2" reads as (2 ^
  // -3) ^ 2.
  ExprPtr Power() { return Level({{"^", false, BinaryOp::kPower}}, &Parser::PowerOperand); }

  // Called with the cursor on "(". "f()" has no arguments, while "f(, 2)" and "f(1, )" put a
  // kMissing node where an argument is left out.
  ExprPtr Arguments(ExprPtr target) {
    const Token& at = Next();  // "("
    auto e = NewExpr(Expr::Kind::kApply, at);
    e->a = std::move(target);
    if (!AtOperator(")")) {
      do {
        e->args.push_back(AtOperator(",") || AtOperator(")") ? Missing() : Expression());
      } while (AtOperator(",") && (++i_, true));
    }
    ExpectOperator(")", compile::kExpectedCloseParen);
    return e;
  }

  ExprPtr Postfix() {
    ExprPtr e = Primary();
    for (;;) {
      if (AtOperator(".") && !Peek().spaceBefore) {
        ++i_;
        if (!At(TokenKind::kName)) Fail(compile::kExpectedIdentifier);
        const Token& member = Next();
        auto m = NewExpr(Expr::Kind::kMember, member);
        m->name = member.text;
        m->key = member.key;
        m->a = std::move(e);
        e = std::move(m);
      } else if (AtOperator("(") && e->kind != Expr::Kind::kLiteral) {
        e = Arguments(std::move(e));
      } else {
        return e;
      }
    }
  }

  ExprPtr Primary() {
    const Token& t = Peek();
    if (t.kind == TokenKind::kLiteral) {
      ++i_;
      auto e = NewExpr(Expr::Kind::kLiteral, t);
      e->value = t.value;
      return e;
    }
    if (t.kind == TokenKind::kOperator && t.text == "." && withDepth_ > 0) return WithMember();
    // Parentheses are kept as a kParen node, the same kind AssignmentOrCall creates to mark an
    // argument passed by value.
    if (t.kind == TokenKind::kOperator && t.text == "(") {
      Nesting nesting(*this);
      ++i_;
      auto e = NewExpr(Expr::Kind::kParen, t);
      e->a = Expression();
      ExpectOperator(")", compile::kExpectedCloseParen);
      return e;
    }
    if (t.kind != TokenKind::kName) Fail(compile::kExpectedExpression);
    const std::string& k = t.key;
    // Consumes the keyword and builds a literal at its position.
    auto literal = [&](Variant v) {
      ++i_;
      auto e = NewExpr(Expr::Kind::kLiteral, t);
      e->value = std::move(v);
      return e;
    };
    if (k == "true") return literal(Variant::Boolean(true));
    if (k == "false") return literal(Variant::Boolean(false));
    if (k == "empty") return literal(Variant());
    if (k == "null") return literal(Variant::Null());
    if (k == "nothing") return literal(Variant::Object(nullptr));
    // "New Name" gives a kNew node that holds the class name; whether such a class exists is not
    // checked here.
    if (k == "new") {
      ++i_;
      const Token& name = Identifier();
      auto e = NewExpr(Expr::Kind::kNew, t);
      e->name = name.text;
      e->key = name.key;
      return e;
    }
    // Other reserved words cannot start an expression; any other name becomes a kName node.
    if (ReservedWords().count(k)) Fail(compile::kExpectedExpression);
    ++i_;
    return NameExpr(t);
  }

  // Built once and never modified, so Token references held across cursor moves stay valid.
  std::vector<Token> tokens_;
  // Index of the current token; only AssignmentOrCall moves it backward.
  std::size_t i_ = 0;
  // Program being built, set by Whole; Option Explicit and the class and procedure lists are
  // written through it.
  Program* program_ = nullptr;
  // Procedure whose body is being read, or null outside any procedure.
  Procedure* procedure_ = nullptr;
  // Keys declared in the current scope: top level, a class body or a procedure.
  std::unordered_set<std::string> scopeNames_;
  // Number of Nesting guards now open, checked against kMaxNesting.
  int depth_ = 0;
  // Open For and Do loops within the current procedure body, for Exit For and Exit Do.
  int forDepth_ = 0;
  int doDepth_ = 0;
  // Open one-line If parts; while it is positive, Else ends a statement.
  int singleLine_ = 0;
  // Open With blocks; while it is positive, ".name" is allowed.
  int withDepth_ = 0;
  // Class whose body is being read, or null.
  ClassDecl* class_ = nullptr;
};

}  // namespace

// The source is passed twice: the constructor tokenizes it, and Whole keeps its lines in
// program->lines.
std::unique_ptr<Program> ParseProgram(std::string_view source) {
  return Parser(source).Whole(source);
}

// Parses one expression standing alone, such as text given for evaluation, with no statements
// around it.
ExprPtr ParseExpressionText(std::string_view source) { return Parser(source).StandaloneExpression(); }

}  // namespace nimbra::script
