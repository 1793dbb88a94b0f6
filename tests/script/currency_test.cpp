// The Currency subtype: CCur, the kind of value each operator gives with it, exact comparison,
// the functions that take it, and its errors.
#include <gtest/gtest.h>

#include "script_support.h"

namespace nimbra {
namespace {

struct Case {
  const char* expression;
  const char* expected;
};

// K(x) shows the kind of a value beside its text: "Currency 1.5".
constexpr const char* kKindAndValue = "Function K(v)\n  K = TypeName(v) & \" \" & v\nEnd Function";

// Every case runs with K defined, so any expression may call it.
void ExpectAll(const char* group, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    const test::ScriptOutcome outcome = test::RunScript(kKindAndValue, c->expression);
    EXPECT_TRUE(outcome.ok && outcome.value == c->expected)
        << group << ": " << c->expression << ": expected \"" << c->expected << "\", got "
        << test::Describe(outcome);
  }
}

TEST(ScriptCurrency, ConversionsToAndFromCurrency) {
  // Conversions round to four places. True gives -1 and Empty gives 0. A Date gives its serial,
  // where 1900-01-01 12:00 is 2.5, and 1.5 converts back to 1899-12-31 12:00.
  static const Case kCases[] = {
      {"VarType(CCur(1)) & \" \" & TypeName(CCur(1)) & \" \" & vbCurrency", "6 Currency 6"},
      {"CStr(CCur(1.23456)) & \" \" & CCur(30) & \" \" & CCur(\"1.50\") & \" \" & CCur(-0.5)",
       "1.2346 30 1.5 -0.5"},
      // Halves go to the even neighbour; a text is read exactly, so "1.00005" is a true half.
      {"CCur(2.00005) & \" \" & CCur(\"1.00005\") & \" \" & CCur(\"1.00015\") & \" \" & "
       "CCur(\"1.000051\")",
       "2 1 1.0002 1.0001"},
      {"CCur(\"922337203685477.5807\") & \" \" & CCur(\"-922337203685477.5808\")",
       "922337203685477.5807 -922337203685477.5808"},
      {"K(CCur(\"&HFF\")) & \" \" & CCur(True) & \" \" & CCur(Empty) & \" \" & CCur(#1900-01-01 "
       "12:00#)",
       "Currency 255 -1 0 2.5"},
      {"CInt(CCur(2.5)) & \" \" & CLng(CCur(3.5)) & \" \" & K(CDbl(CCur(1.23456))) & \" \" & "
       "K(CByte(CCur(7)))",
       "2 4 Double 1.2346 Byte 7"},
      {"CBool(CCur(0.0001)) & \" \" & IsNumeric(CCur(0)) & \" \" & K(CDate(CCur(1.5)))",
       "True True Date 1899-12-31 12:00:00"},
  };
  ExpectAll("conversion", std::begin(kCases), std::end(kCases));
}

// + and - rank Currency above every other number but a Date; * ranks a Double above it; / always
// gives a Double; \ and Mod give a Long.
TEST(ScriptCurrency, KindOfEachOperatorsResult) {
  // Results keep four places, with halves going to even: 1 - 0.00004 = 0.99996 rounds to 1, 1.0001
  // * 0.5 = 0.50005 to 0.5, and 1.0003 * 0.5 = 0.50015 to 0.5002. True counts as -1, so CCur(1) +
  // True is 0. Null prints as nothing, so K shows only the type and a space.
  static const Case kCases[] = {
      {"K(CCur(0.1) + CCur(0.2) - CCur(0.3))", "Currency 0"},
      {"K(CCur(1.5) + 1)", "Currency 2.5"},
      {"K(2 - CCur(0.0001))", "Currency 1.9999"},
      {"K(CCur(1) + CByte(1))", "Currency 2"},
      {"K(CCur(1) + 2147483647)", "Currency 2147483648"},
      {"K(CCur(1.5) + 0.25)", "Currency 1.75"},
      {"K(CCur(1) - 0.00004)", "Currency 1"},
      {"K(CCur(1) + \"2.5\")", "Currency 3.5"},
      {"K(CCur(1) + True)", "Currency 0"},
      {"K(Empty + CCur(1.5))", "Currency 1.5"},
      {"K(CCur(2.5) * 2)", "Currency 5"},
      {"K(CCur(1.0001) * CCur(0.5)) & \" \" & CCur(1.0003) * CCur(0.5)", "Currency 0.5 0.5002"},
      {"K(CCur(1.5) * 1.5)", "Double 2.25"},
      {"K(CCur(10) / CCur(4))", "Double 2.5"},
      {"K(CCur(7) \\ 2) & \" \" & K(CCur(7.5) Mod 2)", "Long 3 Long 0"},
      {"K(-CCur(1.5)) & \" \" & K(+CCur(1.5))", "Currency -1.5 Currency 1.5"},
      {"K(CCur(2) ^ 2)", "Double 4"},
      {"K(#2026-01-01# + CCur(1.5))", "Date 2026-01-02 12:00:00"},
      {"K(Null + CCur(1))", "Null "},
      {"K(CCur(3) And 1) & \" \" & K(Not CCur(0))", "Long 1 Long -1"},
      {"K(CCur(1) & \"\")", "String 1"},
  };
  ExpectAll("operators", std::begin(kCases), std::end(kCases));
}

// All 19 digits take part in a comparison, so the .5807 tail keeps the maximum apart from both its
// neighbour and the whole number 922337203685477.
TEST(ScriptCurrency, ComparisonsAreExact) {
  static const Case kCases[] = {
      {"CCur(1.5) = 1.5", "True"},
      {"CCur(0.1) + CCur(0.2) = CCur(0.3)", "True"},
      {"CCur(1) < 2 And CCur(-1) < CCur(0)", "True"},
      // 19 digits: as doubles both would be 922337203685477.625.
      {"CCur(\"922337203685477.5807\") > CCur(\"922337203685477.5806\")", "True"},
      {"CCur(\"922337203685477.5807\") = 922337203685477", "False"},
  };
  ExpectAll("comparison", std::begin(kCases), std::end(kCases));
}

TEST(ScriptCurrency, FunctionsKeepOrTakeCurrency) {
  // Round(CCur(1.2345), 3) gives 1.234 because the half goes to the even digit. Len measures the
  // printed text 12.5, which is four characters.
  static const Case kCases[] = {
      {"K(Int(CCur(-2.5))) & \" \" & K(Fix(CCur(-2.5)))", "Currency -3 Currency -2"},
      {"K(Abs(CCur(-1.25))) & \" \" & K(Sgn(CCur(-3)))", "Currency 1.25 Integer -1"},
      {"K(Round(CCur(2.5))) & \" \" & K(Round(CCur(1.23456), 2)) & \" \" & Round(CCur(1.2345), 3)",
       "Currency 2 Currency 1.23 1.234"},
      {"FormatCurrency(CCur(1234.5)) & \" \" & FormatNumber(CCur(-0.5), 1) & \" \" & "
       "FormatPercent(CCur(0.25))",
       "$1,234.50 -0.5 25.00%"},
      {"Hex(CCur(255)) & \" \" & Len(CCur(12.5))", "FF 4"},
  };
  ExpectAll("functions", std::begin(kCases), std::end(kCases));
}

TEST(ScriptCurrency, OutOfRangeAndMisuseAreErrors) {
  // Each expression must fail with the listed number rather than give a value. The range ends at
  // 922337203685477.5807 and -922337203685477.5808, so one unit past either end fails, as do
  // negating or taking Abs of the minimum and sums or products beyond it.
  static const struct {
    const char* expression;
    long number;
  } kCases[] = {
      {"CCur(\"922337203685477.5808\")", 6},
      {"CCur(-1E15)", 6},
      {"CCur(\"900000000000000\") * 11", 6},  // no widening to Double as integers do
      {"CCur(\"900000000000000\") + CCur(\"900000000000000\")", 6},
      {"-CCur(\"-922337203685477.5808\")", 6},
      {"Abs(CCur(\"-922337203685477.5808\"))", 6},
      {"CCur(\"abc\")", 13},
      {"CCur(Null)", 94},
      {"CCur(1) / 0", 11},
  };
  for (const auto& c : kCases) {
    const test::ScriptOutcome outcome = test::RunScript("", c.expression);
    EXPECT_TRUE(!outcome.ok && outcome.number == c.number)
        << c.expression << ": expected error " << c.number << ", got " << test::Describe(outcome);
  }
}

}  // namespace
}  // namespace nimbra
