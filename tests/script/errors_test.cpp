// Run-time errors each misuse raises, and compile errors with their line, position and source.
#include <gtest/gtest.h>

#include "script_support.h"

namespace nimbra {
namespace {

// One run: code is added first and may be empty, then expression is evaluated unless empty. number
// 0 means the run must succeed, and description is then nullptr and never read.
struct RuntimeCase {
  const char* code;
  const char* expression;
  long number;
  const char* description;
};

TEST(ScriptErrors, EachMisuseRaisesItsRuntimeError) {
  static const RuntimeCase kCases[] = {
      {"", "CInt(\"abc\")", 13, "Type mismatch"},
      {"", "\"abc\" * 2", 13, "Type mismatch"},
      {"", "1 / 0", 11, "Division by zero"},
      {"", "5 Mod 0", 11, "Division by zero"},
      {"", "0 / 0", 6, "Overflow"},
      {"", "CInt(40000)", 6, "Overflow"},
      {"", "CLng(3E10)", 6, "Overflow"},
      {"", "CCur(1E15)", 6, "Overflow"},
      {"", "Array(1, 2)(2)", 9, "Subscript out of range"},
      {"Dim a(1)", "a(-1)", 9, "Subscript out of range"},
      {"", "UBound(Array(), 2)", 9, "Subscript out of range"},
      {"", "Mid(\"abc\", 0)", 5, "Invalid procedure call or argument"},
      {"", "Left(\"abc\", -1)", 5, "Invalid procedure call or argument"},
      {"", "Chr(300)", 5, "Invalid procedure call or argument"},
      {"", "CStr(Null)", 94, "Invalid use of Null"},
      {"", "Nothing.Count", 91, "Object variable not set"},
      {"x = 5", "x.Count", 424, "Object required: 'x'"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")", "d.NoSuchThing", 438,
       "Object doesn't support this property or method: NoSuchThing"},
      {"Function F(a)\nF = a\nEnd Function", "F(1, 2)", 450,
       "Wrong number of arguments or invalid property assignment: 'F'"},
      {"", "Len(1, 2)", 450, "Wrong number of arguments or invalid property assignment: 'Len'"},
      {"", "UnknownFunction(1)", 13, "Type mismatch: 'UnknownFunction'"},
      {"", "CreateObject(\"No.Such.Class\")", 429, "Error creating object: No.Such.Class"},
      {"", "New Undefined", 506, "Class not defined: 'Undefined'"},
      {"Class A\n  Private Function Hidden()\n  End Function\nEnd Class", "(New A).Hidden()", 438,
       "Object doesn't support this property or method: Hidden"},
      {"Class A\nEnd Class", "\"x\" & New A", 438, "Object doesn't support this property or method"},
      {"Class Bad\n  Sub Class_Initialize()\n    x = 1 / 0\n  End Sub\nEnd Class", "TypeName(New Bad)", 11,
       "Division by zero"},
      {"Class R\n  Function Deep(n)\n    Deep = Deep(n + 1)\n  End Function\nEnd Class", "(New R).Deep(1)", 28,
       "Out of stack space"},
      {"Set n = Nothing\nOn Error Resume Next\nWith n\n  .Foo = 1\n  e = Err.Number\nEnd With\nOn Error GoTo 0\nErr.Raise e",
       "", 91, "Object variable not set"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", 1", "d.Add(\"k\", 2)", 457,
       "This key is already associated with an element of this collection"},
      {"Set d = CreateObject(\"Scripting.Dictionary\")", "d.Remove(\"missing\")", 32811, "Element not found"},
      {"", "CreateObject(\"VBScript.RegExp\").Execute(\"x\").Count + Len(Replace(\"\", \"\", \"\"))", 0, nullptr},
      {"Set r = New RegExp\nr.Pattern = \"(\"", "r.Test(\"x\")", 5017, "Syntax error in regular expression"},
      {"", "5 Is Nothing", 424, "Object required"},
      {"Const K = 1", "", 0, nullptr},
      {"Const K = 1\nK = 2", "", 501, "Illegal assignment: 'K'"},
      {"Function F\nF = 1\nEnd Function\nReDim a(-2)", "", 9, "Subscript out of range"},
      {"", "String(2000000000, \"x\")", 7, "Out of memory"},
      {"Function R(n)\nR = R(n + 1)\nEnd Function", "R(1)", 28, "Out of stack space"},
      {"Option Explicit\nDim a\nb = 1", "", 500, "Variable is undefined: 'b'"},
      {"Option Explicit\nFunction F\nF = undeclared\nEnd Function", "F()", 500,
       "Variable is undefined: 'undeclared'"},
      {"", "Err.Raise(vbObjectError + 7)", -2147221497, "Unknown runtime error"},
      {"Set x = 5", "", 424, "Object required"},
  };
  // RunScript builds a new engine per call, so names such as d, F or A defined by one case never
  // reach the next.
  for (const RuntimeCase& c : kCases) {
    const test::ScriptOutcome outcome = test::RunScript(c.code, c.expression);
    // The continue skips the description check, which would otherwise build a std::string from the
    // nullptr description of a passing case.
    if (c.number == 0) {
      EXPECT_TRUE(outcome.ok) << c.code << " / " << c.expression << ": " << test::Describe(outcome);
      continue;
    }
    EXPECT_FALSE(outcome.ok) << c.code << " / " << c.expression;
    // The number must match exactly, while the description is compared by prefix. For "Division by
    // zero" only the first 16 characters of the outcome are taken, so a line reference after them
    // passes.
    EXPECT_EQ(outcome.number, c.number) << c.code << " / " << c.expression << ": " << test::Describe(outcome);
    // Errors inside added code name the line; the text starts with the standard description.
    EXPECT_EQ(outcome.description.substr(0, std::string(c.description).size()), c.description)
        << c.code << " / " << c.expression << ": " << test::Describe(outcome);
  }
}

// y - 2 is 0 on the third line, so the division raises 11. The line is counted from 1, the column
// is 0 for a run-time error and the source text is that statement without its newline.
TEST(ScriptErrors, ARuntimeErrorInTopLevelCodeNamesItsLine) {
  const test::ScriptOutcome outcome = test::RunScript("x = 1\ny = 2\nz = x / (y - 2)\n", "");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.number, 11);
  EXPECT_EQ(outcome.line, 3);
  EXPECT_EQ(outcome.column, 0);
  EXPECT_EQ(outcome.sourceText, "z = x / (y - 2)");
}

// Here the position is carried inside the description itself, after a CRLF. "position 3" is the
// first non-blank character of the function's second line, counted from 1, and the quoted source
// keeps its two leading spaces.
TEST(ScriptErrors, ARuntimeErrorInsideAFunctionNamesTheLineInTheMacroCode) {
  const test::ScriptOutcome outcome =
      test::RunScript("Function Clean(t)\n  Clean = Mid(t, 0)\nEnd Function\n", "Clean(\"x\")");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.number, 5);
  EXPECT_EQ(outcome.description,
            "Invalid procedure call or argument\r\nLine 2 position 3 of the macro code\r\n  Clean = Mid(t, 0)");
}

