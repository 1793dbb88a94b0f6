// Date and time functions.
#include <chrono>
#include <cmath>

#include "platform/text.h"
#include "script/builtins.h"
#include "script/coercion.h"
#include "script/date_time.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Serials count days from 1899-12-30, with the fraction as the time of day, so these bounds keep
// every checked result between years 100 and 9999.
constexpr double kMinSerial = -657434.0;     // 100-01-01
constexpr double kMaxSerial = 2958465.99999;  // 9999-12-31 23:59:59

// Computed dates from DateSerial, TimeSerial, DateValue, TimeValue and DateAdd pass through here,
// so NaN, infinity or an out-of-range serial becomes an invalid procedure call instead of a Date.
Variant DateResult(double serial) {
  if (!std::isfinite(serial) || serial < kMinSerial || serial > kMaxSerial) throw RuntimeError(err::kInvalidProcedureCall);
  return Variant::Date(serial);
}

// Tests the value that Scalar yields, not the raw argument.
bool IsNull(const Variant& v) { return Scalar(v).IsNull(); }

// Coerces the argument to a serial, then splits it into calendar and clock fields.
DateParts PartsArg(const Variant& v) { return PartsOfSerial(ToDateSerial(v)); }

double DayPart(double serial) { return std::trunc(serial); }
// For negative serials the time is kept as a positive fraction: -1.25 gives day part -1 and time
// part 0.25.
double TimePart(double serial) { return std::fabs(serial - std::trunc(serial)); }

Variant Now(std::vector<Variant>&) { return Variant::Date(NowSerial()); }
// Flooring drops the time of day, leaving midnight of today.
Variant Date(std::vector<Variant>&) { return Variant::Date(std::floor(NowSerial())); }
Variant Time(std::vector<Variant>&) {
  const double now = NowSerial();
  // Keeps only the fraction, a time on day 0 in the range [0, 1).
  return Variant::Date(now - std::floor(now));
}
Variant Timer(std::vector<Variant>&) {
  const double now = NowSerial();
  // Seconds since midnight, rounded to whole seconds: a fraction of 0.5 gives 43200.
  return Variant::Double(std::round((now - std::floor(now)) * 86400.0));
}

// The member pointer picks the DateParts field, so one template serves Year through Second, each
// narrowed to a 16-bit Integer.
template <int DateParts::*Field>
Variant Part(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  return Variant::Integer(static_cast<std::int16_t>(PartsArg(a[0]).*Field));
}

// 0 (vbUseSystemDayOfWeek) counts as Sunday.
int FirstDayArg(const std::vector<Variant>& a, std::size_t index) {
  // An omitted first-day argument means Sunday (1); values outside 0..7 throw.
  if (!Given(a, index)) return 1;
  const long day = ToLong(a[index]);
  if (day < 0 || day > 7) throw RuntimeError(err::kInvalidProcedureCall);
  return day == 0 ? 1 : static_cast<int>(day);
}

// Rebases a Sunday-based weekday onto firstDay, always giving 1..7: with firstDay 2, a sundayBased
// 2 gives 1 and a sundayBased 1 gives 7.
int WeekdayFrom(int sundayBased, int firstDay) { return (sundayBased - firstDay + 7) % 7 + 1; }

Variant Weekday(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  return Variant::Integer(static_cast<std::int16_t>(WeekdayFrom(PartsArg(a[0]).weekday, FirstDayArg(a, 1))));
}

Variant WeekdayName(std::vector<Variant>& a) {
  const long n = ToLong(a[0]);
  const bool abbreviate = Given(a, 1) && ToBool(a[1]);
  // The first-day argument is checked before the range of n, so a bad first day is reported first.
  const int first = FirstDayArg(a, 2);
  if (n < 1 || n > 7) throw RuntimeError(err::kInvalidProcedureCall);
  // Counts n from the first day: n 1 with first 2 gives 2, and n 7 with first 2 wraps to 1.
  return Variant::String(WeekdayNameOf((static_cast<int>(n) - 1 + first - 1) % 7 + 1, abbreviate));
}

Variant MonthName(std::vector<Variant>& a) {
  const bool abbreviate = Given(a, 1) && ToBool(a[1]);
  return Variant::String(MonthNameOf(static_cast<int>(ToLong(a[0])), abbreviate));
}

