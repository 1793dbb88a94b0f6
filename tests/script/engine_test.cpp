// The engine behind script macros: the time limit, and the macro contract of the settings
// (macro files of the application folder, the region marker, errors of a rejected file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/error.h"
#include "script/guarded_run.h"
#include "script/vbscript_engine.h"
#include "script_support.h"
#include "settings/script_engine.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;

TEST(ScriptEngine, CodeThatLoopsForEverIsStoppedAtTheTimeLimit) {
  struct Case {
    const char* name;
    const char* code;
    const char* expression;
    const char* what;
  };
  // Each case hides endless work in a different place. These are a function, errors swallowed by
  // On Error Resume Next, a Step 0 loop, code that runs while the file is added, and
  // Class_Terminate running when x is set to Nothing.
  const Case cases[] = {
      {"endless loop in a function", "Function Spin()\n  Do\n  Loop\nEnd Function", "Spin()",
       "the script macro 'Spin()'"},
      {"errors resumed in an endless loop", "Function Spin()\n  On Error Resume Next\n  Do\n    x = 1 / 0\n  Loop\nEnd Function",
       "Spin()", "the script macro 'Spin()'"},
      {"step 0", "Function Spin()\n  For i = 1 To 2 Step 0\n  Next\nEnd Function", "Spin()", "the script macro 'Spin()'"},
      {"endless top-level code", "While True\nWend", "", "the macro code"},
      {"endless class_terminate",
       "Class K\n  Private Sub Class_Terminate()\n    Do\n    Loop\n  End Sub\nEnd Class\n"
       "Function Drop()\n  Set x = New K\n  Set x = Nothing\n  Drop = 1\nEnd Function",
       "Drop()", "the script macro 'Drop()'"},
      {"class_terminate that makes objects without end",
       "Class K\n  Private Sub Class_Terminate()\n    Dim k\n    Do\n      Set k = New K\n    Loop\n  End Sub\nEnd Class\n"
       "Function Drop()\n  On Error Resume Next\n  Set x = New K\n  Set x = Nothing\n  Drop = 1\nEnd Function",
       "Drop()", "the script macro 'Drop()'"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, with a 200 ms limit that the message prints as 0.2 seconds.
    auto engine = MakeVbScriptEngine(200ms);
    const auto start = std::chrono::steady_clock::now();
    try {
      // The top-level case times out here, inside AddCode, which is why its message names the
      // macro code. The other cases are accepted and time out later in Eval.
      auto added = engine->AddCode(c.code);
      ASSERT_FALSE(added.has_value()) << c.name;
      engine->Eval(c.expression);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), err::kScriptTimeout) << c.name;
      EXPECT_EQ(e.Description(), std::string("Script macro stopped: ") + c.what + " did not finish within 0.2 seconds.")
          << c.name;
    }
    // The bound checks that the call came back soon after the limit instead of hanging.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
    // Stopped by the interpreter itself, not left behind: the engine goes on.
    EXPECT_EQ(engine->Eval("1 + 1"), std::optional<std::string>("2")) << c.name;
  }
}

TEST(ScriptEngine, AnEngineStaysUsableAfterAStoppedExpression) {
  auto engine = MakeVbScriptEngine(200ms);
  // AddCode must give an empty result, meaning both functions were accepted.
  ASSERT_FALSE(engine->AddCode("Function Spin()\n Do\n Loop\nEnd Function\nFunction Two()\n Two = 2\nEnd Function"));
  EXPECT_THROW(engine->Eval("Spin()"), Error);
  // Two still works after Spin was stopped, so stopping an expression keeps the code already
  // added.
  EXPECT_EQ(engine->Eval("Two() + 1"), std::optional<std::string>("3"));
}

