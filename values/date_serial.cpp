#include "values/date_serial.h"

namespace nimbra {

CivilDate CivilFromSerialDay(long long serialDay) {
  // Days since 1970-01-01, then Howard Hinnant's civil-from-days.
  long long z = serialDay - 25569 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(y + (date.month <= 2 ? 1 : 0));
  return date;
}

long long SerialDayFromCivil(long long year, long long month, long long day) {
  // Carry the month into the year first, then Howard Hinnant's days-from-civil for the first
  // of that month; the day is added last so that it may carry freely.
  long long m0 = month - 1;
  year += (m0 >= 0 ? m0 : m0 - 11) / 12;
  m0 -= ((m0 >= 0 ? m0 : m0 - 11) / 12) * 12;
  long long m = m0 + 1;
  long long y = m <= 2 ? year - 1 : year;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long long daysSince1970 = era * 146097 + doe - 719468;
  return daysSince1970 + 25569 + (day - 1);
}

}  // namespace nimbra