Variant DateSerial(std::vector<Variant>& a) {
  long year = ToLong(a[0]);
  // Two-digit years are windowed: 5 becomes 2005 and 45 becomes 1945; negative years and years of
  // 100 or more stay as given.
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  return DateResult(SerialOfDate(year, ToLong(a[1]), ToLong(a[2])));
}

Variant TimeSerial(std::vector<Variant>& a) {
  // If SerialOfTime yields -0.25, the day part becomes -1 and the time 0.75, so the result is a
  // day and time before day 0.
  const double t = SerialOfTime(ToLong(a[0]), ToLong(a[1]), ToLong(a[2]));
  // A negative time counts back from 1899-12-30 the way serials do before that day.
  return DateResult(t >= 0 ? t : JoinSerial(std::floor(t), t - std::floor(t)));
}

Variant DateValue(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  // Truncation toward zero keeps the whole days and drops the time for negative serials as well.
  return DateResult(DayPart(ToDateSerial(a[0])));
}

Variant TimeValue(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  // Yields only the time fraction, between 0 and 1, as a Date on day 0.
  return DateResult(TimePart(ToDateSerial(a[0])));
}

enum class Interval { kYear, kQuarter, kMonth, kDayOfYear, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };

// Matching ignores case but must be exact. Any other text, including an empty string, throws an
// invalid procedure call.
Interval IntervalArg(const Variant& v) {
  const std::string s = AsciiLowerCase(ToText(v));
  if (s == "yyyy") return Interval::kYear;
  if (s == "q") return Interval::kQuarter;
  if (s == "m") return Interval::kMonth;
  if (s == "y") return Interval::kDayOfYear;
  if (s == "d") return Interval::kDay;
  if (s == "w") return Interval::kWeekday;
  if (s == "ww") return Interval::kWeek;
  if (s == "h") return Interval::kHour;
  if (s == "n") return Interval::kMinute;
  if (s == "s") return Interval::kSecond;
  throw RuntimeError(err::kInvalidProcedureCall);
}

// Months added keep the day, or take the month's last day when it has fewer.
double AddMonths(double serial, long long months) {
  const DateParts p = PartsOfSerial(serial);
  // Counts months from year 0 so that adding months works on one integer.
  const long long total = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
  const long long year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const long long month = total - year * 12 + 1;
  const double firstOfNext = SerialOfDate(year, month + 1, 1);
  // The last day of the target month is the day before the first of the next month, so January 31
  // plus one month clamps to February 28 or 29.
  const double last = PartsOfSerial(firstOfNext - 1).day;
  const double day = SerialOfDate(year, month, std::min<long long>(p.day, static_cast<long long>(last)));
  // The time of day from the input is carried over unchanged.
  return JoinSerial(day, TimePart(serial));
}

Variant DateAdd(std::vector<Variant>& a) {
  const Interval interval = IntervalArg(a[0]);
  const double number = ToDouble(a[1]);
  // The interval and number are coerced before the Null check, so a bad interval still throws when
  // the date is Null.
  if (IsNull(a[2])) return Variant::Null();
  const double serial = ToDateSerial(a[2]);
  // Fractions are truncated toward zero: 1.9 adds 1 and -1.9 adds -1.
  const double n = std::trunc(number);
  // The cap keeps the month products and serial arithmetic within range; DateResult still checks
  // the final date.
  if (std::fabs(n) > 1e7) throw RuntimeError(err::kInvalidProcedureCall);
  double result = 0;
  switch (interval) {
    case Interval::kYear: result = AddMonths(serial, static_cast<long long>(n) * 12); break;
    case Interval::kQuarter: result = AddMonths(serial, static_cast<long long>(n) * 3); break;
    case Interval::kMonth: result = AddMonths(serial, static_cast<long long>(n)); break;
    case Interval::kDayOfYear:
    case Interval::kDay:
    // Day of year, day and weekday all add plain calendar days here.
    case Interval::kWeekday: result = serial + n; break;
    case Interval::kWeek: result = serial + 7 * n; break;
    // Sub-day intervals add fractions of a day: 6 hours adds 0.25.
    case Interval::kHour: result = serial + n / 24; break;
    case Interval::kMinute: result = serial + n / 1440; break;
    case Interval::kSecond: result = serial + n / 86400; break;
  }
  return DateResult(result);
}

long long SecondsOf(double serial) {
  // The day and time parts are recombined with the serial's sign: -1.25 gives -86400 - 21600 =
  // -108000 seconds.
  return static_cast<long long>(std::llround(DayPart(serial) * 86400.0 + (serial < 0 ? -1 : 1) * TimePart(serial) * 86400.0));
}

