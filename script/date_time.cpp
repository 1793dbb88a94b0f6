/*
 * Converts between date serials and calendar parts, and reads dates and times from text.
 * ParseDateText moves a small Cursor over the text: it tries a lone time first, then one of the
 * date layouts through ReadDate, then an optional time after the date. ValidDay and the hour and
 * minute limits check every field. PartsOfSerial goes the other way, splitting a serial into a
 * whole day and rounded seconds, and the text helpers format those parts.
 */
#include "script/date_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/date_serial.h"
#include "platform/text.h"
#include "platform/variant.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  void SkipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',')) ++pos;
  }
  bool AtEnd() const { return pos >= text.size(); }
  bool Number(long long& value, int& digits) {
    digits = 0;
    value = 0;
    // At most nine digits are taken, which keeps value far inside long long; a tenth digit is left
    // for the next reader.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  }
  bool Take(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  std::string Word() {
    std::string word;
    while (pos < text.size() && ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= 'A' && text[pos] <= 'Z'))) {
      word.push_back(text[pos++]);
    }
    return AsciiLowerCase(word);
  }
};

int MonthOfName(const std::string& word) {
  // At least three letters are needed, and a longer prefix also matches: "dec", "decem" and
  // "december" all give 12, while "ma" gives 0.
  if (word.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    std::string name = AsciiLowerCase(kMonths[m]);
    if (name.compare(0, word.size(), word) == 0) return m + 1;
  }
  return 0;
}

long long FullYear(long long year, int digits) {
  // Two-digit years pivot at 30: 29 gives 2029 and 30 gives 1930. A year with three or more digits
  // is kept as written.
  if (digits <= 2) return year < 30 ? 2000 + year : 1900 + year;
  return year;
}

bool ValidDay(long long year, long long month, long long day) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // Converting a day past the month's end lands in a later month, so comparing the month back
  // rejects 2026-02-30.
  return CivilFromSerialDay(SerialDayFromCivil(year, month, day)).month == month;
}

