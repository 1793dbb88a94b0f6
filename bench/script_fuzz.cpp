// Fuzzes the script engine with random and mutated scripts: every run must end with a value or
// a script error (compile, run-time or time limit), within the time limit plus a margin. Anything
// else (another exception, a sanitizer report, a run that takes too long) is a finding. Run it
// through bench/script_fuzz.sh, in the sanitizer build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Defined only when the compiler reports AddressSanitizer through __SANITIZE_ADDRESS__, so the
// LeakSanitizer call in main is compiled only where its runtime is linked.
#define NIMBRA_FUZZ_LEAK_CHECK 1
#endif

#include "platform/error.h"
#include "script/vbscript_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Mostly variables Program declares with Dim, plus its function F and sub S, the context object
// main adds, Err, and names Program never declares (s, G).
const std::vector<std::string> kNames = {"a", "b", "x", "i", "s", "d", "re", "arr", "F", "G", "S", "context", "Err", "o"};
// Expression calls these with zero to three random arguments, so many calls have the wrong count
// or types.
const std::vector<std::string> kFunctions = {
    "Len", "Left", "Right", "Mid", "InStr", "InStrRev", "Replace", "UCase", "LCase", "Trim", "Space", "String",
    "StrReverse", "StrComp", "Split", "Join", "Chr", "ChrW", "Asc", "AscW", "CStr", "CInt", "CLng", "CDbl", "CCur", "CBool",
    "CDate", "CByte", "Int", "Fix", "Abs", "Round", "Hex", "Oct", "IsNumeric", "IsEmpty", "IsNull", "IsArray",
    "IsObject", "IsDate", "TypeName", "VarType", "Array", "UBound", "LBound", "Filter", "Now", "Date", "Time",
    "Year", "Month", "Day", "Hour", "Weekday", "WeekdayName", "MonthName", "DateAdd", "DateDiff", "DatePart",
    "DateSerial", "TimeSerial", "FormatDateTime", "FormatNumber", "FormatCurrency", "FormatPercent", "CreateObject",
    "Sqr", "Exp", "Log", "Sgn", "Eval"};
const std::vector<std::string> kOperators = {"+", "-", "*", "/", "\\", " Mod ", "^", "&", "=", "<>", "<", ">",
                                             "<=", ">=", " And ", " Or ", " Xor ", " Eqv ", " Imp ", " Is "};
// Edge values of the numeric, date and string forms, non-ASCII text, regular-expression patterns
// (a nested quantifier, an unclosed class) and ProgIDs for CreateObject.
const std::vector<std::string> kLiterals = {
    "0", "1", "-1", "32767", "32768", "2147483647", "-2147483648", "1.5", "1E308", "1E-308", "&HFFFF", "&H7FFFFFFF",
    "\"\"", "\"abc\"", "\"Привет мир\"", "\"12\"", "\"&H10\"", "\"922337203685477.5807\"", "\"2026-12-12\"", "\"True\"", "#2026-12-12#",
    "#1/1/100#", "#12/31/9999 23:59:59#", "Null", "Empty", "Nothing", "True", "False", "vbCrLf",
    "\"\\d+\"", "\"(a*)*\"", "\"[\"", "\"Scripting.Dictionary\"", "\"VBScript.RegExp\"", "\"Scripting.FileSystemObject\"",
    "\"yyyy\"", "\"m\"", "\"ww\"", "\"s\""};

