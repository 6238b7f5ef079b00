/*
 * Checks the text of the NMEA writers, first against fixed strings and then by reading it back.
 * Framing, coordinates and times are compared with exact text, and calendar steps with expected
 * dates. The round trip joins the GGA, GSA, GSV and RMC sentences of one FixReport, feeds them to
 * a new CNmeaParser and compares the decoded fields with the report, allowing for the decimals
 * lost in writing. GSV, whose number of sentences depends on the satellites, also has its layout
 * counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gps/nmea_parser.h"
#include "gpssim/nmea_out.h"

namespace {

using namespace gpssim;

void feed(CNmeaParser& p, const std::string& s) { p.feed(s.data(), static_cast<unsigned>(s.size())); }

long countOf(const std::string& s, char c) { return static_cast<long>(std::count(s.begin(), s.end(), c)); }

// The checksum is the exclusive or of the characters between "$" and "*", in two hex digits. For
// "GPTXT,f" they cancel down to 05.
TEST(NmeaOut, SentenceFraming) {
  // The checksum of a known sentence body.
  EXPECT_EQ(nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
            "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
  // A checksum below 0x10 keeps its leading zero.
  EXPECT_EQ(nmeaSentence("GPTXT,f"), "$GPTXT,f*05\r\n");
}

// Degrees and minutes are run together, with two digits of degrees for a latitude and three for a
// longitude: 48.1173 is 48 degrees and 0.1173 * 60 = 7.038 minutes. Rounding has to come before
// the split and the choice of hemisphere, or 46.99999999999 would print 60 minutes.
TEST(NmeaOut, Coordinates) {
  struct Case {
    double degrees;
    bool latitude;
    const char* text;
  } cases[] = {
      {48.1173, true, "4807.038000,N"},          {-33.8688, true, "3352.128000,S"},
      {11.516667, false, "01131.000020,E"},      {-1.553, false, "00133.180000,W"},
      {-122.5, false, "12230.000000,W"},         {0.0, true, "0000.000000,N"},
      {-0.0000000001, true, "0000.000000,N"},   // rounds to zero: no "S" for nothing
      {46.99999999999, true, "4700.000000,N"},  // minutes that round to 60 carry
      {179.9999999999, false, "18000.000000,E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.latitude ? nmeaLatitude(c.degrees) : nmeaLongitude(c.degrees), c.text);
  }
}

TEST(NmeaOut, TimesAndDates) {
  EXPECT_EQ(nmeaTime(0), "000000.0");
  EXPECT_EQ(nmeaTime(863999), "235959.9");
  // Times count tenths of a second since midnight: 12:35:19.4 is 453194.
  EXPECT_EQ(nmeaTime((12 * 3600 + 35 * 60 + 19) * 10 + 4), "123519.4");

  struct Case {
    CalendarDate from;
    int days;
    CalendarDate to;
  } cases[] = {
      {{2026, 6, 1}, 0, {2026, 6, 1}},   {{2026, 6, 30}, 1, {2026, 7, 1}}, {{2026, 12, 31}, 1, {2027, 1, 1}},
      {{2028, 2, 28}, 1, {2028, 2, 29}}, {{2027, 2, 28}, 1, {2027, 3, 1}}, {{2000, 2, 28}, 2, {2000, 3, 1}},
  };
  // The steps cross the end of a month, a year and February. 2000 is a leap year by the rule of
  // 400, so two days after 28 February is 1 March.
  for (const Case& c : cases) EXPECT_EQ(addDays(c.from, c.days), c.to) << c.from.year << "-" << c.from.month;
  EXPECT_FALSE(validDate({2027, 2, 29}));
  EXPECT_FALSE(validDate({2026, 13, 1}));
  // A real day, but before the years accepted.
  EXPECT_FALSE(validDate({1999, 12, 31}));
  EXPECT_TRUE(validDate({2024, 2, 29}));
}

// Each fix's sentences go through the system's own parser and give back what they meant.
TEST(NmeaOut, ParserDecodesWhatWasWritten) {
  struct Case {
    const char* label;
    FixReport fix;
    char status;
    int fixType;
  };
  std::vector<Case> cases;
  FixReport f;
  // 14:05:07.3 is 507073 tenths; the checks below take it apart again, 507073 / 600 % 60 = 5 being
  // the minutes.
  f.tenthsOfDay = (14 * 3600 + 5 * 60 + 7) * 10 + 3;
  f.date = {2026, 6, 13};
  f.latitude = 46.84215123;
  f.longitude = 0.55342087;
  f.altitude = 118.0;
  f.speedKmh = 123.4;
  f.courseDegrees = 87.25;
  f.satellites = 8;
  cases.push_back({"north east, 8 satellites", f, 'A', 3});
  // The case above holds a copy of f, so f is changed on from here and each later case inherits
  // what it does not set.
  f.latitude = -33.86881234;
  f.longitude = -70.64812345;
  f.altitude = -12.5;
  f.satellites = 12;
  f.date = {2031, 12, 31};
  cases.push_back({"south west, 12 satellites", f, 'A', 3});
  f.satellites = 3;
  cases.push_back({"3 satellites: 2D", f, 'A', 2});
  f.satellites = 0;
  f.speedKmh = 0;
  // Without a fix the position is still written and must still decode; only the status and fix
  // type tell that it is not valid.
  cases.push_back({"no satellites: no fix", f, 'V', 1});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = ggaSentence(c.fix) + gsaSentence(c.fix) + gsvSentences(c.fix) + rmcSentence(c.fix);
    CNmeaParser p;
    feed(p, text);
    EXPECT_EQ(p.sentenceCount, countOf(text, '$'));  // no sentence dropped
    EXPECT_EQ(countOf(text, '\n'), countOf(text, '\r'));
    EXPECT_EQ(p.fix.ggaCount, 1);
    EXPECT_EQ(p.fix.gsaCount, 1);
    EXPECT_EQ(p.fix.rmcCount, 1);
    // Six decimals of minutes: within a millionth of a minute.
    EXPECT_NEAR(p.fix.latitude, c.fix.latitude, 1e-6 / 60);
    EXPECT_NEAR(p.fix.longitude, c.fix.longitude, 1e-6 / 60);
    EXPECT_NEAR(p.fix.rmcLatitude, c.fix.latitude, 1e-6 / 60);
    EXPECT_DOUBLE_EQ(p.fix.altitude, c.fix.altitude);
    EXPECT_EQ(p.fix.ggaHour, c.fix.tenthsOfDay / 36000);
    EXPECT_EQ(p.fix.ggaMinute, c.fix.tenthsOfDay / 600 % 60);
    EXPECT_EQ(p.fix.ggaSecond, c.fix.tenthsOfDay / 10 % 60);
    EXPECT_EQ(p.fix.ggaHundredths, c.fix.tenthsOfDay % 10 * 10);
    EXPECT_EQ(p.fix.ggaSatellites, c.fix.satellites);
    EXPECT_EQ(p.fix.satellitesUsed, c.fix.satellites);
    EXPECT_EQ(p.fix.fixType, c.fixType);
    EXPECT_EQ(p.fix.status, c.status);
    EXPECT_NEAR(p.fix.speedKnots * 1.852, c.fix.speedKmh, 0.001);
    EXPECT_NEAR(p.fix.course, c.fix.courseDegrees, 0.05);
    EXPECT_EQ(p.fix.day, c.fix.date.day);
    EXPECT_EQ(p.fix.month, c.fix.date.month);
    EXPECT_EQ(p.fix.year, c.fix.date.year);
  }
}

TEST(NmeaOut, SatellitesInView) {
  FixReport f;
  for (int n : {0, 1, 4, 5, 8, 12}) {
    SCOPED_TRACE(n);
    f.satellites = n;
    const std::string gsv = gsvSentences(f);
    EXPECT_EQ(countOf(gsv, '$'), (n + 3) / 4);
    // A sentence holds up to four satellites, with three commas for its counts and four for each
    // satellite. 5 satellites make 2 sentences and 2 * 3 + 5 * 4 = 26 commas: the last one is not
    // padded with empty fields.
    EXPECT_EQ(countOf(gsv, ','), (n + 3) / 4 * 3 + n * 4);
  }
}

}  // namespace