// The whole days since 1899-12-30 of the start of the week that holds `serial`.
long long WeekStart(double serial, int firstDay) {
  const long long day = static_cast<long long>(std::floor(serial));
  // The position within the week, counted from firstDay, is 1..7, so subtracting weekday - 1 steps
  // back to the first day of that week.
  const int weekday = WeekdayFrom(PartsOfSerial(serial).weekday, firstDay);
  return day - (weekday - 1);
}

Variant DateDiff(std::vector<Variant>& a) {
  const Interval interval = IntervalArg(a[0]);
  if (IsNull(a[1]) || IsNull(a[2])) return Variant::Null();
  const double d1 = ToDateSerial(a[1]);
  const double d2 = ToDateSerial(a[2]);
  // The first-day argument is index 3, after the interval and the two dates.
  const int firstDay = FirstDayArg(a, 3);
  const DateParts p1 = PartsOfSerial(d1), p2 = PartsOfSerial(d2);
  long long r = 0;
  // Rounds toward minus infinity so that hour and minute buckets also line up before day 0: -1
  // second falls in hour -1, not hour 0.
  auto floorDiv = [](long long x, long long y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
  switch (interval) {
    // Counts calendar boundaries crossed, not elapsed spans: December 31 to January 1 gives 1
    // year.
    case Interval::kYear: r = p2.year - p1.year; break;
    case Interval::kQuarter: r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case Interval::kMonth: r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case Interval::kDayOfYear:
    // Flooring each serial ignores the times, so 23:59 to 00:01 the next day counts as one day.
    case Interval::kDay: r = static_cast<long long>(std::floor(d2)) - static_cast<long long>(std::floor(d1)); break;
    // Counts whole 7-day spans; integer division truncates toward zero for negative differences.
    case Interval::kWeekday: r = (static_cast<long long>(std::floor(d2)) - static_cast<long long>(std::floor(d1))) / 7; break;
    // Both week starts fall on firstDay, so their difference is an exact multiple of 7 and counts
    // week boundaries crossed.
    case Interval::kWeek: r = (WeekStart(d2, firstDay) - WeekStart(d1, firstDay)) / 7; break;
    case Interval::kHour: r = floorDiv(SecondsOf(d2), 3600) - floorDiv(SecondsOf(d1), 3600); break;
    case Interval::kMinute: r = floorDiv(SecondsOf(d2), 60) - floorDiv(SecondsOf(d1), 60); break;
    case Interval::kSecond: r = SecondsOf(d2) - SecondsOf(d1); break;
  }
  return IntegralVariant(static_cast<double>(r));
}

// The week of the year: week 1 holds January 1 (vbFirstJan1, 1), or is the first week with at
// least four days of the year (vbFirstFourDays, 2), or the first full week (vbFirstFullWeek, 3).
long WeekOfYear(double serial, int firstDay, long firstWeek) {
  const int year = PartsOfSerial(serial).year;
  auto firstWeekStart = [&](int y) {
    const double jan1 = SerialOfDate(y, 1, 1);
    long long start = WeekStart(jan1, firstDay);
    // Counts how many days of the week holding January 1 fall in the new year: if January 1 is the
    // fifth day of its week, only 3 do.
    const long long daysInYear = 7 - (static_cast<long long>(jan1) - start);
    // Too few days in the new year moves week 1 one week later under modes 2 and 3.
    if ((firstWeek == 2 && daysInYear < 4) || (firstWeek == 3 && daysInYear < 7)) start += 7;
    return start;
  };
  long long start = firstWeekStart(year);
  // A date before week 1 of its own year belongs to the last week of the previous year; the year
  // check keeps year - 1 at 100 or later, matching kMinSerial.
  if (WeekStart(serial, firstDay) < start && year > 100) start = firstWeekStart(year - 1);
  // A date in the same week as start gives 1, and each later week adds one.
  return static_cast<long>((WeekStart(serial, firstDay) - start) / 7) + 1;
}

Variant DatePart(std::vector<Variant>& a) {
  const Interval interval = IntervalArg(a[0]);
  if (IsNull(a[1])) return Variant::Null();
  const double serial = ToDateSerial(a[1]);
  // Here the first day is argument index 2, and the first-week mode is index 3.
  const int firstDay = FirstDayArg(a, 2);
  const DateParts p = PartsOfSerial(serial);
  const double jan1 = SerialOfDate(p.year, 1, 1);
  long r = 0;
  switch (interval) {
    case Interval::kYear: r = p.year; break;
    case Interval::kQuarter: r = (p.month - 1) / 3 + 1; break;
    case Interval::kMonth: r = p.month; break;
    // Day of the year counts from January 1 as 1, ignoring the time.
    case Interval::kDayOfYear: r = static_cast<long>(std::floor(serial) - jan1) + 1; break;
    case Interval::kDay: r = p.day; break;
    case Interval::kWeekday: r = WeekdayFrom(p.weekday, firstDay); break;
    case Interval::kWeek: {
      const long firstWeek = Given(a, 3) ? ToLong(a[3]) : 1;
      // Modes 0 to 3 are accepted, and 0 is read as mode 1, January 1.
      if (firstWeek < 0 || firstWeek > 3) throw RuntimeError(err::kInvalidProcedureCall);
      r = WeekOfYear(serial, firstDay, firstWeek == 0 ? 1 : firstWeek);
      break;
    }
    case Interval::kHour: r = p.hour; break;
    case Interval::kMinute: r = p.minute; break;
    case Interval::kSecond: r = p.second; break;
  }
  return Variant::Integer(static_cast<std::int16_t>(r));
}

// FormatDateTime(d [, format]): 0 general (date, time or both), 1 long date ("Saturday,
// December 12, 2026"), 2 short date (2026-12-12), 3 long time (14:05:09), 4 short time (14:05).
Variant FormatDateTime(std::vector<Variant>& a) {
  // Unlike the other date builtins, a Null argument is a type mismatch rather than a Null result.
  if (IsNull(a[0])) throw RuntimeError(err::kTypeMismatch);
  const double serial = ToDateSerial(a[0]);
  const long format = Given(a, 1) ? ToLong(a[1]) : 0;
  const DateParts p = PartsOfSerial(serial);
  switch (format) {
    case 0: {
      // Serial day 0 counts as having no date, so a bare time prints without one.
      const bool hasDate = DayPart(serial) != 0;
      // The time test uses the split clock fields, so a fraction that rounds to 00:00:00 counts as
      // no time.
      const bool hasTime = p.hour || p.minute || p.second;
      if (hasDate && hasTime) return Variant::String(IsoDateText(serial) + " " + TimeText(serial, true));
      if (hasTime) return Variant::String(TimeText(serial, true));
      return Variant::String(IsoDateText(serial));
    }
    case 1:
      // Builds the long form from the parts, with the full weekday and month names.
      return Variant::String(WeekdayNameOf(p.weekday, false) + ", " + MonthNameOf(p.month, false) + " " +
                             std::to_string(p.day) + ", " + std::to_string(p.year));
    case 2: return Variant::String(IsoDateText(serial));
    case 3: return Variant::String(TimeText(serial, true));
    case 4: return Variant::String(TimeText(serial, false));
    default: throw RuntimeError(err::kInvalidProcedureCall);
  }
}

}  // namespace

