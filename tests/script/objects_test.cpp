// The objects scripts create (Dictionary, RegExp, FileSystemObject) and the named object
// "context" the program hands them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script_support.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

struct Case {
  const char* expression;
  const char* expected;
};

void ExpectAll(const char* family, const Case* begin, const Case* end, const std::string& code) {
  for (const Case* c = begin; c != end; ++c) {
    const test::ScriptOutcome outcome = test::RunScript(code, c->expression);
    EXPECT_TRUE(outcome.ok && outcome.value == c->expected)
        << family << ": " << c->expression << ": expected \"" << c->expected << "\", got " << test::Describe(outcome);
  }
}

TEST(ScriptObjects, Dictionary) {
  const char* code =
      "Set d = CreateObject(\"Scripting.Dictionary\")\n"
      "d.Add \"b\", 2\n"
      "d.Add \"a\", 1\n"
      "d(\"c\") = 3\n"
      "d.Item(\"a\") = 10\n"
      "d.Add 1, \"number one\"\n"
      "Set t = CreateObject(\"Scripting.Dictionary\")\n"
      "t.CompareMode = vbTextCompare\n"
      "t(\"Key\") = \"x\"\n";
  static const Case kCases[] = {
      {"Join(d.Keys, \",\")", "b,a,c,1"},
      {"Join(d.Items, \",\")", "2,10,3,number one"},
      {"d.Count", "4"},
      {"d.Exists(\"a\") & d.Exists(\"A\") & d.Exists(\"1\") & d.Exists(1)", "TrueFalseFalseTrue"},
      {"d(\"missing\") & d.Count", "5"},  // reading a missing key adds it
      {"t.Exists(\"KEY\") & t(\"kEy\")", "Truex"},
      {"Remove()", "c,1"},
      {"Rekey()", "z,a"},
  };
  ExpectAll("dictionary", std::begin(kCases), std::end(kCases),
            std::string(code) +
                "Function Remove()\n  d.Remove \"b\"\n  d.Remove \"a\"\n  Remove = Join(d.Keys, \",\")\nEnd Function\n"
                "Function Rekey()\n  d.RemoveAll\n  d(\"b\") = 1 : d(\"a\") = 2\n  d.Key(\"b\") = \"z\"\n"
                "  Rekey = Join(d.Keys, \",\")\nEnd Function\n");
}

TEST(ScriptObjects, RegExp) {
  const char* code =
      "Set re = New RegExp\n"
      "re.Pattern = \"(\\d{4})-(\\d{2})\"\n"
      "re.Global = True\n"
      "Set ms = re.Execute(\"from 2026-12 to 2027-01\")\n"
      "Set ci = CreateObject(\"VBScript.RegExp\")\n"
      "ci.Pattern = \"отчёт\"\n"
      "ci.IgnoreCase = True\n";
  static const Case kCases[] = {
      {"ms.Count & \" \" & ms(0) & \" \" & ms(1).Value", "2 2026-12 2027-01"},
      {"ms(1).FirstIndex & \" \" & ms(1).Length", "16 7"},
      {"ms(0).SubMatches(0) & \"/\" & ms(0).SubMatches(1) & \"/\" & ms(0).SubMatches.Count", "2026/12/2"},
      {"re.Replace(\"2026-12 and 2027-01\", \"$2.$1\")", "12.2026 and 01.2027"},
      {"re.Replace(\"x 2026-12\", \"[$&] $$\")", "x [2026-12] $"},
      {"re.Test(\"no date\") & re.Test(\"1999-05\")", "FalseTrue"},
      {"ci.Test(\"ГОДОВОЙ ОТЧЁТ\") & ci.Execute(\"Годовой Отчёт\")(0).FirstIndex", "True8"},
      {"First(\"a1b22c333\")", "1"},
      {"Everything(\"a1b22c333\")", "1|22|333|"},
      {"Multi()", "2"},
  };
  ExpectAll("regexp", std::begin(kCases), std::end(kCases),
            std::string(code) +
                "Function First(s)\n  Set r = New RegExp\n  r.Pattern = \"\\d+\"\n  First = r.Replace(s, \"\")\n"
                "  First = r.Execute(s)(0)\nEnd Function\n"
                "Function Everything(s)\n  Set r = New RegExp\n  r.Pattern = \"\\d+\"\n  r.Global = True\n"
                "  For Each m In r.Execute(s)\n    Everything = Everything & m.Value & \"|\"\n  Next\nEnd Function\n"
                "Function Multi()\n  Set r = New RegExp\n  r.Pattern = \"^x\"\n  r.Global = True\n"
                "  r.Multiline = True\n  Multi = r.Execute(\"x1\" & vbLf & \"x2\").Count\nEnd Function\n");
}