TEST(ScriptEngine, WorkThatIgnoresTheLimitIsLeftBehind) {
  // A regular expression can keep a thread busy where the interpreter cannot look at the clock;
  // the wait for it still ends.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  // RunGuarded gives false once 100 ms pass without the work ending, and it does not wait out the
  // 600 ms sleep.
  const bool finished = script::RunGuarded(
      [flag] {
        std::this_thread::sleep_for(600ms);
        *flag = true;
      },
      100ms);
  EXPECT_FALSE(finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(*flag);
  std::this_thread::sleep_for(700ms);  // the work ends by itself and frees what it holds
  EXPECT_TRUE(*flag);
  // Work that ends in time gives true, and an Error thrown by the work comes through to the
  // caller.
  EXPECT_TRUE(script::RunGuarded([] {}, 1s));
  EXPECT_THROW(script::RunGuarded([] { throw Error(5, "inner"); }, 1s), Error);
}

// Eval gives text only for values that print. Null, arrays and objects give nothing, while Empty
// prints as an empty string.
TEST(ScriptEngine, ResultsThatAreNoTextGiveNothing) {
  auto engine = MakeVbScriptEngine();
  EXPECT_EQ(engine->Eval("Null"), std::nullopt);
  EXPECT_EQ(engine->Eval("Array(1)"), std::nullopt);
  EXPECT_EQ(engine->Eval("CreateObject(\"Scripting.Dictionary\")"), std::nullopt);
  EXPECT_EQ(engine->Eval("Empty"), std::optional<std::string>(""));
  EXPECT_EQ(engine->Eval("New RegExp"), std::nullopt);
}

// The settings' script macros with this engine and macro files in an application folder.
class ScriptMacroFiles : public ::testing::Test {
 protected:
  // Points the application folder at the scratch folder and creates its macros subfolder, where
  // the macro files are placed.
  void SetUp() override {
    env_.Set("NIMBRA_APP_FOLDER", app_.Path());
    std::filesystem::create_directory(app_ / "macros");
  }
  void CopyMacro(const std::string& name) {
    // Copies a macro file byte for byte from the test data folder into the macros subfolder.
    test_support::WriteFileBytes(app_ / ("macros/" + name),
                                 test_support::ReadFileBytes(std::string(NIMBRA_TEST_DATA) + "/macros/" + name));
  }

  static ScriptMacros VbScriptMacros() {
    return ScriptMacros([] { return MakeVbScriptEngine(); });
  }

  test_support::ScratchFolder app_{"nimbra-script-macros"};
  test_support::ScopedEnv env_;
  ScriptMacros scripts_ = VbScriptMacros();
};

TEST_F(ScriptMacroFiles, MacroFilesCleanTitlesAndChooseDestinations) {
  for (const char* name : {"title_cleaner.vbs", "date_folder.vbs", "destination.vbs", "archive_folder.vbs"}) {
    CopyMacro(name);
  }
  struct Case {
    const char* title;
    const char* expression;
    const char* expected;
  };
  // Two titles are each checked with two expressions. The empty title yields the fallback values
  // Untitled and Other.
  const Case cases[] = {
      {"Editor - invoice_2026-12  ACME.docx", "CleanTitle()", "invoice 2026-12 ACME"},
      {"Editor - invoice_2026-12  ACME.docx", "Destination()", "Invoices"},
      {"Форма заявки.odt", "CleanTitle() & \"|\" & Destination()", "Форма заявки|Forms"},
      {"2026 plan.TXT", "Destination()", "Numbered"},
      {"", "CleanTitle() & \"|\" & Destination()", "Untitled|Other"},
      {"notes", "Len(DateFolder())", "7"},
      {"Editor - invoice_2026-12  acme.docx", "ArchiveFolder()", "2026_ACME"},
      {"notes", "ArchiveFolder() = Year(Date) & \"_Unsorted\"", "True"},
  };
  for (const Case& c : cases) {
    scripts_ = VbScriptMacros();  // a new engine: the context's title is the case's
    EXPECT_EQ(scripts_.Evaluate(c.expression, c.title), c.expected)
        << c.title << " / " << c.expression;
  }
}

TEST_F(ScriptMacroFiles, TheHeaderBeforeTheMarkerIsNoCode) {
  // Everything before the marker line is skipped, so the prose line never has to compile. Here the
  // marker is lower case, and the next test writes it in capitals.
  test_support::WriteFileBytes(app_ / "macros/header.vbs",
                               "This header is prose, not code: it would not compile.\r\n"
                               "rem -- macro region begins\r\n"
                               "Function Header()\r\n  Header = \"loaded\"\r\nEnd Function\r\n");
  EXPECT_EQ(scripts_.Evaluate("Header()", "t"), "loaded");
}

TEST_F(ScriptMacroFiles, ARejectedFileFailsWithItsPathLineAndSource) {
  test_support::WriteFileBytes(app_ / "macros/broken.vbs",
                               "' header\r\nREM -- MACRO REGION BEGINS\r\nFunction Broken()\r\n"
                               "  Broken = (1 + \r\nEnd Function\r\n");
  try {
    scripts_.Evaluate("Broken()", "t");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1023);
    EXPECT_EQ(e.Description(), "Error adding macro source code from file '" + app_.Path() +
                                   "/macros/broken.vbs'.\r\n\r\nExpected expression\r\nLine 2 position 17\r\n"
                                   "  Broken = (1 + ");
  }
}

TEST_F(ScriptMacroFiles, ARuntimeErrorOfAFileIsReportedLikeACompileError) {
  // With no marker, lines count from the start of the file. The file compiles, but CInt fails
  // while its code runs, and the error keeps number 13 inside the same message layout as a compile
  // error.
  test_support::WriteFileBytes(app_ / "macros/runtime.vbs", "x = 1\r\ny = CInt(\"many\")\r\n");
  try {
    scripts_.Evaluate("x", "t");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 13);
    EXPECT_EQ(e.Description(), "Error adding macro source code from file '" + app_.Path() +
                                   "/macros/runtime.vbs'.\r\n\r\nType mismatch\r\nLine 2 position 1\r\n"
                                   "y = CInt(\"many\")");
  }
}

TEST_F(ScriptMacroFiles, AnExpressionErrorReachesTheCaller) {
  // context("DocumentTitle") gives the title passed to Evaluate, and UCase turns ёлка into ЁЛКА.
  EXPECT_EQ(scripts_.Evaluate("UCase(context(\"DocumentTitle\"))", "ёлка"), "ЁЛКА");
  try {
    // An error in the expression itself reaches the caller with its bare description, without the
    // file path and line wrapper.
    scripts_.Evaluate("1 / 0", "t");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 11);
    EXPECT_EQ(e.Description(), "Division by zero");
  }
}

}  // namespace
}  // namespace nimbra