// All randomness comes from one seeded std::mt19937, so a seed reproduces the same scripts as long
// as main makes the same calls in the same order.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Output modulo n gives 0..n-1; n must be positive, so Pick needs a non-empty vector and Mutate
  // stops on empty text.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))]; }

  // Each recursive case passes depth - 1 and depth 0 returns one leaf; with up to three arguments
  // per call, Expression(3) has at most 3 * 3 * 3 = 27 leaves.
  std::string Expression(int depth) {
    if (depth <= 0) return Below(2) ? Pick(kLiterals) : Pick(kNames);
    switch (Below(8)) {
      case 0: return Pick(kLiterals);
      case 1: return Pick(kNames);
      case 2: return Expression(depth - 1) + Pick(kOperators) + Expression(depth - 1);
      case 3: return "(" + Expression(depth - 1) + ")";
      case 4: return (Below(2) ? "-" : "Not ") + Expression(depth - 1);
      case 5: {
        std::string call = Pick(kFunctions) + "(";
        const int n = Below(4);
        for (int k = 0; k < n; ++k) call += (k ? ", " : "") + Expression(depth - 1);
        return call + ")";
      }
      case 6: return Pick(kNames) + "(" + Expression(depth - 1) + ")";
      // A member of the dictionary, regular-expression, Err or K objects, applied to any name
      // whether or not it holds such an object.
      default: return Pick(kNames) + "." + Pick(std::vector<std::string>{"Count", "Item(1)", "Pattern", "Test(\"a1\")",
                                                                        "Execute(\"a1b2\")", "Keys", "Number", "Global",
                                                                        "v", "P", "M(1)"});
    }
  }

  std::string Block(int depth, int statements) {
    std::string out;
    for (int k = 0; k < statements; ++k) out += Statement(depth) + "\n";
    return out;
  }

  // Any statement, valid or not where it stands (an Exit outside its loop, a Function inside an
  // If): exercises the compiler's error paths.
  std::string Statement(int depth) {
    // At depth 0 only kinds 0 to 3 occur, and none of them contains a Block, so nesting ends
    // there.
    const int kind = depth <= 0 ? Below(4) : Below(14);
    switch (kind) {
      case 0: return Pick(kNames) + " = " + Expression(3);
      case 1: return "Set " + Pick(kNames) + " = " + Pick(std::vector<std::string>{
                         "CreateObject(\"Scripting.Dictionary\")", "New RegExp", "Nothing", Expression(1)});
      case 2: return Pick(kNames) + "(" + Expression(1) + ") = " + Expression(2);
      case 3: return Pick(std::vector<std::string>{"On Error Resume Next", "On Error GoTo 0", "Err.Clear",
                                                   "Dim " + Pick(kNames), "ReDim arr(" + Expression(1) + ")",
                                                   "ReDim Preserve arr(" + Expression(1) + ")", "Exit Do", "Exit For"});
      case 4: return "If " + Expression(2) + " Then\n" + Block(depth - 1, 2) + "Else\n" + Block(depth - 1, 1) + "End If";
      case 5: return "For i = " + Expression(1) + " To " + Expression(1) + "\n" + Block(depth - 1, 2) + "Next";
      case 6: return "Do While " + Expression(2) + "\n" + Block(depth - 1, 2) + "Loop";
      case 7: return "For Each x In " + Expression(2) + "\n" + Block(depth - 1, 1) + "Next";
      case 8: return "Select Case " + Expression(2) + "\nCase " + Expression(1) + "\n" + Block(depth - 1, 1) +
                     "Case " + Expression(1) + " To " + Expression(1) + "\n" + Block(depth - 1, 1) +
                     "Case Is > " + Expression(1) + "\nCase Else\n" + Block(depth - 1, 1) + "End Select";
      case 9: return "Function F(p)\n" + Block(depth - 1, 2) + "F = " + Expression(2) + "\nEnd Function";
      case 10: return "Sub S(ByVal p, q)\n" + Block(depth - 1, 2) + "End Sub";
      case 11: return "S " + Expression(1) + ", " + Pick(kNames);
      case 12: return "If " + Expression(1) + " Then " + Pick(kNames) + " = " + Expression(1) + " Else Exit Do";
      default: return "x = F(" + Expression(2) + ")";
    }
  }

  // A program that compiles: F and S defined once at the top level, Exit only inside its own
  // kind of loop, loops with small bounds, and run-time errors mostly resumed, so the run goes
  // deep into the engine instead of stopping at the first statement.
  std::string Program() {
    // Below(4) is nonzero for 1, 2 and 3, so three programs in four start with On Error Resume
    // Next.
    std::string out = Below(4) ? "On Error Resume Next\n" : "";
    out += "Dim a, b, t, x, i, d, re, arr, o\narr = Array(1, \"two\", 3.5)\n";
    out += Class();
    out += "Set d = CreateObject(\"Scripting.Dictionary\")\nSet re = New RegExp\n";
    // Every generated program defines F, which main's Eval("F(1)") calls; ValidBlock gets no loop
    // kind, so no Exit appears in the body.
    out += "Function F(p)\n" + ValidBlock(2, 2, "") + "F = " + Expression(2) + "\nEnd Function\n";
    out += "Sub S(ByVal p, q)\n" + ValidBlock(2, 2, "") + "End Sub\n";
    out += "Set o = New K\n";
    // The main body: four statements nested up to three levels, outside any loop.
    out += ValidBlock(3, 4, "");
    return out;
  }

  // A class K with fields, a property, a default method, and code in Class_Initialize and
  // Class_Terminate; its objects may hold each other (Set o.v = o).
  std::string Class() {
    std::string out = "Class K\n  Public v\n  Private w\n  Dim cells(2)\n";
    out += "  Private Sub Class_Initialize()\n    w = " + Expression(1) + "\n    cells(" + std::to_string(Below(3)) +
           ") = " + Expression(1) + "\n  End Sub\n";
    // Each object's Class_Terminate appends "T" to t; one class in three also runs a statement
    // there.
    out += "  Private Sub Class_Terminate()\n    t = t & \"T\"\n" + (Below(3) ? "" : ValidBlock(1, 1, "")) + "  End Sub\n";
    out += "  Public Property Get P()\n    P = w\n  End Property\n";
    out += std::string("  Public Property Let P(value)\n    w = value\n") + (Below(2) ? "" : "    If value = 0 Then Exit Property\n") +
           "  End Property\n";
    // M is the default member, so o(x) in ObjectStatement calls it; Set v = Me, in half the
    // classes, makes the object refer to itself.
    out += "  Public Default Function M(p)\n" + ValidBlock(1, 2, "") + "    M = " + Expression(2) + " & w\n" +
           (Below(2) ? "" : "    Set v = Me\n") + "  End Function\n";
    out += "End Class\n";
    return out;
  }

  // A statement on the class's object, or a With block over one of the objects.
  std::string ObjectStatement(int depth, const std::string& loop) {
    switch (Below(7)) {
      case 0: return "Set o = New K";
      case 1: return "o.P = " + Expression(2);
      case 2: return "x = o(" + Expression(1) + ") & o.P";
      // Set o.v = o builds a reference cycle, which the leak check in main then covers.
      case 3: return "Set o.v = " + Pick(std::vector<std::string>{"o", "New K", "Nothing", "d"});
      case 4: return "Set o = Nothing";
      // The loop kind passes through With, so an Exit inside it stays legal; ObjectStatement is
      // only reached from depth 1 or more, so depth - 1 is never negative.
      case 5: return "With o\n  .v = " + Expression(1) + "\n  .P = .v\n  t = t & .M(" + Expression(1) + ")\n" +
                     ValidBlock(depth - 1, 1, loop) + "End With";
      default: return "With " + Pick(std::vector<std::string>{"d", "re"}) + "\n" +
                      Pick(std::vector<std::string>{"  .Add " + Expression(1) + ", 1", "  .Pattern = " + Expression(1),
                                                    "  x = .Count", "  t = t & .Test(" + Expression(1) + ")"}) +
                      "\n" + ValidBlock(depth - 1, 1, loop) + "End With";
    }
  }

  // `loop` is the innermost loop's kind ("Do", "For" or ""), which decides the Exit allowed.
  std::string ValidBlock(int depth, int statements, const std::string& loop) {
    std::string out;
    for (int k = 0; k < statements; ++k) out += ValidStatement(depth, loop) + "\n";
    return out;
  }

  std::string ValidStatement(int depth, const std::string& loop) {
    // At depth 0 only kinds 0 to 5 occur, none nesting a block; kinds 13 and 14 both go to
    // ObjectStatement, doubling its weight.
    const int kind = depth <= 0 ? Below(6) : Below(15);
    switch (kind) {
      case 0: return Pick(kNames) + " = " + Expression(3);
      case 13:
      case 14: return ObjectStatement(depth, loop);
      case 1: return "Set " + Pick(std::vector<std::string>{"d", "re", "x"}) + " = " +
                     Pick(std::vector<std::string>{"CreateObject(\"Scripting.Dictionary\")", "New RegExp", "Nothing"});
      case 2: switch (Below(4)) {
          case 0: return "d.Add " + Expression(1) + ", " + Expression(1);
          case 1: return "d(" + Expression(1) + ") = " + Expression(1);
          case 2: return "re.Pattern = " + Expression(1);
          default: return "re.Global = " + Expression(1);
        }
      case 3: return Pick(std::vector<std::string>{"Err.Clear", "On Error Resume Next", "ReDim arr(" +
                                                   std::to_string(Below(20)) + ")",
                                                   "ReDim Preserve arr(" + std::to_string(Below(20)) + ")",
                                                   "arr(" + std::to_string(Below(3)) + ") = " + Expression(2)});
      case 4: return "S " + Expression(1) + ", " + Pick(kNames);
      // Exit names the innermost loop's own kind; outside any loop this becomes a call of F.
      case 5: return loop.empty() ? "x = F(" + Expression(2) + ")" : "Exit " + loop;
      // If and Select Case pass loop on unchanged, since an Exit inside them still leaves the
      // enclosing loop.
      case 6: return "If " + Expression(2) + " Then\n" + ValidBlock(depth - 1, 2, loop) + "ElseIf " + Expression(1) +
                     " Then\n" + ValidBlock(depth - 1, 1, loop) + "Else\n" + ValidBlock(depth - 1, 1, loop) + "End If";
      // Start 0 to 2, end 0 to 5, step 1, 2 or -1: For i = 0 To 5 runs six times, For i = 2 To 0
      // Step -1 three.
      case 7: return "For i = " + std::to_string(Below(3)) + " To " + std::to_string(Below(6)) +
                     Pick(std::vector<std::string>{"", " Step 2", " Step -1"}) + "\n" + ValidBlock(depth - 1, 2, "For") +
                     "Next";
      // With i = 0 and a bound of 3, the loop makes three passes unless its body assigns i.
      case 8: return "Do While i < " + std::to_string(Below(5)) + "\ni = i + 1\n" + ValidBlock(depth - 1, 2, "Do") +
                     "Loop";
      case 9: return "For Each x In " + Pick(std::vector<std::string>{"arr", "d.Keys", "Split(" + Expression(1) + ")",
                                                                      "re.Execute(" + Expression(1) + ")"}) +
                     "\n" + ValidBlock(depth - 1, 1, "For") + "Next";
      case 10: return "Select Case " + Expression(2) + "\nCase " + Expression(1) + ", " + Expression(1) + "\n" +
                      ValidBlock(depth - 1, 1, loop) + "Case Else\n" + ValidBlock(depth - 1, 1, loop) + "End Select";
      case 11: return "If d.Exists(" + Expression(1) + ") Then d.Remove " + Expression(1);
      default: return "t = t & " + Expression(2);
    }
  }

  // Cuts, copies, swaps and inserts pieces of a text.
  std::string Mutate(std::string text) {
    // One to six edits; the loop stops once erasures empty the text, keeping Below's argument
    // positive.
    const int edits = 1 + Below(6);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(text.size())));
      const std::size_t length = static_cast<std::size_t>(Below(12));
      switch (Below(6)) {
        case 0: text.erase(at, length); break;
        case 1: text.insert(at, text.substr(at, length)); break;
        case 2: text.insert(at, Pick(kOperators)); break;
        case 3: text.insert(at, " " + Pick(kFunctions) + "("); break;
        case 4: text[at] = "()\"#:_\n.,&'"[Below(12)]; break;
        // Any byte 0 to 255, so the text can hold NUL and bytes that are not valid UTF-8.
        default: text.insert(at, std::string(1, static_cast<char>(Below(256)))); break;
      }
    }
    return text;
  }

 private:
  std::mt19937 rng_;
};