// The language's pattern syntax and match rules, as macro authors rely on them.
TEST(ScriptObjects, RegExpPatternSyntax) {
  const char* code =
      "Function M(pattern, subject)\n"
      "  Set re = New RegExp\n  re.Pattern = pattern\n  re.Global = True\n"
      "  For Each hit In re.Execute(subject)\n    M = M & \"[\" & hit.FirstIndex & \":\" & hit.Value & \"]\"\n  Next\n"
      "End Function\n"
      "Function R(pattern, subject, replacement)\n"
      "  Set re = New RegExp\n  re.Pattern = pattern\n  re.Global = True\n  R = re.Replace(subject, replacement)\n"
      "End Function\n";
  static const Case kCases[] = {
      {"M(\"\\x41\\u0416\", \"xAЖ\")", "[1:AЖ]"},                      // \xhh and \uhhhh escapes
      {"M(\"a$\", \"a\" & vbLf)", ""},                                 // $ ends the text, not a last line
      {"M(\"^b\", \"a\" & vbLf & \"b\")", ""},                         // ^ starts the text without Multiline
      {"M(\"\\w+(?=!)\", \"hey you!\")", "[4:you]"},                   // lookahead
      {"M(\"(\\w)\\1\", \"abba cddc\")", "[1:bb][6:dd]"},              // back reference
      {"M(\"\\d*\", \"a1\")", "[0:][1:1][2:]"},                        // empty matches step on one character
      {"M(\"[^]\", \"ab\")", "[0:a][1:b]"},                            // the class of every character
      {"M(\".\", \"a\" & vbLf & \"b\")", "[0:a][2:b]"},                // a dot stops at a line end
      {"M(\"\\w+\", \"ab\u00e9c\")", "[0:ab][3:c]"},                     // \w is ASCII letters, digits and _
      {"R(\"x*\", \"abc\", \"-\")", "-a-b-c-"},
      {"R(\"(a)|(b)\", \"ab\", \"<$1|$2>\")", "<a|><|b>"},            // a group that took no part is empty
      {"R(\"(\\d)\", \"7\", \"$`$'$3$\")", "$3$"},                     // unknown group numbers stay as written
      {"R(\"(o)\", \"foo\", \"$11\")", "fo1o1"},                       // $11 is $1 then 1 with one group
  };
  ExpectAll("regexp syntax", std::begin(kCases), std::end(kCases), code);
}

// A match that would need more work or memory than the matcher allows ends as an error the code
// can handle, whatever the pattern and the length of the text; the process goes on.
TEST(ScriptObjects, RegExpThatWouldRunAwayIsAnError) {
  struct LimitCase {
    const char* pattern;
    const char* subject;
    bool mayMatch;  // a matcher may manage this one within its limits
  };
  static const LimitCase kCases[] = {
      {"^(a+)+$", "String(40, \"a\") & \"b\"", false},   // backtracks without end
      {"^(a|b)*$", "String(400000, \"a\")", true},       // one backtracking point per character
      {"^(\\w+\\s?)*$", "String(5000, \"x\") & \"!\"", false},
  };
  for (const LimitCase& c : kCases) {
    const std::string code = std::string("Function Try()\n  Set r = New RegExp\n  r.Pattern = \"") + c.pattern +
                             "\"\n  On Error Resume Next\n  t = r.Test(" + c.subject +
                             ")\n  Try = Err.Number & \" \" & t\nEnd Function\n";
    // The matcher's own limits end these within about a second of processor time; the run's
    // time limit is set far above that so a busy machine cannot turn the case into error 1015.
    const test::ScriptOutcome outcome = test::RunScript(code, "Try()", std::chrono::minutes(2));
    ASSERT_TRUE(outcome.ok) << c.pattern << ": " << test::Describe(outcome);
    RecordProperty(c.pattern, outcome.value);  // which way it went, in the test's XML report
    if (outcome.value == "28 ") continue;  // Out of stack space, handled by the code
    EXPECT_TRUE(c.mayMatch && outcome.value == "0 True") << c.pattern << ": got " << outcome.value;
  }
}

// Execute gives at most 2^20 matches (as many as an array holds); Replace streams its matches and
// has no such limit. A million matches take a while under the sanitizers on a busy machine: a
// longer time limit than a macro's.
TEST(ScriptObjects, RegExpWithMoreMatchesThanExecuteMayGive) {
  const std::string code = "Set re = New RegExp\nre.Pattern = \"a\"\nre.Global = True\ns = String(1100000, \"a\")\n";
  const test::ScriptOutcome replaced = test::RunScript(code, "Len(re.Replace(s, \"bc\"))", std::chrono::seconds(120));
  EXPECT_TRUE(replaced.ok && replaced.value == "2200000") << test::Describe(replaced);
  const test::ScriptOutcome executed = test::RunScript(code, "re.Execute(s).Count", std::chrono::seconds(120));
  EXPECT_FALSE(executed.ok);
  EXPECT_EQ(executed.number, 7) << test::Describe(executed);
}