// Each entry gives the least and the most argument counts the builtin accepts, then its function;
// optional arguments are read through Given.
void AddDateBuiltins(BuiltinTable& t) {
  t["now"] = {0, 0, Now};
  t["date"] = {0, 0, Date};
  t["time"] = {0, 0, Time};
  t["timer"] = {0, 0, Timer};
  // One Part instance per DateParts field.
  t["year"] = {1, 1, Part<&DateParts::year>};
  t["month"] = {1, 1, Part<&DateParts::month>};
  t["day"] = {1, 1, Part<&DateParts::day>};
  t["hour"] = {1, 1, Part<&DateParts::hour>};
  t["minute"] = {1, 1, Part<&DateParts::minute>};
  t["second"] = {1, 1, Part<&DateParts::second>};
  t["weekday"] = {1, 2, Weekday};
  t["weekdayname"] = {1, 3, WeekdayName};
  t["monthname"] = {1, 2, MonthName};
  t["dateserial"] = {3, 3, DateSerial};
  t["timeserial"] = {3, 3, TimeSerial};
  t["datevalue"] = {1, 1, DateValue};
  t["timevalue"] = {1, 1, TimeValue};
  t["dateadd"] = {3, 3, DateAdd};
  t["datediff"] = {3, 5, DateDiff};
  t["datepart"] = {2, 4, DatePart};
  t["formatdatetime"] = {1, 2, FormatDateTime};
}

}  // namespace nimbra::script
