#pragma once
// NMEA 0183 sentences as a GPS receiver writes them, talker "GP".

#include <cstdint>
#include <string>
#include <string_view>

namespace gpssim {

// "$" + body + "*" + two upper-case hexadecimal digits of the XOR of body + CR LF.
std::string nmeaSentence(std::string_view body);

// ddmm.mmmmmm,N / dddmm.mmmmmm,E: six decimals of minutes (about 2 mm), rounded, with the
// hemisphere letter.
std::string nmeaLatitude(double degrees);
std::string nmeaLongitude(double degrees);

// Time of day in tenths of a second (0 to 863999) as "hhmmss.s".
std::string nmeaTime(std::int64_t tenthsOfDay);

struct CalendarDate {
  int year = 2026;
  int month = 6;
  int day = 1;
  bool operator==(const CalendarDate&) const = default;
};

// The date `days` days after `date` (days >= 0).
CalendarDate addDays(CalendarDate date, std::int64_t days);
bool validDate(const CalendarDate& date);

// What one fix puts into its sentences.
struct FixReport {
  std::int64_t tenthsOfDay = 0;  // UTC, below one day
  CalendarDate date;
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;  // metres above mean sea level
  double speedKmh = 0;
  double courseDegrees = 0;  // true, 0 to 360
  int satellites = 8;        // in use, 0 to 12
};

// Position dilution figures that go with a count of satellites in use.
double hdopFor(int satellites);

std::string ggaSentence(const FixReport& fix);
std::string gsaSentence(const FixReport& fix);
std::string rmcSentence(const FixReport& fix);
// The same with the time field written as given ("hhmmss.ss" of the launch scenario).
std::string ggaSentence(const FixReport& fix, const std::string& time);
std::string rmcSentence(const FixReport& fix, const std::string& time);
// The satellites in view (the ones in use), four per sentence; empty for none.
std::string gsvSentences(const FixReport& fix);

}  // namespace gpssim