// Reads the file as bytes; a path that cannot be opened yields an empty string, which Mutate
// returns unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  // Run time in seconds (default 60), then seed (default 1), then corpus files; atoi gives 0 for
  // non-numeric text, so a bad time ends the loop at once.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  std::vector<std::string> corpus;
  for (int k = 3; k < argc; ++k) corpus.push_back(ReadFile(argv[k]));
  Generator g(seed);
  const auto limit = std::chrono::milliseconds(300);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  long runs = 0, ranThrough = 0, values = 0, compileErrors = 0, runErrors = 0, timeouts = 0, findings = 0;
  while (Clock::now() < end) {
    std::string code;
    // One mode in four each: a valid program; a mutated corpus script, or a valid program when
    // there is no corpus; a mutated valid program; a random Block, mutated half the time.
    const int mode = g.Below(4);
    if (mode == 0 || (mode == 1 && corpus.empty())) code = g.Program();
    else if (mode == 1) code = g.Mutate(g.Pick(corpus));
    else if (mode == 2) code = g.Mutate(g.Program());
    else code = g.Below(2) ? g.Block(3, 4) : g.Mutate(g.Block(3, 4));
    const std::string expression = g.Below(2) ? g.Expression(3) : g.Mutate(g.Expression(3));
    const auto start = Clock::now();
    auto engine = nimbra::MakeVbScriptEngine(limit);
    // The object is registered as "context", a name kNames also draws, so generated scripts can
    // reach its non-ASCII title.
    auto context = nimbra::Dictionary::New();
    context->Set("DocumentTitle", "Отчёт_2026-12 draft.docx");
    engine->AddObject("context", context);
    try {
      // A compile error comes back as a value, not an exception, and nothing is then evaluated.
      if (const auto error = engine->AddCode(code)) {
        ++compileErrors;
        if (std::getenv("FUZZ_VERBOSE") != nullptr) {
          std::cout << "did not compile: " << error->description << " (line " << error->line << ": "
                    << error->sourceText << ")\n";
        }
      } else {
        ++ranThrough;
        // values counts a run only when both evaluations return; in the Block mode F may be
        // undefined, so F(1) can end in a script error.
        engine->Eval(expression);
        engine->Eval("F(1)");
        ++values;
      }
    } catch (const nimbra::Error& e) {
      if (e.Number() == nimbra::err::kScriptTimeout) ++timeouts;
      else ++runErrors;
    } catch (const std::exception& e) {
      ++findings;
      std::cout << "FINDING: exception " << e.what() << "\n--- code ---\n" << code << "\n--- expression ---\n"
                << expression << "\n";
    }
#ifdef NIMBRA_FUZZ_LEAK_CHECK
    // With FUZZ_LEAKS set, every run is checked for leaks at once, so a leak names its script
    // (slow: the whole heap is scanned each time).
    engine.reset();
    if (std::getenv("FUZZ_LEAKS") != nullptr && __lsan_do_recoverable_leak_check() != 0) {
      ++findings;
      std::cout << "FINDING: leak\n--- code ---\n" << code << "\n--- expression ---\n" << expression << "\n";
      // Stops at the first leak so the printed script is the one that leaked; the summary and exit
      // code 1 still follow.
      break;
    }
#endif
    const auto took = Clock::now() - start;
    // With the 300 ms limit, a run is a finding past 300 * 2 + 3000 = 3600 ms; with FUZZ_LEAKS
    // set, the engine's destruction and the heap scan fall inside this time too.
    if (took > limit * 2 + std::chrono::seconds(3)) {
      ++findings;
      std::cout << "FINDING: run took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                << " ms\n--- code ---\n" << code << "\n--- expression ---\n" << expression << "\n";
    }
    ++runs;
  }
  std::cout << runs << " scripts: " << ranThrough << " compiled and ran through, " << values
            << " of them evaluated both expressions; " << compileErrors
            << " did not compile or stopped at an error, " << runErrors << " ended in a run-time error, " << timeouts << " stopped at the time limit, " << findings
            << " findings\n";
  return findings == 0 ? 0 : 1;
}