// Reads "h:mm[:ss] [AM|PM]" from the cursor; false when the text there is no time.
bool ReadTime(Cursor& c, double& fraction) {
  long long hour = 0, minute = 0, second = 0;
  int digits = 0;
  if (!c.Number(hour, digits) || !c.Take(':') || !c.Number(minute, digits)) return false;
  if (c.Take(':') && !c.Number(second, digits)) return false;
  c.SkipBlanks();
  const std::size_t before = c.pos;
  const std::string meridian = c.Word();
  if (meridian == "am" || meridian == "pm") {
    if (hour < 1 || hour > 12) return false;
    // With AM or PM the hour must be 1 to 12; 12 AM becomes hour 0 and 2:05 PM becomes 14:05.
    if (hour == 12) hour = 0;
    if (meridian == "pm") hour += 12;
  } else {
    c.pos = before;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  // For example, 14:05:09 gives 50709 / 86400.
  fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

std::optional<double> ReadDate(Cursor& c) {
  c.SkipBlanks();
  const std::size_t start = c.pos;
  long long a = 0, b = 0, y = 0;
  int da = 0, db = 0, dy = 0;
  if (c.Number(a, da)) {
    if (c.Take('-')) {  // yyyy-mm-dd
      if (da == 4 && c.Number(b, db) && c.Take('-') && c.Number(y, dy) && ValidDay(a, b, y)) {
        return static_cast<double>(SerialDayFromCivil(a, b, y));
      }
      return std::nullopt;
    }
    if (c.Take('/')) {  // m/d/yyyy or yyyy/m/d
      if (!c.Number(b, db) || !c.Take('/') || !c.Number(y, dy)) return std::nullopt;
      // The swaps move a four-digit first field to the year: 2026/12/24 starts as a=2026, b=12,
      // y=24 and ends as a=12, b=24, y=2026, with dy set to 4.
      if (da == 4) std::swap(a, y), std::swap(a, b), std::swap(da, dy);  // yyyy/m/d -> m/d/yyyy
      const long long year = FullYear(y, dy);
      if (!ValidDay(year, a, b)) return std::nullopt;
      return static_cast<double>(SerialDayFromCivil(year, a, b));
    }
    // Only a space after the first number, not a comma or tab, starts the day-month-year form.
    if (c.pos < c.text.size() && (c.text[c.pos] == ' ')) {  // d Month yyyy
      c.SkipBlanks();
      const int month = MonthOfName(c.Word());
      c.SkipBlanks();
      if (month && c.Number(y, dy)) {
        const long long year = FullYear(y, dy);
        if (ValidDay(year, month, a)) return static_cast<double>(SerialDayFromCivil(year, month, a));
      }
    }
    c.pos = start;
    return std::nullopt;
  }
  const int month = MonthOfName(c.Word());  // Month d, yyyy
  if (!month) {
    c.pos = start;
    return std::nullopt;
  }
  c.SkipBlanks();
  if (!c.Number(a, da)) return std::nullopt;
  c.SkipBlanks();
  if (!c.Number(y, dy)) return std::nullopt;
  const long long year = FullYear(y, dy);
  if (!ValidDay(year, month, a)) return std::nullopt;
  return static_cast<double>(SerialDayFromCivil(year, month, a));
}

}  // namespace

DateParts PartsOfSerial(double serial) {
  DateParts parts;
  double whole = std::trunc(serial);
  // fabs makes the time of a negative serial count forward from midnight: -1.25 splits into day -1
  // (1899-12-29) and 21600 seconds, which is 06:00.
  long long seconds = std::llround(std::fabs(serial - whole) * 86400.0);
  if (seconds >= 86400) {  // rounding reached the next midnight
    seconds -= 86400;
    whole += serial < 0 ? -1 : 1;
  }
  const CivilDate date = CivilFromSerialDay(static_cast<long long>(whole));
  parts.year = date.year;
  parts.month = date.month;
  parts.day = date.day;
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  // 1899-12-30 was a Saturday (7).
  long long w = (static_cast<long long>(whole) + 6) % 7;
  if (w < 0) w += 7;
  parts.weekday = static_cast<int>(w) + 1;
  return parts;
}

double SerialOfDate(long long year, long long month, long long day) {
  // The bounds admit carried-over inputs such as month 0 or day 400. The converted year is checked
  // afterwards, so month 13 of 9999 rolls into 10000 and raises.
  if (year < 0 || year > 9999 || month < -120000 || month > 120000 || day < -3660000 || day > 3660000) {
    throw RuntimeError(err::kInvalidProcedureCall);
  }
  const long long serial = SerialDayFromCivil(year, month, day);
  const CivilDate date = CivilFromSerialDay(serial);
  if (date.year < 100 || date.year > 9999) throw RuntimeError(err::kInvalidProcedureCall);
  return static_cast<double>(serial);
}

double SerialOfTime(long long hour, long long minute, long long second) {
  if (std::llabs(hour) > 1000000 || std::llabs(minute) > 60000000 || std::llabs(second) > 3600000000LL) {
    throw RuntimeError(err::kInvalidProcedureCall);
  }
  return static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
}

double JoinSerial(double daySerial, double timeFraction) {
  // For a negative day the fraction is subtracted: day -1 with 0.25 gives -1.25, which
  // PartsOfSerial reads back as 06:00 on that day.
  return daySerial >= 0 ? daySerial + timeFraction : daySerial - timeFraction;
}

double NowSerial() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<double>(SerialDayFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

std::optional<double> ParseDateText(std::string_view text) {
  Cursor c{text};
  c.SkipBlanks();
  double fraction = 0;
  const std::size_t start = c.pos;
  // A time counts alone only when nothing follows it; otherwise the text is read again from the
  // start as a date.
  if (ReadTime(c, fraction)) {
    c.SkipBlanks();
    if (c.AtEnd()) return fraction;
  }
  c.pos = start;
  const auto day = ReadDate(c);
  if (!day) return std::nullopt;
  c.SkipBlanks();
  // An optional T between date and time allows "2026-12-12T14:05".
  c.Take('T');
  if (c.AtEnd()) return *day;
  if (!ReadTime(c, fraction)) return std::nullopt;
  c.SkipBlanks();
  if (!c.AtEnd()) return std::nullopt;
  return JoinSerial(*day, fraction);
}

std::string MonthNameOf(int month, bool abbreviate) {
  if (month < 1 || month > 12) throw RuntimeError(err::kInvalidProcedureCall);
  std::string name = kMonths[month - 1];
  return abbreviate ? name.substr(0, 3) : name;
}

std::string WeekdayNameOf(int weekday, bool abbreviate) {
  if (weekday < 1 || weekday > 7) throw RuntimeError(err::kInvalidProcedureCall);
  std::string name = kWeekdays[weekday - 1];
  return abbreviate ? name.substr(0, 3) : name;
}

std::string IsoDateText(double serial) {
  const DateParts p = PartsOfSerial(serial);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buffer;
}

std::string TimeText(double serial, bool withSeconds) {
  const DateParts p = PartsOfSerial(serial);
  char buffer[32];
  if (withSeconds) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", p.hour, p.minute);
  }
  return buffer;
}

}  // namespace nimbra::script
