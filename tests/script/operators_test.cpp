// Operators and the implicit conversions between kinds of values: the value and the kind of
// value each combination gives.
#include <gtest/gtest.h>

#include "script_support.h"

namespace nimbra {
namespace {

// One expression and the exact text its value must show.
struct Case {
  const char* expression;
  const char* expected;
};

// Each expression runs in its own engine after the same code, empty by default. A case passes only
// if the run succeeds and the text matches exactly, so an error and a wrong value fail alike.
void ExpectAll(const Case* begin, const Case* end, const char* code = "") {
  for (const Case* c = begin; c != end; ++c) {
    const test::ScriptOutcome outcome = test::RunScript(code, c->expression);
    EXPECT_TRUE(outcome.ok && outcome.value == c->expected)
        << c->expression << ": expected \"" << c->expected << "\", got " << test::Describe(outcome);
  }
}

TEST(ScriptOperators, ArithmeticValues) {
  static const Case kCases[] = {
      {"1 + 2 * 3", "7"},        {"(1 + 2) * 3", "9"},     {"7 / 2", "3.5"},
      {"7 \\ 2", "3"},           {"-7 \\ 2", "-3"},        {"7 Mod 3", "1"},
      {"-7 Mod 3", "-1"},        {"7.6 Mod 3", "2"},       {"2 ^ 10", "1024"},
      {"-2 ^ 2", "-4"},          {"2 ^ -1", "0.5"},        {"2 ^ 3 ^ 2", "64"},
      {"10 - 2 - 3", "5"},       {"&HFF + &O10", "263"},   {"&HFFFF", "-1"},
      {"1.5E3 + .5", "1500.5"},  {"0.1 + 0.2", "0.3"},     {"32767 + 1", "32768"},
      {"2147483647 + 1", "2147483648"},                    {"-(-32768)", "32768"},
      {"5 \\ 2.5", "2"},  // 2.5 rounds to 2 (half to even)
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

// Results widen only when needed. 32767 + 1 moves from Integer to Long, and 2147483647 + 1 moves
// to Double. Two Bytes stay Byte while the sum fits: 1 + 2 does, but 200 + 100 = 300 becomes
// Integer. / and ^ always give Double here.
TEST(ScriptOperators, KindsOfResults) {
  static const Case kCases[] = {
      {"TypeName(1 + 1)", "Integer"},          {"TypeName(32767 + 1)", "Long"},
      {"TypeName(2147483647 + 1)", "Double"},  {"TypeName(6 / 3)", "Double"},
      {"TypeName(7 \\ 2)", "Integer"},         {"TypeName(\"1\" + 1)", "Double"},
      {"TypeName(True + True)", "Integer"},    {"TypeName(Empty + Empty)", "Integer"},
      {"TypeName(#2026-01-01# + 1)", "Date"},  {"TypeName(#2026-01-02# - #2026-01-01#)", "Double"},
      {"TypeName(1 & 2)", "String"},           {"TypeName(Null + 1)", "Null"},
      {"TypeName(True And False)", "Boolean"}, {"TypeName(12 And 10)", "Integer"},
      {"TypeName(CByte(1) + CByte(2))", "Byte"}, {"TypeName(CByte(200) + CByte(100))", "Integer"},
      {"TypeName(2 ^ 2)", "Double"},
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

// + adds when either side is a number, so "3" + 4 is 7, but it joins two texts, so "3" + "4" is
// "34". True + 1 is 0 because True counts as -1.
TEST(ScriptOperators, ConversionsInOperators) {
  static const Case kCases[] = {
      {"\"3\" + 4", "7"},            {"\"3\" + \"4\"", "34"},       {"\"3\" & 4", "34"},
      {"\"3\" * \"4\"", "12"},       {"Empty + \"x\"", "x"},        {"Empty + 5", "5"},
      {"True + 1", "0"},             {"\"abc\" & Empty & Null", "abc"}, {"1.5 & \"\"", "1.5"},
      {"#2026-03-01# + 1", "2026-03-02"}, {"#2026-03-01# - 1", "2026-02-28"},
      {"\"&H10\" + 0", "16"},        {"\" 12 \" + 1", "13"},
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

// Mixed comparisons put any number below any text, so 1 < "1" is True. Texts compare by character
// and case, so "a" = "A" is False.
TEST(ScriptOperators, Comparisons) {
  static const Case kCases[] = {
      {"1 < 2", "True"},             {"\"a\" < \"b\"", "True"},        {"\"a\" = \"A\"", "False"},
      {"\"abc\" > \"abd\"", "False"}, {"2 <> 2", "False"},             {"3 >= 3", "True"},
      {"1 < \"1\"", "True"},          // a number is less than a text
      {"Empty = 0", "True"},          {"Empty = \"\"", "True"},        {"TypeName(Null = 1)", "Null"},
      {"#2026-01-01# < #2026-01-02#", "True"}, {"\"Ж\" > \"Я\"", "False"},
      {"True = -1", "True"},
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

// With Null the known side can decide: Null And False is False, Null Or True is True, and
// otherwise Null stays. "Not 1 = 2" is True, so = binds tighter than Not. On numbers the operators
// work bitwise: 12 And 10 is 8.
TEST(ScriptOperators, LogicalOperators) {
  static const Case kCases[] = {
      {"True And False", "False"},    {"True Or False", "True"},     {"True Xor True", "False"},
      {"Not True", "False"},          {"Not 0", "-1"},               {"12 And 10", "8"},
      {"12 Or 3", "15"},              {"5 Xor 1", "4"},              {"True Eqv True", "True"},
      {"False Imp False", "True"},    {"Not 1 = 2", "True"},         {"1 = 1 And 2 = 2", "True"},
      {"TypeName(Null And True)", "Null"}, {"Null And False", "False"}, {"Null Or True", "True"},
      {"TypeName(Not Null)", "Null"}, {"\"True\" And True", "True"},
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

// Date literals print as year-month-day whatever form they were written in, and a time part adds
// seconds.
TEST(ScriptOperators, LiteralsAndConstants) {
  static const Case kCases[] = {
      {"\"say \"\"hi\"\"\"", "say \"hi\""}, {"#12/24/2026#", "2026-12-24"},
      {"#2026-12-24 18:30#", "2026-12-24 18:30:00"}, {"Len(vbCrLf)", "2"},
      {"vbTextCompare + vbSaturday", "8"}, {"TypeName(Nothing)", "Nothing"},
      {"TypeName(Empty) & TypeName(Null)", "EmptyNull"},
  };
  ExpectAll(std::begin(kCases), std::end(kCases));
}

}  // namespace
}  // namespace nimbra
