#pragma once
// Dates as serial numbers, the form Variant keeps them in: whole days since 1899-12-30 (negative
// before it), the fraction is the time of day. The calendar is the proleptic Gregorian one.
namespace nimbra {

struct CivilDate {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
};

CivilDate CivilFromSerialDay(long long serialDay);
// The serial day of a date; month and day may lie outside their ranges and carry over
// (month 13 is January of the next year, day 0 the last day of the previous month).
long long SerialDayFromCivil(long long year, long long month, long long day);

}  // namespace nimbra
