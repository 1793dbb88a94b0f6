// Each statement of the language, as a small script and the value it leaves. One table of cases
// per group of statements; the one test below runs every case as a test of its own, named after
// the case.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "script_support.h"

namespace nimbra {
namespace {

// The script `prelude` + `code` runs, then `expression` must give `expected`. The prelude is
// code a whole group shares (see After).
struct Case {
  // Becomes the test's name through CaseName, so names in one table must still differ once their
  // punctuation and blanks are turned into "_".
  const char* name;
  // Script lines are joined by "\n" and statements on one line by ":", as in the source language.
  const char* code;
  const char* expression;
  // Compared exactly with the expression's text, so booleans appear as "True"/"False" and numbers
  // without padding; for example "2,6" is 2 & "," & 6.
  const char* expected;
  // Left empty by the plain tables, which give four fields; only After sets it.
  const char* prelude = "";
};

// googletest calls this overload to show a parameter, so failure and listing output show the
// case's name rather than the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own: every INSTANTIATE_TEST_SUITE_P below runs the same test over its own
// table.
class ScriptStatements : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptStatements, GivesItsResult) {
  const Case& c = GetParam();
  // The prelude is put directly before the code with no separator, so a prelude must end with a
  // newline, as kAccountClass does.
  const test::ScriptOutcome outcome =
      test::RunScript(std::string(c.prelude) + c.code, c.expression);
  // Both conditions sit in one expectation, so a run-time error and a wrong value each fail with
  // the whole outcome printed by Describe.
  EXPECT_TRUE(outcome.ok && outcome.value == c.expected)
      << c.name << ": expected \"" << c.expected << "\", got " << test::Describe(outcome);
}

// A test's name is its case's, with "_" for every character a test name may not hold.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // The case's name is copied, so the table entries stay unchanged.
  std::string name = info.param.name;
  for (char& ch : name) {
    // The cast to unsigned char keeps isalnum defined for bytes above 127; for example "dim and
    // assignment" becomes "dim_and_assignment" and "on error goto 0 clears err" becomes
    // "on_error_goto_0_clears_err".
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The cases, each run after `prelude`.
template <std::size_t N>
std::vector<Case> After(const char* prelude, const Case (&cases)[N]) {
  // The const table is copied, so each group can be given its prelude without touching the table
  // itself.
  std::vector<Case> withPrelude(std::begin(cases), std::end(cases));
  // Every case of the group gets the same prelude; any prelude already set on a case is replaced.
  for (Case& c : withPrelude) c.prelude = prelude;
  return withPrelude;
}

// Declarations, procedures, branches, loops, error handling and the lexical rules.
const Case kStatements[] = {
    {"dim and assignment", "Dim a, b\na = 2 : b = a * 3", "a & \",\" & b", "2,6"},
    {"names ignore case", "Dim Total\nTOTAL = 5\ntotal = total + 1", "ToTaL", "6"},
    {"const", "Const Prefix = \"INV-\", Width = 4", "Prefix & Width", "INV-4"},
    {"dim array with bounds", "Dim a(2)\na(0) = \"x\" : a(2) = \"z\"", "a(0) & a(1) & a(2) & UBound(a)", "xz2"},
    {"two-dimensional array", "Dim m(1, 2)\nm(1, 2) = 7", "m(1, 2) & UBound(m, 2)", "72"},
    {"redim", "Dim a()\nReDim a(3)\na(3) = 1", "UBound(a) & a(3)", "31"},
    {"redim preserve keeps values", "ReDim a(1)\na(0) = \"k\"\nReDim Preserve a(5)", "a(0) & UBound(a)", "k5"},
    {"redim without preserve empties", "ReDim a(1)\na(0) = \"k\"\nReDim a(2)", "\"[\" & a(0) & \"]\"", "[]"},
    {"array assignment copies", "a = Array(1, 2)\nb = a\nb(0) = 9", "a(0) & b(0)", "19"},
    {"set and is", "Set d = CreateObject(\"Scripting.Dictionary\")\nSet e = d\nSet n = Nothing",
     "(d Is e) & (d Is n) & (n Is Nothing)", "TrueFalseTrue"},
    {"function result by name", "Function Twice(x)\n  Twice = x * 2\nEnd Function", "Twice(21)", "42"},
    {"function name read inside it", "Function Build()\n  Build = \"a\"\n  Build = Build & \"b\"\nEnd Function",
     "Build()", "ab"},
    {"function without parentheses", "Function Hello\n  Hello = \"hi\"\nEnd Function", "Hello & Hello()", "hihi"},
    {"recursion", "Function F(n)\n  If n <= 1 Then F = 1 Else F = n * F(n - 1)\nEnd Function", "F(10)", "3628800"},
    {"byref is the default", "Sub Bump(x)\n  x = x + 1\nEnd Sub\nv = 1\nBump v", "v", "2"},
    {"byval", "Sub Bump(ByVal x)\n  x = x + 1\nEnd Sub\nv = 1\nBump v", "v", "1"},
    {"parentheses pass by value", "Sub Bump(x)\n  x = x + 1\nEnd Sub\nv = 1\nBump (v)", "v", "1"},
    {"call keyword passes by reference", "Sub Bump(x)\n  x = x + 1\nEnd Sub\nv = 1\nCall Bump(v)", "v", "2"},
    {"sub call with several arguments", "Dim r\nSub Put(a, b)\n  r = a & b\nEnd Sub\nPut \"x\", (1) + 1", "r", "x2"},
    {"locals are private", "x = \"global\"\nSub S\n  Dim x\n  x = \"local\"\nEnd Sub\nS", "x", "global"},
    {"exit function", "Function F()\n  F = 1\n  Exit Function\n  F = 2\nEnd Function", "F()", "1"},
    {"exit sub", "Dim r\nSub S()\n  r = 1\n  Exit Sub\n  r = 2\nEnd Sub\nS", "r", "1"},
    {"block if elseif else",
     "Function K(n)\n  If n < 0 Then\n    K = \"neg\"\n  ElseIf n = 0 Then\n    K = \"zero\"\n  Else\n    K = \"pos\"\n  End If\nEnd Function",
     "K(-1) & K(0) & K(5)", "negzeropos"},
    {"single-line if with else", "If 1 > 2 Then r = \"a\" Else r = \"b\" : s = \"c\"", "r & s", "bc"},
    {"single-line if with several statements", "If True Then r = 1 : s = 2", "r + s", "3"},
    {"null condition is not met", "If Null Then r = \"yes\" Else r = \"no\"", "r", "no"},
    {"select case forms",
     "Function K(v)\n  Select Case v\n    Case 1, 2\n      K = \"small\"\n    Case 3 To 5\n      K = \"mid\"\n"
     "    Case \"x\"\n      K = \"text\"\n    Case Is >= 100\n      K = \"big\"\n    Case Else\n      K = \"other\"\n"
     "  End Select\nEnd Function",
     "K(2) & K(4) & K(500) & K(\"x\") & K(50)", "smallmidbigtextother"},
    {"select case first match wins", "Select Case 3\nCase 3\nr = \"first\"\nCase 3\nr = \"second\"\nEnd Select",
     "r", "first"},
    {"for next", "For i = 1 To 5\n  s = s & i\nNext", "s & \"/\" & i", "12345/6"},
    {"for step down", "For i = 10 To 1 Step -3\n  s = s & i & \" \"\nNext", "s", "10 7 4 1 "},
    {"for fractional step", "For x = 0 To 1 Step 0.25\n  n = n + 1\nNext", "n", "5"},
    {"for bounds evaluated once", "n = 3\nFor i = 1 To n\n  n = 10\n  c = c + 1\nNext", "c", "3"},
    {"exit for", "For i = 1 To 100\n  If i = 4 Then Exit For\nNext", "i", "4"},
    {"for each over array", "For Each v In Array(\"a\", \"b\", \"c\")\n  s = v & s\nNext", "s", "cba"},
    {"for each over dictionary keys",
     "Set d = CreateObject(\"Scripting.Dictionary\")\nd(\"one\") = 1 : d(\"two\") = 2\nFor Each k In d\n  s = s & k & d(k)\nNext",
     "s", "one1two2"},
    {"do while", "Do While i < 3\n  i = i + 1\nLoop", "i", "3"},
    {"do until", "Do Until i >= 4\n  i = i + 1\nLoop", "i", "4"},
    {"loop while runs once", "Do\n  i = i + 1\nLoop While False", "i", "1"},
    {"loop until", "Do\n  i = i + 2\nLoop Until i > 5", "i", "6"},
    {"exit do", "Do\n  i = i + 1\n  If i = 7 Then Exit Do\nLoop", "i", "7"},
    {"exit do from a for inside it", "Do\n  For j = 1 To 3\n    If j = 2 Then Exit Do\n  Next\nLoop", "j", "2"},
    {"while wend", "While n < 5\n  n = n + 2\nWend", "n", "6"},
    {"on error resume next and err",
     "On Error Resume Next\nx = 1 / 0\nnum = Err.Number : desc = Err.Description\nr = \"went on\"",
     "num & \"|\" & desc & \"|\" & r", "11|Division by zero|went on"},
    {"on error goto 0 clears err", "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0", "Err.Number", "0"},
    {"err clear", "On Error Resume Next\nx = CInt(\"a\")\nn = Err.Number\nErr.Clear", "n & \"/\" & Err.Number", "13/0"},
    {"err raise", "On Error Resume Next\nErr.Raise 1234, \"mine\", \"custom failure\"",
     "Err.Number & \"|\" & Err.Source & \"|\" & Err.Description", "1234|mine|custom failure"},
    {"error in a called procedure resumes in the caller",
     "Sub Fail\n  x = 1 / 0\n  r = \"not here\"\nEnd Sub\nOn Error Resume Next\nFail\nr = r & \"after\"", "r", "after"},
    {"comments and rem", "' a comment\nx = 1 ' trailing\nRem another\ny = 2 : Rem after a colon", "x + y", "3"},
    {"line continuation", "s = \"a\" & _\n    \"b\" & _\n    \"c\"", "s", "abc"},
    {"option explicit with declared names", "Option Explicit\nDim a\na = 5", "a", "5"},
    {"public and private declarations",
     "Private Const K = 3\nPublic p\np = K\nPrivate Function F()\n  F = p * 2\nEnd Function", "F()", "6"},
    {"erase", "Dim a(2)\na(1) = 5\nErase a", "IsEmpty(a(1))", "True"},
    {"nested arrays", "a = Array(Array(1, 2), Array(3, 4))\na(1)(0) = 9", "a(1)(0) & a(0)(1)", "92"},
    {"crlf line ends", "x = 1\r\ny = 2\r\n", "x + y", "3"},
};
// Several expected values follow from loop rules: after "For i = 1 To 5" the counter is one past
// the end, giving "12345/6"; Step 0.25 from 0 to 1 visits 0, 0.25, 0.5, 0.75 and 1, giving 5
// passes; and the bound n is read once, so setting n = 10 inside still leaves 3 passes. In
// "single-line if with else" the ": s = ..." belongs to the Else part, so r is "b" and s is "c".
INSTANTIATE_TEST_SUITE_P(Statements, ScriptStatements, ::testing::ValuesIn(kStatements),
                         CaseName);

// With blocks: the object a leading "." reaches.
const Case kWith[] = {
    {"properties and methods of the object",
     "Set re = New RegExp\nWith re\n  .Pattern = \"o+\"\n  .Global = True\n  r = .Replace(\"foo boo\", \"0\")\nEnd With",
     "r & re.Pattern", "f0 b0o+"},
    {"nested blocks reach the innermost object",
     "Set a = CreateObject(\"Scripting.Dictionary\")\nSet b = CreateObject(\"Scripting.Dictionary\")\n"
     "With a\n  .Add \"k\", 1\n  With b\n    .Add \"k\", 2\n    .Add \"j\", 3\n  End With\n  .Item(\"k\") = .Item(\"k\") + 10\nEnd With",
     "a.Count & a(\"k\") & b.Count & b(\"k\")", "11122"},
    {"the object is taken once",
     "Dim n\nFunction Make()\n  n = n + 1\n  Set Make = CreateObject(\"Scripting.Dictionary\")\nEnd Function\n"
     "With Make()\n  .Add 1, 1\n  .Add 2, 2\n  c = .Count\nEnd With",
     "c & n", "21"},
    {"calls and expressions inside",
     "Function Twice(x)\n  Twice = x * 2\nEnd Function\nSet d = CreateObject(\"Scripting.Dictionary\")\n"
     "With d\n  .Add \"a\", Twice(4)\n  If .Exists(\"a\") Then r = Twice(.Item(\"a\")) & \"/\" & .Count\nEnd With",
     "r", "16/1"},
    {"a with block inside a procedure",
     "Function Clean(t)\n  With New RegExp\n    .Pattern = \"\\s+\"\n    .Global = True\n    Clean = .Replace(t, \" \")\n  End With\nEnd Function",
     "Clean(\"a   b  c\")", "a b c"},
    {"exit leaves the block",
     "Function F()\n  With CreateObject(\"Scripting.Dictionary\")\n    F = .Count\n    Exit Function\n  End With\nEnd Function",
     "F() & F()", "00"},
};
// In "the object is taken once", Make() runs once for the whole block although three statements
// use the leading ".". That leaves the dictionary's Count at 2 and n at 1, so "21". In "exit
// leaves the block", two calls each see a new, empty dictionary, giving "00".
INSTANTIATE_TEST_SUITE_P(WithBlocks, ScriptStatements, ::testing::ValuesIn(kWith), CaseName);

// Calls with arguments left out, which take their defaults.
const Case kOmitted[] = {
    {"format without a leading zero", "", "FormatNumber(0.5, 2, 0)", ".50"},
    {"format with the middle left out", "", "FormatNumber(-1234.5, 1, , -1, 0)", "(1234.5)"},
    {"grouping off, the rest as usual", "", "FormatNumber(1234.5, 2, , , False)", "1234.50"},
    {"replace comparing text", "", "Replace(\"aAa\", \"a\", \"x\", , , vbTextCompare)", "xxx"},
    {"replace with a count only", "", "Replace(\"aaa\", \"a\", \"x\", , 2)", "xxa"},
    {"instr left out compare", "", "InStrRev(\"abcabc\", \"b\", , vbBinaryCompare)", "5"},
    {"a sub called with a gap", "Dim r\nSub S(a, b, c)\n  r = IsEmpty(b) & a & c\nEnd Sub\nS 1, , 3", "r", "True13"},
};
// An empty place between commas takes that argument's default. In "format with the middle left
// out", the leading-digit argument is skipped, -1 asks for parentheses around a negative number
// and 0 turns grouping off, so -1234.5 becomes "(1234.5)". In the sub call "S 1, , 3", b is Empty,
// so r is "True" & 1 & 3.
INSTANTIATE_TEST_SUITE_P(OmittedArguments, ScriptStatements, ::testing::ValuesIn(kOmitted),
                         CaseName);

// A class used by the cases below: fields, a private helper, properties with Get/Let/Set, a
// default member, Me, and a counter of live objects kept by Class_Initialize/Class_Terminate.
const char* const kAccountClass =
    "Dim live, log\n"
    "Class Account\n"
    "  Public Owner\n"
    "  Private balance_\n"
    "  Private history_\n"
    "  Dim notes(2)\n"
    "  Private Sub Class_Initialize()\n    balance_ = 0 : live = live + 1\n  End Sub\n"
    "  Private Sub Class_Terminate()\n    live = live - 1 : log = log & \"bye \" & Owner & \";\"\n  End Sub\n"
    "  Public Property Get Balance()\n    Balance = balance_\n  End Property\n"
    "  Public Property Let Balance(v)\n    If v < 0 Then Err.Raise 5\n    balance_ = v\n  End Property\n"
    "  Public Property Get History()\n    Set History = history_\n  End Property\n"
    "  Public Property Set History(d)\n    Set history_ = d\n  End Property\n"
    "  Public Function Deposit(amount)\n    Balance = balance_ + Twice(amount) / 2\n    Set Deposit = Me\n  End Function\n"
    "  Private Function Twice(x)\n    Twice = x * 2\n  End Function\n"
    "  Public Default Property Get Describe()\n    Describe = Owner & \":\" & balance_\n  End Property\n"
    "  Public Sub Note(i, text)\n    notes(i) = text\n  End Sub\n"
    "  Public Function AllNotes()\n    AllNotes = Join(notes, \",\")\n  End Function\n"
    "End Class\n"
    "Sub Bump(n)\n  n = n + 1\nEnd Sub\n";

// Classes, run after kAccountClass.
const Case kClasses[] = {
    {"fields and properties", "Set a = New Account\na.Owner = \"ann\"\na.Balance = 5", "a.Owner & a.Balance", "ann5"},
    {"default member", "Set a = New Account\na.Owner = \"bo\"\na.Deposit 3", "a & \"|\" & a()", "bo:3|bo:3"},
    {"methods chain through Me", "Set a = New Account\na.Deposit(2).Deposit(3)", "a.Balance", "5"},
    {"type name and var type", "Set a = New Account", "TypeName(a) & VarType(a) & IsObject(a)", "Account9True"},
    {"set, is and nothing",
     "Set a = New Account\nSet b = a\nSet c = New Account\nb.Owner = \"same\"",
     "a.Owner & (a Is b) & (a Is c) & (Nothing Is a)", "sameTrueFalseFalse"},
    {"property set", "Set a = New Account\nSet a.History = CreateObject(\"Scripting.Dictionary\")\na.History.Add 1, 1",
     "a.History.Count", "1"},
    {"a property let raises its error", "Set a = New Account\nOn Error Resume Next\na.Balance = -1",
     "Err.Number & \" \" & a.Balance", "5 0"},
    {"array field inside the class", "Set a = New Account\na.Note 0, \"x\"\na.Note 2, \"z\"", "a.AllNotes", "x,,z"},
    {"initialize runs for each object", "Set a = New Account\nSet b = New Account", "live", "2"},
    {"terminate runs when the last reference goes",
     "Set a = New Account\na.Owner = \"ann\"\nSet b = a\nSet a = Nothing\nr = live\nSet b = Nothing",
     "r & live & \" \" & log", "10 bye ann;"},
    {"an object made in a procedure goes when it returns",
     "Function Make()\n  Dim t\n  Set t = New Account\n  t.Owner = \"tmp\"\n  Make = t.Balance\nEnd Function\nx = Make()",
     "x & live & log", "00bye tmp;"},
    {"objects in a With block",
     "Set a = New Account\nWith a\n  .Owner = \"wi\"\n  .Balance = 7\n  .Deposit 1\n  r = .Describe\nEnd With",
     "r", "wi:8"},
    {"array element passed by reference", "Dim arr(2)\narr(1) = 5\nBump arr(1)", "arr(1)", "6"},
    {"object property passed by reference", "Set a = New Account\na.Balance = 1\nBump a.Balance", "a.Balance", "2"},
    {"byref argument of a method",
     "Class Swapper\n  Sub Swap(a, b)\n    t = a : a = b : b = t\n  End Sub\nEnd Class\n"
     "x = 1 : y = 2\nSet s = New Swapper\ns.Swap x, y",
     "x & y", "21"},
    {"objects that hold each other", "Set a = New Account\nSet b = New Account\nSet a.History = b\nSet b.History = a",
     "a.History.History Is a", "True"},
};
// Runs the class cases after kAccountClass, which declares live and log as globals that
// Class_Initialize and Class_Terminate change. In "terminate runs when the last reference goes",
// setting a to Nothing leaves b holding the object, so r is 1; clearing b runs Terminate, giving
// live 0 and log "bye ann;". In "default member", "a" and "a()" both call Describe, and Deposit 3
// adds Twice(3) / 2 = 3 to the balance.
INSTANTIATE_TEST_SUITE_P(Classes, ScriptStatements,
                         ::testing::ValuesIn(After(kAccountClass, kClasses)), CaseName);

// Code built at run time: Eval, Execute, ExecuteGlobal and GetRef.
const Case kDynamic[] = {
    {"eval sees the variables", "x = 4", "Eval(\"x * 2 + 1\") & Eval(\"x = 4\")", "9True"},
    {"eval inside a procedure sees its locals", "Function F()\n  Dim n\n  n = 5\n  F = Eval(\"n & n\")\nEnd Function",
     "F()", "55"},
    {"execute runs statements", "Execute \"a = 1 : b = a + 1\"", "a & b", "12"},
    {"execute declares procedures", "Execute \"Function Sq(v)\" & vbLf & \"Sq = v * v\" & vbLf & \"End Function\"",
     "Sq(7)", "49"},
    {"execute in a procedure works on its locals",
     "Function F()\n  Dim n\n  Execute \"n = 3\"\n  F = n\nEnd Function\nn = \"global\"", "F() & n", "3global"},
    {"executeglobal works on the globals",
     "Sub S()\n  Dim n\n  ExecuteGlobal \"n = 3\"\nEnd Sub\nn = 1\nS", "n", "3"},
    {"executeglobal declares a class", "ExecuteGlobal \"Class P : Public V : End Class\"\nSet p = New P\np.V = 2",
     "p.V", "2"},
    {"a compile error of executed code can be handled",
     "On Error Resume Next\nExecute \"x = (1\"\nn = Err.Number", "n", "1006"},
    {"getref calls through the reference",
     "Function Twice(v)\n  Twice = v * 2\nEnd Function\nSet f = GetRef(\"twice\")", "f(21) & TypeName(f)", "42Object"},
    {"getref of something that is no procedure",
     "On Error Resume Next\nSet f = GetRef(\"nothing_here\")\nn = Err.Number", "n", "5"},
};
// In "eval sees the variables", the "=" inside Eval is a comparison, not an assignment, so Eval("x
// = 4") gives True and x * 2 + 1 gives 9. In "getref", the name is looked up as "twice" although
// the function is declared Twice, because names ignore case. In "a compile error of executed code
// can be handled", 1006 is read from Err after the bad text reaches Execute.
INSTANTIATE_TEST_SUITE_P(CodeBuiltAtRunTime, ScriptStatements, ::testing::ValuesIn(kDynamic),
                         CaseName);

// Leaving a procedure clears Err; leaving a loop does not.
const Case kExit[] = {
    {"exit function",
     "Function Safe()\n  On Error Resume Next\n  x = 1 / 0\n  Safe = Err.Number\n  Exit Function\nEnd Function\n"
     "On Error Resume Next\nv = Safe()\nafter = Err.Number",
     "v & \"/\" & after", "11/0"},
    {"exit sub",
     "Sub Safe()\n  On Error Resume Next\n  x = CInt(\"a\")\n  Exit Sub\nEnd Sub\nOn Error Resume Next\nSafe\nafter = Err.Number",
     "after", "0"},
    {"exit for keeps err",
     "On Error Resume Next\nFor i = 1 To 2\n  x = 1 / 0\n  Exit For\nNext\nafter = Err.Number",
     "after", "11"},
};
// In "exit function", Safe still sees Err.Number 11 from the division inside it, but after it
// returns the caller's Err is 0, so "11/0". In "exit for keeps err", leaving the loop with Exit
// For leaves 11 in place.
INSTANTIATE_TEST_SUITE_P(LeavingAProcedureClearsErr, ScriptStatements, ::testing::ValuesIn(kExit),
                         CaseName);

}  // namespace
}  // namespace nimbra