TEST(ScriptObjects, FileSystemObjectPathsAndExistence) {
  test_support::ScratchFolder folder("nimbra-script-test");
  test_support::WriteFileBytes(folder / "present.txt", "x");
  const std::string code = "Set fso = CreateObject(\"Scripting.FileSystemObject\")\nroot = \"" + folder.Path() + "\"\n";
  static const Case kCases[] = {
      {"fso.GetFileName(\"/home/a/Report.final.pdf\")", "Report.final.pdf"},
      {"fso.GetBaseName(\"/home/a/Report.final.pdf\")", "Report.final"},
      {"fso.GetExtensionName(\"/home/a/Report.final.pdf\")", "pdf"},
      {"fso.GetParentFolderName(\"/home/a/Report.pdf\")", "/home/a"},
      {"fso.GetFileName(\"C:\\Docs\\Отчёт.doc\")", "Отчёт.doc"},
      {"fso.GetBaseName(\"noextension\") & \"|\" & fso.GetExtensionName(\"noextension\")", "noextension|"},
      {"fso.BuildPath(\"/out\", \"a.pdf\") & \" \" & fso.BuildPath(\"/out/\", \"a.pdf\")", "/out/a.pdf /out/a.pdf"},
      {"fso.FileExists(root & \"/present.txt\") & fso.FileExists(root & \"/absent.txt\")", "TrueFalse"},
      {"fso.FolderExists(root) & fso.FolderExists(root & \"/present.txt\")", "TrueFalse"},
  };
  ExpectAll("filesystem", std::begin(kCases), std::end(kCases), code);
}

TEST(ScriptObjects, ContextGivesTheDocumentTitle) {
  static const Case kCases[] = {
      {"context(\"DocumentTitle\")", "Отчёт: Q3/2026 (draft)"},
      {"context.Item(\"DocumentTitle\")", "Отчёт: Q3/2026 (draft)"},
      {"Len(context(\"DocumentTitle\"))", "22"},
      {"context.Exists(\"DocumentTitle\") & context.Count", "True1"},
      {"TitleWords()", "3"},
  };
  ExpectAll("context", std::begin(kCases), std::end(kCases),
            "Function TitleWords()\n  TitleWords = UBound(Split(context(\"DocumentTitle\"), \" \")) + 1\nEnd Function\n");
}

TEST(ScriptObjects, CreateObjectReachesInstalledComponents) {
  test_support::ScratchFolder folder("nimbra-script-test");
  test_support::ScopedEnv env("NIMBRA_REGISTRY", folder / "registry.reg");
  void* library = ::dlopen(NIMBRA_TEST_COMPONENT, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto reg = reinterpret_cast<long (*)()>(::dlsym(library, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), 0);
  static const Case kCases[] = {
      {"TypeName(t) & \" \" & t.Total", "Tally 8"},
      {"half & \" \" & TypeName(half)", "4.5 Double"},  // an in/out argument comes back
      {"Join(t.Names, \",\")", "one,two"},
  };
  ExpectAll("component", std::begin(kCases), std::end(kCases),
            "Set t = CreateObject(\"nimbratest.Tally\")\nt.Add 2\nt.Add 3, 2\nt.Split 9, half\n");
  const test::ScriptOutcome failed = test::RunScript("Set t = CreateObject(\"nimbratest.Tally\")", "t.Fail(1001, \"refused\")");
  EXPECT_EQ(failed.number, 1001) << test::Describe(failed);
  EXPECT_EQ(failed.description, "refused");
}

// Dictionaries that hold themselves or each other are freed with the engine (shared ownership
// alone would keep such a cycle for the rest of the process), and those the code let go of are
// not kept either.
TEST(ScriptObjects, DictionariesHoldingEachOtherAreFreedWithTheEngine) {
  std::vector<std::weak_ptr<Object>> made;
  {
    script::Interpreter interpreter;
    interpreter.AddCode(
        "Set d = CreateObject(\"Scripting.Dictionary\")\n"
        "d.Add \"me\", d\n"
        "Set a = CreateObject(\"Scripting.Dictionary\")\n"
        "Set b = CreateObject(\"Scripting.Dictionary\")\n"
        "a.Add \"b\", b\n"
        "b.Add a, Array(a, d)\n"
        "For i = 1 To 1000\n"
        "  Set t = CreateObject(\"Scripting.Dictionary\")\n"
        "  t.Add \"t\", t\n"
        "Next\n"
        "Set self = d(\"me\")\n"
        "pair = b(a)\n");
    for (const char* name : {"d", "a", "b", "t"}) made.push_back(interpreter.Eval(name).ObjectValue());
    EXPECT_EQ(interpreter.Eval("self Is d").ToText(), "True");
    EXPECT_EQ(interpreter.Eval("pair(0) Is a And pair(1) Is d").ToText(), "True");
  }
  for (const auto& dictionary : made) EXPECT_TRUE(dictionary.expired());
}

}  // namespace
}  // namespace nimbra