// line is counted from 1. When the code ends before a block is closed, the error points at the
// empty line after the final newline, with column 0 and empty sourceText.
struct CompileCase {
  const char* code;
  long number;
  const char* description;
  long line;
  long column;  // 0-based
  const char* sourceText;
};

// Most columns point at the offending token. For "y = (2 + 3" the column is 10, the length of that
// line, just past the 3 where ')' was expected. For "x = 1 $ 2" it is 6, the index of the $.
TEST(ScriptErrors, CompileErrorsGiveNumberLinePositionAndSource) {
  static const CompileCase kCases[] = {
      {"x = 1\ny = (2 + 3\n", 1006, "Expected ')'", 2, 10, "y = (2 + 3"},
      {"If x Then\n  y = 1\n", 1014, "Expected 'End'", 3, 0, ""},
      {"s = \"open\n", 1033, "Unterminated string constant", 1, 4, "s = \"open"},
      {"x = 1 $ 2", 1032, "Invalid character", 1, 6, "x = 1 $ 2"},
      {"For i = 1 To 3\n  x = i\n", 1020, "Expected 'Next'", 3, 0, ""},
      {"Do\n  x = 1\nWend", 1019, "Expected 'Loop'", 3, 0, "Wend"},
      {"For i = 1 10\nNext", 1013, "Expected 'To'", 1, 10, "For i = 1 10"},
      {"If x = 1\n  y = 2\nEnd If", 1017, "Expected 'Then'", 1, 8, "If x = 1"},
      {"Function F(\nEnd Function", 1010, "Expected identifier", 1, 11, "Function F("},
      {"Exit For", 1039, "Invalid 'exit' statement", 1, 5, "Exit For"},
      {"Dim a\nDim a", 1041, "Name redefined", 2, 4, "Dim a"},
      {"x = ", 1023, "Expected expression", 1, 4, "x = "},
      {"x = 1 2", 1025, "Expected end of statement", 1, 6, "x = 1 2"},
      {"Next", 1055, "Unexpected 'Next'", 1, 0, "Next"},
      {"Select Case x\n  y = 1\nEnd Select", 1021, "Expected 'Case'", 2, 2, "  y = 1"},
      {"Sub S\n  Function G\n  End Function\nEnd Sub", 1002, "Syntax error", 2, 2, "  Function G"},
      {"x = #not a date#", 1002, "Syntax error", 1, 4, "x = #not a date#"},
      {"Sub Log2(a, b)\nEnd Sub\nLog2(\"x\", \"y\")", 1044, "Cannot use parentheses when calling a Sub", 3, 0,
       "Log2(\"x\", \"y\")"},
      {"Set d = Nothing\nd.Add(1, 2)", 1044, "Cannot use parentheses when calling a Sub", 2, 0, "d.Add(1, 2)"},
      {"x = .Count", 1023, "Expected expression", 1, 4, "x = .Count"},
      {"With x\n  .a = 1\n", 1014, "Expected 'End'", 3, 0, ""},
      {"Class C\n  Property Give X()\n  End Property\nEnd Class", 1049,
       "Expected Let or Set or Get in property declaration", 2, 11, "  Property Give X()"},
      {"Class C\n  Default Function F()\n  End Function\nEnd Class", 1002, "Syntax error", 2, 2, "  Default Function F()"},
      {"Class C\n  Sub S\n  End Sub\nEnd Sub", 1047, "Expected 'Class'", 4, 4, "End Sub"},
      {"Sub S\n  Class C\n  End Class\nEnd Sub", 1002, "Syntax error", 2, 2, "  Class C"},
      {"Dim = 3", 1010, "Expected identifier", 1, 4, "Dim = 3"},
  };
  // No expression is passed, so each failure must come back from AddCode, the only path that fills
  // line, column and sourceText. The description here is compared whole, not by prefix.
  for (const CompileCase& c : kCases) {
    const test::ScriptOutcome outcome = test::RunScript(c.code, "");
    EXPECT_FALSE(outcome.ok) << c.code;
    EXPECT_EQ(outcome.number, c.number) << c.code << ": " << test::Describe(outcome);
    EXPECT_EQ(outcome.description, c.description) << c.code;
    EXPECT_EQ(outcome.line, c.line) << c.code << ": " << test::Describe(outcome);
    EXPECT_EQ(outcome.column, c.column) << c.code << ": " << test::Describe(outcome);
    EXPECT_EQ(outcome.sourceText, c.sourceText) << c.code;
  }
}

// The expression has 5000 opening and 5000 closing parentheses around 1. It must end as error 28
// in the outcome rather than overflow the native stack of the test process.
TEST(ScriptErrors, DeeplyNestedCodeIsRefusedNotCrashed) {
  const std::string deep = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  const test::ScriptOutcome outcome = test::RunScript(deep, "");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.number, 28) << test::Describe(outcome);
}

// The failing text is the expression, so the error reaches the outcome through the catch in
// RunScript. The description quotes it and gives position 14: the expression has 13 characters, so
// 14, counted from 1, is just past its end, where ')' was expected.
TEST(ScriptErrors, ACompileErrorInTheExpressionNamesThePosition) {
  const test::ScriptOutcome outcome = test::RunScript("", "Left(\"abc\", 2");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.number, 1006);
  EXPECT_EQ(outcome.description, "Expected ')' in the script macro expression 'Left(\"abc\", 2' at position 14.");
}

}  // namespace
}  // namespace nimbra
