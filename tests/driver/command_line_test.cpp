// The command-line grammar, the message escapes and the rule for one argument and for several.
#include "gui/driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace nimbra {
namespace {

using P = std::pair<std::string, std::string>;
using Pairs = std::vector<P>;

Pairs Parsed(std::string_view text) {
  Pairs out;
  DictionaryPtr params = ParseCommandLine(text);
  for (const auto& e : *params) out.emplace_back(e.key, e.value.Text());
  return out;
}

TEST(ParseCommandLine, ReadsTheItemsOfTheGrammar) {
  struct Case {
    const char* text;
    Pairs expected;
  };
  const std::vector<Case> cases = {
      // The monitor's job form: quoted values, doubled quotation marks, ", " separators.
      {R"(ps="C:\a b\x.ps", sessionid="7", doc="Say ""hi""", printer="P")",
       {P{"ps", R"(C:\a b\x.ps)"}, P{"sessionid", "7"}, P{"doc", R"(Say "hi")"},
        P{"printer", "P"}}},
      {R"(msg="Line1\nLine2", icon="error")", {P{"msg", R"(Line1\nLine2)"}, P{"icon", "error"}}},
      // A leading "/" or "-" of a name is dropped.
      {"/ps=x.ps -doc=y", {P{"ps", "x.ps"}, P{"doc", "y"}}},
      // A bare word gets the empty value.
      {"debug", {P{"debug", ""}}},
      {R"(a="1" debug b=2)", {P{"a", "1"}, P{"debug", ""}, P{"b", "2"}}},
      // After an unquoted value, a word without "=" belongs to the value: a path may hold blanks.
      {"a=1 debug b=2", {P{"a", "1 debug"}, P{"b", "2"}}},
      // Names keep their case.
      {R"(PS="x.ps")", {P{"PS", "x.ps"}}},
      // Separators: comma, blank, comma and blanks, surrounding blanks.
      {"  a=1,b=2 c=3,   d=4  ", {P{"a", "1"}, P{"b", "2"}, P{"c", "3"}, P{"d", "4"}}},
      // Values are trimmed, also inside quotation marks.
      {R"(a="  x y  ")", {P{"a", "x y"}}},
      // An unterminated quote takes the rest of the text.
      {R"(a="x, b=2)", {P{"a", "x, b=2"}}},
      // Line breaks inside a quoted value pass as they are.
      {"msg=\"one\r\ntwo\"", {P{"msg", "one\r\ntwo"}}},
      // A quoted name.
      {R"("my name"=v)", {P{"my name", "v"}}},
      // Empty value followed by another item.
      {"doc= printer=P", {P{"doc", ""}, P{"printer", "P"}}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
  }
}

TEST(ParseCommandLine, DuplicateNameFailsWithTheDictionaryErrorNamingIt) {
  try {
    ParseCommandLine("ps=a.ps ps=b.ps");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kKeyExists);
    EXPECT_NE(e.Description().find("'ps'"), std::string::npos) << e.Description();
    EXPECT_NE(e.Source().find("ParseCommandLine"), std::string::npos) << e.Source();
  }
  // "/ps" and "ps" are the same name once the prefix is dropped; "PS" is another name.
  EXPECT_THROW(ParseCommandLine("/ps=a -ps=b"), Error);
  EXPECT_NO_THROW(ParseCommandLine("ps=a PS=b"));
}

TEST(ParseCommandLine, VeryLongInputEndsWithAResult) {
  // One 100 000-character value, and 100 000 characters of separators and quotation marks.
  std::string longValue = "ps=\"" + std::string(100000, 'x') + "\"";
  auto params = ParseCommandLine(longValue);
  EXPECT_EQ(params->Item("ps").size(), 100000u);

  std::string noise;
  for (int i = 0; noise.size() < 100000; ++i) noise += "n" + std::to_string(i) + "=\"\"\"\",  ";
  EXPECT_GT(ParseCommandLine(noise)->Count(), 5000u);

  EXPECT_THROW(ParseCommandLine(std::string(100000, ',')), Error);  // the empty name twice
  auto equals = ParseCommandLine(std::string(100000, '='));         // the empty name once
  EXPECT_EQ(equals->Item(""), std::string(99999, '='));
}

TEST(DecodeMessage, ReplacesTheEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(Line1\nLine2)", "Line1\rLine2"},
      {R"(Line1\rLine2)", "Line1\nLine2"},
      {R"(a\tb)", "a\tb"},
      {R"(C:\\temp)", R"(C:\temp)"},
      {R"(a\qb)", "aqb"},
      {R"(end\)", "end"},
      {R"(\\\\)", R"(\\)"},
      {"", ""},
      {"plain \xd1\x84 text", "plain \xd1\x84 text"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeMessage(in), out) << in;
}

// One rule for every way gui is started: the monitor's single argument, one argument a person
// typed in the grammar, and arguments a shell split (and took the quotation marks from).
TEST(ParseArguments, ReadsEveryFormAsAPersonMeansIt) {
  struct Case {
    const char* how;
    std::vector<const char*> args;  // argv[1..]
    Pairs parsed;
  };
  const std::vector<Case> cases = {
      {"the monitor's job argument",
       {R"(ps="/tmp/a b.ps", sessionid="7", doc="Say ""hi""", printer="Nimbra_Creator")"},
       {P{"ps", "/tmp/a b.ps"}, P{"sessionid", "7"}, P{"doc", R"(Say "hi")"},
        P{"printer", "Nimbra_Creator"}}},
      {"the monitor's message argument",
       {R"(msg="Paused, try later.\nBye", icon="exclamation")"},
       {P{"msg", R"(Paused, try later.\nBye)"}, P{"icon", "exclamation"}}},
      {"one argument in the grammar, unquoted",
       {"/ps=x.ps -doc=y"},
       {P{"ps", "x.ps"}, P{"doc", "y"}}},
      {"one argument with commas",
       {"ps=/tmp/two.ps, sessionid=c3, printer=P"},
       {P{"ps", "/tmp/two.ps"}, P{"sessionid", "c3"}, P{"printer", "P"}}},
      {"one argument whose path has a blank", {"ps=/tmp/a b.ps"}, {P{"ps", "/tmp/a b.ps"}}},
      {"one argument whose message has blanks and a comma",
       {"msg=hello, dear world"},
       {P{"msg", "hello, dear world"}}},
      {"one argument ending in separators", {"msg=hello, "}, {P{"msg", "hello"}}},
      {"shell-split, quotes removed",
       {"ps=/tmp/a b.ps", "sessionid=7", "printer=P"},
       {P{"ps", "/tmp/a b.ps"}, P{"sessionid", "7"}, P{"printer", "P"}}},
      {"shell-split with the grammar's commas",
       {"ps=/tmp/two.ps,", "sessionid=c3,", "printer=Nimbra_Creator"},
       {P{"ps", "/tmp/two.ps"}, P{"sessionid", "c3"}, P{"printer", "Nimbra_Creator"}}},
      {"shell-split message with a trailing comma",
       {"msg=hello,", "icon=error"},
       {P{"msg", "hello"}, P{"icon", "error"}}},
      {"shell-split message that looks like items",
       {"msg=Set x=1, y=2 now", "icon=error"},
       {P{"msg", "Set x=1, y=2 now"}, P{"icon", "error"}}},
      {"shell-split quotes inside a value",
       {"doc=Say \"hi\", ok", "-printer=P"},
       {P{"doc", R"(Say "hi", ok)"}, P{"printer", "P"}}},
      {"shell-split argument that kept its quotation marks",
       {R"(ps="/a b.ps", doc="x")", "printer=P"},
       {P{"ps", "/a b.ps"}, P{"doc", "x"}, P{"printer", "P"}}},
      {"shell-split bare word and empty value", {"debug", "doc="}, {P{"debug", ""}, P{"doc", ""}}},
      {"no arguments", {}, {}},
  };
  for (const auto& c : cases) {
    Pairs out;
    const std::vector<std::string> args(c.args.begin(), c.args.end());
    const DictionaryPtr params = ParseArguments(args);
    for (const auto& e : *params) out.emplace_back(e.key, e.value.Text());
    EXPECT_EQ(out, c.parsed) << c.how;
  }
  // A name given twice fails also across arguments.
  EXPECT_THROW(ParseArguments(std::vector<std::string>{std::string("ps=a.ps"), "-ps=b.ps"}), Error);
}

}  // namespace
}  // namespace nimbra
