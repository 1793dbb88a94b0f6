// The built-in functions by family, with Unicode text where characters count.
#include <gtest/gtest.h>

#include "script_support.h"

namespace nimbra {
namespace {

// One expression and the exact text its result must print as.
struct Case {
  const char* expression;
  const char* expected;
};

// Runs each case in its own script with the shared code in front, so a failing case names its
// family, expression and outcome while the other cases still run.
void ExpectAll(const char* family, const Case* begin, const Case* end, const char* code = "") {
  for (const Case* c = begin; c != end; ++c) {
    const test::ScriptOutcome outcome = test::RunScript(code, c->expression);
    EXPECT_TRUE(outcome.ok && outcome.value == c->expected)
        << family << ": " << c->expression << ": expected \"" << c->expected << "\", got " << test::Describe(outcome);
  }
}

TEST(ScriptBuiltins, TextFunctions) {
  // Len counts characters, not UTF-8 bytes, so Привет has 6. Escape writes characters below 256 as
  // %XX (ä is %E4) and larger ones as %uXXXX (Ж is %u0416). Unescape leaves the invalid %zz and
  // the trailing % as they are.
  static const Case kCases[] = {
      {"Len(\"Привет\")", "6"},                 {"Len(123)", "3"},
      {"Escape(\"a b&ä/Ж\")", "a%20b%26%E4/%u0416"},
      {"Unescape(\"a%20b%26%E4/%u0416%zz%\")", "a b&ä/Ж%zz%"},
      {"TypeName(Len(Null))", "Null"},           {"Left(\"Привет\", 3)", "При"},
      {"Right(\"Привет\", 2)", "ет"},            {"Left(\"ab\", 5)", "ab"},
      {"Mid(\"Привет мир\", 8)", "мир"},        {"Mid(\"abcdef\", 2, 3)", "bcd"},
      {"Mid(\"abc\", 9)", ""},                   {"InStr(\"Отчёт: итог\", \":\")", "6"},
      {"InStr(4, \"abcabc\", \"b\")", "5"},      {"InStr(\"abc\", \"x\")", "0"},
      {"InStr(1, \"ABC\", \"b\", vbTextCompare)", "2"}, {"InStr(\"abc\", \"\")", "1"},
      {"InStrRev(\"a/b/c\", \"/\")", "4"},       {"InStrRev(\"a/b/c\", \"/\", 3)", "2"},
      {"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"}, {"Replace(\"a-b-c\", \"-\", \"\", 1, 1)", "ab-c"},
      {"Replace(\"aXbxc\", \"x\", \"_\", 1, -1, vbTextCompare)", "a_b_c"},
      {"Replace(\"abcabc\", \"b\", \"B\", 3)", "caBc"},
      {"UCase(\"ёж abc\")", "ЁЖ ABC"},    {"LCase(\"ÄÖÜ ДОК\")", "äöü док"},
      {"\"[\" & Trim(\"  x y  \") & \"]\"", "[x y]"}, {"\"[\" & LTrim(\"  x \") & \"]\"", "[x ]"},
      {"\"[\" & RTrim(\"  x \") & \"]\"", "[  x]"}, {"\"[\" & Space(3) & \"]\"", "[   ]"},
      {"String(3, \"ж\")", "жжж"},               {"String(2, 65)", "AA"},
      {"StrReverse(\"абв\")", "вба"},            {"StrComp(\"a\", \"B\")", "1"},
      {"StrComp(\"a\", \"B\", 1)", "-1"},        {"StrComp(\"x\", \"x\")", "0"},
      {"Join(Split(\"a,b,,c\", \",\"), \"|\")", "a|b||c"}, {"UBound(Split(\"\"))", "-1"},
      {"UBound(Split(\"a b c\"))", "2"},         {"Join(Split(\"a,b,c\", \",\", 2), \"|\")", "a|b,c"},
      {"Join(Array(1, \"x\", True))", "1 x True"}, {"Chr(65) & ChrW(1046)", "AЖ"},
      {"Asc(\"A\") & \" \" & AscW(\"Ж\")", "65 1046"}, {"Len(Chr(233))", "1"},
  };
  ExpectAll("text", std::begin(kCases), std::end(kCases));
}

TEST(ScriptBuiltins, ConversionsAndTests) {
  // CInt sends halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
  // FormatNumber instead turns 0.5 into 1 and -0.25 into -.3. RGB packs red + green*256 +
  // blue*65536, so RGB(1, 2, 3) is 1 + 512 + 196608 = 197121, and 300 is held to 255, giving
  // 16711680. Hex(-1) is four digits because -1 is an Integer, while -1& is a Long.
  static const Case kCases[] = {
      {"CStr(2.5) & CStr(True) & CStr(Empty)", "2.5True"}, {"CInt(2.5) & CInt(3.5) & CInt(\"-1.5\")", "24-2"},
      {"CLng(\"123456\") + 1", "123457"},         {"CDbl(\"1.25\") * 2", "2.5"},
      {"CBool(\"true\") & CBool(0) & CBool(\"1\")", "TrueFalseTrue"},
      {"CDate(\"2026-12-12 08:05:00\")", "2026-12-12 08:05:00"}, {"CDate(\"December 24, 2026\")", "2026-12-24"},
      {"Int(-2.5) & Fix(-2.5) & Int(2.9)", "-3-22"}, {"Abs(-3) & Abs(\"-1.5\")", "31.5"},
      {"Round(2.5) & Round(3.5) & Round(2.567, 2)", "242.57"}, {"Sgn(-4) & Sgn(0)", "-10"},
      {"Hex(255) & \" \" & Hex(-1) & \" \" & Hex(-1&)", "FF FFFF FFFFFFFF"}, {"Oct(8)", "10"},
      {"IsNumeric(\"12.5\") & IsNumeric(\"abc\") & IsNumeric(Empty) & IsNumeric(Null)", "TrueFalseTrueFalse"},
      {"IsEmpty(Empty) & IsEmpty(\"\") & IsNull(Null)", "TrueFalseTrue"},
      {"IsArray(Array()) & IsArray(\"a\") & IsObject(Nothing)", "TrueFalseTrue"},
      {"IsDate(\"2026-02-30\") & IsDate(\"2026-02-28\") & IsDate(#1/1/2026#)", "FalseTrueTrue"},
      {"TypeName(CByte(1)) & TypeName(1&) & TypeName(\"\") & TypeName(Array())", "ByteLongStringVariant()"},
      {"TypeName(CreateObject(\"Scripting.Dictionary\")) & TypeName(New RegExp)", "DictionaryIRegExp2"},
      {"VarType(1) & VarType(\"s\") & VarType(Array()) & VarType(Now)", "288204"
                                                                         "7"},
      {"FormatNumber(1234567.891)", "1,234,567.89"}, {"FormatNumber(0.5, 0)", "1"},
      {"FormatNumber(-0.25, 1, 0)", "-.3"},  {"FormatNumber(-5, 2, -1, -1)", "(5.00)"},
      {"FormatNumber(1234.5, 1, -1, 0, 0)", "1234.5"},
      {"FormatCurrency(1234.5) & \" \" & FormatCurrency(-3) & \" \" & FormatCurrency(-3, 0, , -1)", "$1,234.50 -$3.00 ($3)"},
      {"FormatCurrency(0.456, 1, 0)", "$.5"},
      {"FormatPercent(0.256) & \" \" & FormatPercent(-0.5, 0) & \" \" & FormatPercent(12.3456, 1, , -1, 0)",
       "25.60% -50% 1234.6%"},
      {"FormatPercent(-0.001, 1, , -1)", "(0.1%)"},
      {"RGB(255, 0, 0) & \" \" & RGB(1, 2, 3) & \" \" & RGB(0, 0, 300)", "255 197121 16711680"},
      {"CCur(1.23456) & \" \" & CCur(\"1.03125\") & \" \" & CCur(-1.09375)", "1.2346 1.0312 -1.0938"},
      {"Sqr(16) & \" \" & Int(Exp(1) * 1000)", "4 2718"},
  };
  ExpectAll("conversion", std::begin(kCases), std::end(kCases));
}

TEST(ScriptBuiltins, ArrayFunctions) {
  // Filter keeps the entries that contain the text, ignoring case under vbTextCompare, or the
  // entries without it when the third argument is False.
  static const Case kCases[] = {
      {"UBound(Array(1, 2, 3)) & LBound(Array(1, 2, 3))", "20"}, {"UBound(Array())", "-1"},
      {"Join(Filter(Array(\"Report\", \"memo\", \"report 2\"), \"rep\", True, vbTextCompare), \";\")",
       "Report;report 2"},
      {"Join(Filter(Array(\"a1\", \"b2\", \"a3\"), \"a\", False), \";\")", "b2"},
      {"m(1, 0) & UBound(m, 1) & UBound(m, 2)", "x12"},
  };
  // The shared code declares m with upper bounds 1 and 2 and fills one element, so UBound can be
  // read for each dimension.
  ExpectAll("array", std::begin(kCases), std::end(kCases), "Dim m(1, 2)\nm(1, 0) = \"x\"");
}

// 2026-01-01 is a Thursday, so with weeks starting on Sunday, January 4 opens week 2. With the
// first week needing four days of the new year, 2027-01-01 still falls in week 53.
TEST(ScriptBuiltins, DateFunctions) {
  // d is Saturday 2026-12-12, so Weekday gives 7 counting from Sunday and 6 counting from Monday,
  // and DatePart "y" gives 334 + 12 = 346. DateSerial carries over, so 2026-02-29 becomes
  // 2026-03-01 and day 0 of January is 2025-12-31. DateAdd by months stops at the month's last
  // day, so January 31 plus one month is February 28. DateDiff counts boundaries crossed, so Dec
  // 31 to Jan 1 is one year.
  static const Case kCases[] = {
      {"Year(d) & \"-\" & Month(d) & \"-\" & Day(d)", "2026-12-12"},
      {"Hour(d) & \":\" & Minute(d) & \":\" & Second(d)", "14:5:9"},
      {"Weekday(d) & \" \" & Weekday(d, vbMonday)", "7 6"},
      {"WeekdayName(Weekday(d)) & \" \" & WeekdayName(1, True, vbMonday)", "Saturday Mon"},
      {"MonthName(12) & \" \" & MonthName(2, True)", "December Feb"},
      {"DateSerial(2026, 2, 29)", "2026-03-01"}, {"DateSerial(2026, 13, 1)", "2027-01-01"},
      {"DateSerial(26, 1, 0)", "2025-12-31"},     {"TimeSerial(25, 0, 0)", "1899-12-31 01:00:00"},
      {"TimeSerial(8, 90, 0)", "09:30:00"},
      {"DateAdd(\"m\", 1, #2026-01-31#)", "2026-02-28"}, {"DateAdd(\"yyyy\", -1, #2024-02-29#)", "2023-02-28"},
      {"DateAdd(\"d\", 30, #2026-12-12#)", "2027-01-11"}, {"DateAdd(\"h\", 12, d)", "2026-12-13 02:05:09"},
      {"DateAdd(\"ww\", 2, #2026-12-12#)", "2026-12-26"}, {"DateAdd(\"q\", 1, #2026-11-30#)", "2027-02-28"},
      {"DateDiff(\"d\", #2026-01-01#, #2026-12-12#)", "345"}, {"DateDiff(\"m\", #2026-01-31#, #2026-02-01#)", "1"},
      {"DateDiff(\"yyyy\", #2025-12-31#, #2026-01-01#)", "1"}, {"DateDiff(\"h\", #2026-01-01 23:59#, #2026-01-02 00:01#)", "1"},
      {"DateDiff(\"ww\", #2026-12-12#, #2026-12-13#)", "1"}, {"DateDiff(\"s\", #10:00:00#, #10:01:30#)", "90"},
      {"DatePart(\"q\", d) & \" \" & DatePart(\"y\", d) & \" \" & DatePart(\"ww\", #2026-01-04#)", "4 346 2"},
      {"DatePart(\"ww\", #2027-01-01#, vbMonday, vbFirstFourDays) & \" \" & "
       "DatePart(\"ww\", #2026-12-28#, vbMonday, vbFirstFourDays) & \" \" & "
       "DatePart(\"ww\", #2026-01-01#, vbSunday, vbFirstFullWeek)",
       "53 53 52"},
      {"FormatDateTime(d, vbShortDate) & \"|\" & FormatDateTime(d, vbLongTime) & \"|\" & FormatDateTime(d, vbShortTime)",
       "2026-12-12|14:05:09|14:05"},
      {"FormatDateTime(d, vbLongDate)", "Saturday, December 12, 2026"},
      {"FormatDateTime(d)", "2026-12-12 14:05:09"}, {"FormatDateTime(#2026-12-12#)", "2026-12-12"},
      {"DateValue(d) & \"|\" & TimeValue(d)", "2026-12-12|14:05:09"},
      {"Year(\"2026-05-04\")", "2026"},
      {"TypeName(Now) & TypeName(Date) & TypeName(Time)", "DateDateDate"},
      {"Abs(DateDiff(\"s\", Now, Date + Time)) <= 1", "True"},
  };
  // Every case gets d set first. The last case allows one second because the clock can tick
  // between reading Now and reading Date + Time.
  ExpectAll("date", std::begin(kCases), std::end(kCases), "d = #2026-12-12 14:05:09#");
}

}  // namespace
}  // namespace nimbra
