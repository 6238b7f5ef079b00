/*
 * Formats a fix report as NMEA sentences, each body assembled field by field and then framed by
 * nmeaSentence(). The satellite count drives much of the content: it is clamped to the sky table,
 * decides whether a fix is claimed, and sets the dilution figures. GSA and GSV both take the first
 * entries of that one table, so they name the same satellites. The GGA and RMC versions without a
 * time argument format the tenths of the report and hand over to the others.
 */
#include "gpssim/nmea_out.h"

#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "gps/gps_fix.h"

namespace gpssim {

namespace {

using kartivo::formatFixed;

constexpr int MaxChannels = 12;

// The sky of the simulated receiver: PRN, elevation, azimuth, signal to noise (dB-Hz).
struct Satellite {
  int prn, elevation, azimuth, snr;
};
// The order matters: a count of n means the first n entries, so reordering them changes which
// satellites the sentences name.
constexpr Satellite Sky[MaxChannels] = {
    {2, 64, 112, 44}, {5, 41, 287, 42},  {9, 55, 48, 45},  {12, 33, 201, 40}, {15, 72, 315, 46}, {18, 27, 156, 38},
    {21, 48, 74, 43}, {25, 19, 243, 36}, {26, 36, 12, 41}, {29, 14, 178, 34}, {31, 61, 265, 44}, {32, 22, 95, 37},
};

// Also keeps the loops over Sky within its bounds.
int clampSatellites(int n) { return n < 0 ? 0 : (n > MaxChannels ? MaxChannels : n); }

// 'A' data valid once a position is solved (three satellites or more).
bool hasFix(const FixReport& fix) { return clampSatellites(fix.satellites) >= 3; }

// 47.2 degrees is 2832000000 millionths of a minute: 47 whole degrees and 12000000 left over,
// written "4712.000000,N". Rounding the minutes on their own could print 60.000000.
std::string angle(double degrees, int degreeDigits, char positive, char negative) {
  // Whole millionths of a minute, so that rounding carries into the degrees.
  const double magnitude = std::fabs(degrees);
  const long long micro = std::llround(magnitude * 60.0 * 1e6);
  const long long whole = micro / 60000000LL;
  const long long rest = micro % 60000000LL;
  char text[40];
  // The negative letter needs a value that is still non-zero after rounding, so a tiny negative
  // angle does not read as zero south or west.
  std::snprintf(text, sizeof text, "%0*lld%02lld.%06lld,%c", degreeDigits, whole, rest / 1000000LL, rest % 1000000LL,
                degrees < 0 && micro != 0 ? negative : positive);
  return text;
}

std::string twoDigits(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table.
int daysInMonth(int y, int m) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

}  // namespace

std::string nmeaSentence(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  std::string s;
  // Six more characters: the dollar sign, the asterisk, two checksum digits, CR and LF.
  s.reserve(body.size() + 6);
  s += '$';
  s += body;
  s += tail;
  return s;
}

std::string nmeaLatitude(double degrees) { return angle(degrees, 2, 'N', 'S'); }
std::string nmeaLongitude(double degrees) { return angle(degrees, 3, 'E', 'W'); }

std::string nmeaTime(std::int64_t tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%d", static_cast<int>(tenths / 36000),
                static_cast<int>(tenths / 600 % 60), static_cast<int>(tenths / 10 % 60), static_cast<int>(tenths % 10));
  return text;
}

bool validDate(const CalendarDate& d) {
  // The month is checked before daysInMonth() uses it as an index.
  return d.year >= 2000 && d.year <= 2099 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

CalendarDate addDays(CalendarDate d, std::int64_t days) {
  // Walks one day at a time, so the cost grows with days; 31 December 2026 plus 1 becomes 1
  // January 2027. Zero or a negative count returns the date unchanged.
  for (; days > 0; --days) {
    if (++d.day > daysInMonth(d.year, d.month)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  return d;
}

double hdopFor(int satellites) {
  const int n = clampSatellites(satellites);
  // Below three satellites no position is solved, and 99.9 marks the figure as unusable. Otherwise
  // 8 satellites give 7.2 / 8 = 0.9 and 12 give 0.6.
  if (n < 3) return 99.9;
  const double h = 7.2 / n;
  return h < 0.6 ? 0.6 : h;
}

// $GPGGA,103000.0,4713.080000,N,00133.180000,W,1,08,0.9,35.2,M,48.0,M,,*hh
std::string ggaSentence(const FixReport& fix) { return ggaSentence(fix, nmeaTime(fix.tenthsOfDay)); }

std::string ggaSentence(const FixReport& fix, const std::string& time) {
  const int n = clampSatellites(fix.satellites);
  std::string body = "GPGGA," + time + "," + nmeaLatitude(fix.latitude) + "," + nmeaLongitude(fix.longitude) + "," +
                     (hasFix(fix) ? "1" : "0") + "," + twoDigits(n) + "," + formatFixed(hdopFor(n), 1) + "," +
                     formatFixed(fix.altitude, 1) + ",M,48.0,M,,";
  return nmeaSentence(body);
}

// $GPGSA,A,3,02,05,09,12,15,18,21,25,,,,,1.6,0.9,1.3*hh
std::string gsaSentence(const FixReport& fix) {
  const int n = clampSatellites(fix.satellites);
  std::string body = "GPGSA,A,";
  // Fix type: 3 for a three-dimensional fix, 2 for a two-dimensional one, 1 for none.
  body += n >= 4 ? '3' : (n == 3 ? '2' : '1');
  for (int i = 0; i < MaxChannels; ++i) {
    // The comma is written for unused channels too, because the sentence has twelve fixed places
    // and the dilution figures must follow them.
    body += ',';
    if (i < n) body += twoDigits(Sky[i].prn);
  }
  const double hdop = hdopFor(n);
  body += "," + formatFixed(n >= 3 ? hdop * 1.8 : 99.9, 1) + "," + formatFixed(hdop, 1) + "," +
          formatFixed(n >= 3 ? hdop * 1.5 : 99.9, 1);
  return nmeaSentence(body);
}

// $GPRMC,103000.0,A,4713.080000,N,00133.180000,W,16.469,90.0,221226,,,A*hh
std::string rmcSentence(const FixReport& fix) { return rmcSentence(fix, nmeaTime(fix.tenthsOfDay)); }

std::string rmcSentence(const FixReport& fix, const std::string& time) {
  const bool valid = hasFix(fix);
  // From 359.95 on, one decimal would round up to 360.0, so the course is written as 0.0.
  const double course = fix.courseDegrees >= 359.95 || fix.courseDegrees < 0 ? 0.0 : fix.courseDegrees;
  std::string body = "GPRMC," + time + "," + (valid ? "A" : "V") + "," + nmeaLatitude(fix.latitude) + "," +
                     nmeaLongitude(fix.longitude) + "," + formatFixed(fix.speedKmh / KnotsToKmh, 3) + "," +
                     formatFixed(course, 1) + "," + twoDigits(fix.date.day) + twoDigits(fix.date.month) +
                     twoDigits(fix.date.year % 100) + ",,," + (valid ? "A" : "N");
  return nmeaSentence(body);
}

// $GPGSV,2,1,08,02,64,112,44,05,41,287,42,09,55,048,45,12,33,201,40*hh
std::string gsvSentences(const FixReport& fix) {
  const int n = clampSatellites(fix.satellites);
  // Rounds up: 8 satellites take 2 sentences, 9 take 3, and 0 take none, which leaves the result
  // empty.
  const int total = (n + 3) / 4;
  std::string out;
  for (int m = 0; m < total; ++m) {
    std::string body = "GPGSV," + std::to_string(total) + "," + std::to_string(m + 1) + "," + twoDigits(n);
    // The last sentence may hold fewer than four satellites; its remaining places are left out
    // rather than padded.
    for (int i = m * 4; i < n && i < m * 4 + 4; ++i) {
      char sat[32];
      std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,%02d", Sky[i].prn, Sky[i].elevation, Sky[i].azimuth, Sky[i].snr);
      body += sat;
    }
    out += nmeaSentence(body);
  }
  return out;
}

}  // namespace gpssim
