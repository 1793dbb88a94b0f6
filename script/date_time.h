#pragma once
// Dates of script code: serial numbers (days since 1899-12-30, the time of day as the fraction;
// before that day the fraction still counts forward from midnight), split into their parts,
// built from them, read from text and named.
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::script {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 = Sunday .. 7 = Saturday
};

DateParts PartsOfSerial(double serial);
// The serial of a date and a time; out-of-range months, days and times carry over. Years below
// 100 are taken as they are (callers map two-digit years first). Raises 5 outside the years
// 100..9999.
double SerialOfDate(long long year, long long month, long long day);
double SerialOfTime(long long hour, long long minute, long long second);
// Joins a day serial and a time fraction the way serials count (the time runs forward from
// midnight on days before 1899-12-30 too).
double JoinSerial(double daySerial, double timeFraction);

// The serial of the present moment in local time.
double NowSerial();

// A date or time written as text: "2026-12-12", "2026-12-12 14:05[:09]", "12/24/2026" (month
// first), "14:05[:09]", "2:05 PM", "December 12, 2026", "12 December 2026" and those with a
// time after them. nullopt when it is no date.
std::optional<double> ParseDateText(std::string_view text);

// "January".."December" and "Sunday".."Saturday" (or their three-letter forms).
std::string MonthNameOf(int month, bool abbreviate);
std::string WeekdayNameOf(int weekday, bool abbreviate);

// "yyyy-mm-dd", "hh:mm:ss", "hh:mm".
std::string IsoDateText(double serial);
std::string TimeText(double serial, bool withSeconds);

}  // namespace nimbra::script
