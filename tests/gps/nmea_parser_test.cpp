/*
 * Checks how CNmeaParser turns raw NMEA bytes into the values of its public fix, and which
 * sentences it counts, drops or refuses. Most tests build sentences with nmeaSentence, push them
 * through the feed helper into a fresh parser, and then compare the fix and the counters. Values
 * in the fix carry over from one sentence to the next, so the order of the feeds inside a test
 * matters. Sentences are also cut, glued together and fed byte by byte, as the result must not
 * depend on how the bytes arrive. One test calls the static getField directly, and one holds the
 * decoded course against the general number conversion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "gps/nmea_parser.h"
#include "support/nmea_sentence.h"

namespace {

using testsupport::nmeaSentence;

// The checksum is written out rather than computed, so this reference does not lean on
// nmeaSentence.
const std::string Rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// The length comes from the string, not from a terminator, so zero bytes inside a sentence reach
// the parser.
void feed(CNmeaParser& p, const std::string& s) { p.feed(s.data(), static_cast<unsigned>(s.size())); }

TEST(NmeaParser, DecodesTheReferenceRmc) {
  CNmeaParser p;
  feed(p, Rmc);
  EXPECT_EQ(p.fix.status, 'A');
  // 4807.038 is 48 degrees and 7.038 minutes: 48 + 7.038 / 60 = 48.1173.
  EXPECT_DOUBLE_EQ(p.fix.rmcLatitude, 48.0 + 7.038 / 60.0);
  EXPECT_NEAR(p.fix.rmcLatitude, 48.1173, 1e-9);
  EXPECT_NEAR(p.fix.rmcLongitude, 11.516667, 1e-6);
  EXPECT_DOUBLE_EQ(p.fix.speedKnots, 22.4);
  EXPECT_DOUBLE_EQ(p.fix.course, 84.4);
  EXPECT_EQ(p.fix.day, 23);
  EXPECT_EQ(p.fix.month, 3);
  // The two digits of the year are added to 2000, so 94 gives 2094 and not 1994.
  EXPECT_EQ(p.fix.year, 2094);
  // The W after 003.1 makes the variation negative.
  EXPECT_DOUBLE_EQ(p.fix.magneticVariation, -3.1);
  EXPECT_EQ(p.fix.rmcHour, 12);
  EXPECT_EQ(p.fix.rmcMinute, 35);
  EXPECT_EQ(p.fix.rmcSecond, 19);
  EXPECT_EQ(p.fix.rmcCount, 1);
  EXPECT_EQ(p.sentenceCount, 1);
  // With the closing CR LF consumed, the parser must be waiting for the next '$' again.
  EXPECT_EQ(NmeaParserProbe::state(p), CNmeaParser::WaitDollar);
}

TEST(NmeaParser, WrongChecksumChangesNothing) {
  CNmeaParser p;
  std::string bad = Rmc;
  // The second digit changes, "*6A" to "*6B". Both are still hexadecimal digits, so the sentence
  // fails on the comparison and not on its form.
  bad[bad.find('*') + 2] = 'B';
  feed(p, bad);
  EXPECT_EQ(p.fix, GpsFix{});
  EXPECT_EQ(p.sentenceCount, 0);
  EXPECT_EQ(p.checksumFailures, 1);
  feed(p, Rmc);
  // A good sentence neither adds to the failures nor clears them.
  EXPECT_EQ(p.checksumFailures, 1);
}

TEST(NmeaParser, SentenceEndedByCarriageReturnIsDecodedUnchecked) {
  CNmeaParser p;
  // Without a '*' the CR alone ends the data, and there is no sum to compare.
  feed(p, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n");
  EXPECT_EQ(p.fix.rmcCount, 1);
  EXPECT_DOUBLE_EQ(p.fix.speedKnots, 22.4);
}

TEST(NmeaParser, ChecksumDigitsInLowerCaseAreAccepted) {
  CNmeaParser p;
  feed(p, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n");
  EXPECT_EQ(p.fix.rmcCount, 1);
}

// One GGA sentence and what it must leave in the fix; south and west are expected as negative
// degrees.
struct GgaCase {
  const char* label;
  std::string sentence;
  int hour, minute, second, hundredths;
  double latitude, longitude, altitude;
};

TEST(NmeaParser, GgaFields) {
  // Decimals of the time are places, not a count: ".9" is nine tenths and gives 90 hundredths,
  // ".46" gives 46, and a missing or bare dot gives 0. Longitude has three digits of degrees, so
  // 15112.500 is 151 degrees and 12.5 minutes.
  const std::vector<GgaCase> cases = {
      {"hundredths", nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 12, 35, 19, 46,
       48.0 + 7.038 / 60.0, 11.0 + 31.0 / 60.0, 545.4},
      {"whole seconds", nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 12, 35, 19, 0,
       48.0 + 7.038 / 60.0, 11.0 + 31.0 / 60.0, 545.4},
      {"south west", nmeaSentence("GPGGA,010203.9,3352.128,S,15112.500,W,1,08,0.9,-12.5,M,,M,,"), 1, 2, 3, 90,
       -(33.0 + 52.128 / 60.0), -(151.0 + 12.5 / 60.0), -12.5},
      {"dot without digit", nmeaSentence("GPGGA,235959.,0000.000,N,00000.000,E,1,08,0.9,0,M,,M,,"), 23, 59, 59, 0, 0, 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new parser for each case, since a value left by the case before could hide a field that
    // was not decoded.
    CNmeaParser p;
    feed(p, c.sentence);
    EXPECT_EQ(p.fix.ggaCount, 1);
    EXPECT_EQ(p.fix.ggaHour, c.hour);
    EXPECT_EQ(p.fix.ggaMinute, c.minute);
    EXPECT_EQ(p.fix.ggaSecond, c.second);
    EXPECT_EQ(p.fix.ggaHundredths, c.hundredths);
    EXPECT_DOUBLE_EQ(p.fix.latitude, c.latitude);
    EXPECT_DOUBLE_EQ(p.fix.longitude, c.longitude);
    EXPECT_DOUBLE_EQ(p.fix.altitude, c.altitude);
  }
  CNmeaParser p;
  feed(p, nmeaSentence("GPGGA,123519,3352.128,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  // 52.128 / 60 = 0.8688, so 3352.128 S is -33.8688.
  EXPECT_NEAR(p.fix.latitude, -33.8688, 1e-12);
  EXPECT_EQ(p.fix.fixQuality, 1);
  EXPECT_EQ(p.fix.ggaSatellites, 8);
  EXPECT_DOUBLE_EQ(p.fix.hdop, 0.9);
}

// An empty field does not mean the same everywhere: some leave the last value standing, others
// fall back to a default. The first two sentences fill the fix so that both effects can be seen.
TEST(NmeaParser, EmptyFieldsKeepOrClearAsEachFieldSays) {
  CNmeaParser p;
  feed(p, nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  feed(p, Rmc);
  EXPECT_TRUE(p.fix.rmcHasCourse);
  // Position, altitude and hdop are empty here and must keep the values of the first GGA, while
  // the time moves on and the sentence is counted.
  feed(p, nmeaSentence("GPGGA,123520,,,,,0,00,,,M,,M,,"));
  EXPECT_EQ(p.fix.ggaSecond, 20);
  EXPECT_DOUBLE_EQ(p.fix.latitude, 48.0 + 7.038 / 60.0);
  EXPECT_DOUBLE_EQ(p.fix.longitude, 11.0 + 31.0 / 60.0);
  EXPECT_DOUBLE_EQ(p.fix.altitude, 545.4);
  EXPECT_DOUBLE_EQ(p.fix.hdop, 0.9);
  EXPECT_EQ(p.fix.ggaCount, 2);

  // Only the time is given. Status falls back to 'V' and speed, course and variation to 0, but
  // position and date stay as the earlier RMC left them.
  feed(p, nmeaSentence("GPRMC,123520,,,,,,,,,,"));
  EXPECT_EQ(p.fix.status, 'V');
  EXPECT_DOUBLE_EQ(p.fix.speedKnots, 0);
  EXPECT_DOUBLE_EQ(p.fix.course, 0);
  // A course of 0 is also a true heading, so this flag is what tells an empty field from due
  // north.
  EXPECT_FALSE(p.fix.rmcHasCourse);  // the lap time's bound then leaves the course out
  EXPECT_DOUBLE_EQ(p.fix.magneticVariation, 0);
  EXPECT_DOUBLE_EQ(p.fix.rmcLatitude, 48.0 + 7.038 / 60.0);  // kept
  EXPECT_EQ(p.fix.day, 23);                                  // kept
  EXPECT_EQ(p.fix.rmcSecond, 20);
  EXPECT_EQ(p.fix.rmcCount, 2);
}

TEST(NmeaParser, HemisphereNegatesTheValueInPlace) {
  CNmeaParser p;
  feed(p, nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  // The coordinates are empty but the letters are not, so S and W act on the values kept from the
  // first sentence: 48.1173 becomes -48.1173.
  feed(p, nmeaSentence("GPGGA,123520,,S,,W,1,08,0.9,545.4,M,46.9,M,,"));
  EXPECT_DOUBLE_EQ(p.fix.latitude, -(48.0 + 7.038 / 60.0));
  EXPECT_DOUBLE_EQ(p.fix.longitude, -(11.0 + 31.0 / 60.0));
}

TEST(NmeaParser, GsaCountsChannelsWithAPrn) {
  CNmeaParser p;
  // The third channel is empty and the sixth holds 00; neither counts, which leaves 04, 05, 09 and
  // 12, so four satellites.
  feed(p, nmeaSentence("GPGSA,A,3,04,05,,09,12,00,,,,,,,2.5,1.3,2.1"));
  EXPECT_EQ(p.fix.gsaMode, 'A');
  EXPECT_EQ(p.fix.fixType, 3);
  EXPECT_EQ(p.fix.satellitesUsed, 4);
  // Channels keep their places: the empty third one reads as 0 at index 2, and 09 stays at index 3
  // instead of moving up.
  const std::uint16_t prn[12] = {4, 5, 0, 9, 12, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p.fix.satellitePrn[i], prn[i]) << i;
  EXPECT_DOUBLE_EQ(p.fix.pdop, 2.5);
  EXPECT_DOUBLE_EQ(p.fix.gsaHdop, 1.3);
  EXPECT_DOUBLE_EQ(p.fix.vdop, 2.1);

  feed(p, Rmc);  // ends the run of GSA sentences
  // With every field empty, the mode and the fix type stay, while the channels, their count and
  // pdop go to 0. A channel that kept its old PRN would count a satellite no longer in use.
  feed(p, nmeaSentence("GPGSA,,,,,,,,,,,,,,,,,"));
  EXPECT_EQ(p.fix.gsaMode, 'A');  // kept when empty
  EXPECT_EQ(p.fix.fixType, 3);
  EXPECT_EQ(p.fix.satellitesUsed, 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p.fix.satellitePrn[i], 0) << i;
  EXPECT_DOUBLE_EQ(p.fix.pdop, 0);
  EXPECT_EQ(p.fix.gsaCount, 2);
}

// One GSA per constellation: consecutive GSA sentences add up, whatever their talkers (those
// not decoded add nothing but keep the run); any other sentence handed on (decoded or not)
// starts the count again; a dropped one does not.
TEST(NmeaParser, ConsecutiveGsaSentencesAddUp) {
  const std::string gps = nmeaSentence("GNGSA,A,3,02,05,09,12,15,,,,,,,,1.8,0.9,1.5");  // 5
  const std::string glonass = nmeaSentence("GNGSA,A,3,65,71,72,,,,,,,,,,1.8,0.9,1.5");  // 3
  // A PRN of three digits still stands for one satellite.
  const std::string galileo = nmeaSentence("GAGSA,A,3,301,,,,,,,,,,,,1.8,0.9,1.5");     // 1
  const std::string none = nmeaSentence("GPGSA,A,1,,,,,,,,,,,,,,,");                    // 0
  // A GSA by its type, but from a talker outside the decoded ones: its two satellites must never
  // show in a sum.
  const std::string undecoded = nmeaSentence("IMGSA,A,3,40,41,,,,,,,,,,,1.8,0.9,1.5");  // not decoded
  const std::string gsv = nmeaSentence("GPGSV,1,1,01,02,45,111,42");
  const std::string gga = nmeaSentence("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  std::string cut = glonass;
  // The last three bytes are the second checksum digit, CR and LF, so this spoils the checksum and
  // nothing else.
  cut[cut.size() - 3] ^= 1;  // wrong checksum
  struct Case {
    const char* label;
    std::string stream;
    int satellitesUsed;
  };
  // Each expected count is what the last run adds up to. For example, 5 + 3 gives 8, but with a
  // GSV before the Galileo sentence the run starts again and ends at 1. A damaged or cut sentence
  // is as if never sent: 5, nothing, then 1 gives 6.
  const Case cases[] = {
      {"one GPGSA per epoch", gps + Rmc + gps, 5},
      {"two systems", gps + glonass, 8},
      {"three talkers", gps + glonass + galileo, 9},
      {"an empty one adds nothing", gps + none + glonass, 8},
      {"next epoch starts again", gps + glonass + Rmc + gga + gps + glonass, 8},
      {"a GSV ends the run", gps + glonass + gsv + galileo, 1},
      {"a GGA ends the run", gps + gga + glonass, 3},
      {"a talker not decoded keeps the run", gps + undecoded + glonass, 8},
      {"and may start one", gps + Rmc + undecoded + glonass, 3},
      {"a wrong checksum does not", gps + cut + galileo, 6},
      {"a cut sentence does not", gps + glonass.substr(0, 20) + galileo, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CNmeaParser p;
    // Fed one byte at a time, so the run has to live in the parser and not within one call.
    for (char ch : c.stream) p.feed(&ch, 1);
    EXPECT_EQ(p.fix.satellitesUsed, c.satellitesUsed);
  }
}

// Every GNSS talker decodes as GP does: same fields, same counters.
TEST(NmeaParser, EveryGnssTalkerDecodesAsGp) {
  // The bodies lack their first two letters; the talker is put in front of them below.
  const std::string rmc = "RMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
  const std::string gga = "GGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  const std::string gsa = "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
  CNmeaParser gp;
  feed(gp, nmeaSentence("GP" + gga) + nmeaSentence("GP" + gsa) + nmeaSentence("GP" + rmc));
  // Makes sure the reference decoded something, as two parsers that both ignored their input would
  // compare equal too.
  ASSERT_EQ(gp.fix.rmcCount, 1);
  for (const char* talker : {"GL", "GA", "GB", "BD", "GQ", "QZ", "GI", "GN"}) {
    SCOPED_TRACE(talker);
    CNmeaParser p;
    feed(p, nmeaSentence(talker + gga) + nmeaSentence(talker + gsa) + nmeaSentence(talker + rmc));
    EXPECT_EQ(p.fix, gp.fix);
    EXPECT_EQ(p.sentenceCount, 3);
  }
}

TEST(NmeaParser, OtherAddressesAreOnlyCounted) {
  // Each address misses in its own way: a letter too many or too few, a talker that is not decoded
  // (IN, GS, PQ), a type that is not decoded (GNS, GSV), lower case, or no address at all. All
  // have a right checksum, so they count as sentences but must leave the fix as it was built.
  const std::vector<std::string> sentences = {
      nmeaSentence("GNRMCX,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
      nmeaSentence("GNRM,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
      nmeaSentence("INRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
      nmeaSentence("GSRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
      nmeaSentence("PQGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"),
      nmeaSentence("GNGNS,123519,4807.038,N,01131.000,E,AN,08,0.9,545.4,46.9,,"),
      nmeaSentence("gprmc,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
      nmeaSentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
      nmeaSentence(""),
  };
  for (const auto& s : sentences) {
    SCOPED_TRACE(s);
    CNmeaParser p;
    feed(p, s);
    EXPECT_EQ(p.sentenceCount, 1);
    EXPECT_EQ(p.fix, GpsFix{});
  }
}

// A zero byte never belongs to an address: "GPRMC\0X" is not GPRMC.
TEST(NmeaParser, AddressWithAZeroByteIsDropped) {
  // The lengths are given because a string built from the bare literal would stop at its first
  // zero byte.
  for (const std::string& address : {std::string("GPRMC\0X", 7), std::string("\0GPRMC", 6), std::string("\0", 1)}) {
    SCOPED_TRACE(address.size());
    CNmeaParser p;
    feed(p, nmeaSentence(address + ",123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
    // Dropped is stricter than not decoded: the sentence does not even count, although its
    // checksum is right.
    EXPECT_EQ(p.sentenceCount, 0);
    EXPECT_EQ(p.fix, GpsFix{});
    // The next '$' must bring the parser back to normal decoding.
    feed(p, Rmc);
    EXPECT_EQ(p.fix.rmcCount, 1);
  }
}

TEST(NmeaParser, AddressOfEightCharactersIsDropped) {
  CNmeaParser p;
  // One character past the limit of seven, with a type that starts like a GGA: it must not be
  // shortened to GPGGA and decoded.
  feed(p, nmeaSentence("GPGGAXYZ,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(p.sentenceCount, 0);
  EXPECT_EQ(p.fix.ggaCount, 0);
  // Seven characters still make an address (not decoded, but counted).
  feed(p, nmeaSentence("GPGGAXY,123519"));
  EXPECT_EQ(p.sentenceCount, 1);
}

TEST(NmeaParser, DataOfMoreThan255CharactersIsDropped) {
  CNmeaParser p;
  const std::string fields = "123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  // The zeros go into the last field, after the final comma, so the fields before it keep their
  // meaning and the sentence can still be decoded at the limit.
  std::string longest = fields + std::string(255 - fields.size(), '0');
  ASSERT_EQ(longest.size(), 255u);
  feed(p, nmeaSentence("GPGGA," + longest));
  EXPECT_EQ(p.fix.ggaCount, 1);
  // One character more, 256, and the sentence is neither decoded nor counted, so both counters
  // stay at 1.
  feed(p, nmeaSentence("GPGGA," + longest + "0"));
  EXPECT_EQ(p.fix.ggaCount, 1);
  EXPECT_EQ(p.sentenceCount, 1);
  feed(p, Rmc);  // the parser is back on its feet
  EXPECT_EQ(p.fix.rmcCount, 1);
}

TEST(NmeaParser, SplitFeedsGiveTheSameResultAsOne) {
  const std::string stream = nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                             nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") + Rmc;
  CNmeaParser whole;
  feed(whole, stream);
  // Steps of one byte put a boundary everywhere, also between the two checksum digits; the larger
  // ones shift the cuts across fields and sentences.
  for (std::size_t step : {1u, 2u, 7u, 64u, 255u}) {
    SCOPED_TRACE(step);
    CNmeaParser split;
    // substr shortens the last piece by itself when fewer than step bytes are left.
    for (std::size_t i = 0; i < stream.size(); i += step) feed(split, stream.substr(i, step));
    EXPECT_EQ(split.fix, whole.fix);
    EXPECT_EQ(split.sentenceCount, whole.sentenceCount);
  }
  // Two parsers that decoded nothing would also agree, so the count itself is checked.
  EXPECT_EQ(whole.sentenceCount, 3);
}

// A '$' always starts a sentence: one cut anywhere drops what was assembled, and the next
// sentence, glued on, is decoded whole, with or without its checksum.
TEST(NmeaParser, CutSentencesNeverSwallowTheNext) {
  const std::string gga = nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string unchecked = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n";
  struct Case {
    const char* label;
    std::size_t cutAt;  // bytes of the GGA kept
  };
  // Each cut leaves the parser at a different stage when the next '$' arrives. The lengths count
  // from the '$': 4 keeps "$GPG", 7 keeps "$GPGGA,", and the last one keeps the '*' with only one
  // of its two digits.
  const Case cases[] = {
      {"after the dollar", 1},
      {"in the address", 4},
      {"after the address", 7},
      {"in the data", 20},
      {"before the asterisk", gga.find('*')},
      {"after the asterisk", gga.find('*') + 1},
      {"in the checksum", gga.find('*') + 2},
  };
  for (const auto& c : cases) {
    for (const std::string& next : {Rmc, unchecked}) {
      SCOPED_TRACE(std::string(c.label) + (next == Rmc ? ", checksum" : ", no checksum"));
      const std::string stream = gga.substr(0, c.cutAt) + next;
      // The parser that gets only the second sentence is the yardstick: anything leaking from the
      // cut GGA, such as its position or its count, would make the two fixes differ.
      CNmeaParser alone, glued;
      feed(alone, next);
      feed(glued, stream);
      EXPECT_EQ(glued.fix, alone.fix);
      EXPECT_EQ(glued.sentenceCount, 1);
      // A '$' in place of a checksum digit abandons the sentence; that is not a checksum failure.
      EXPECT_EQ(glued.checksumFailures, 0);
      // The same bytes one by one, so the restart must not depend on both sentences being in one
      // call.
      CNmeaParser bytes;
      for (char ch : stream) bytes.feed(&ch, 1);
      EXPECT_EQ(bytes.fix, alone.fix);
    }
  }
  // Cut just after its checksum the GGA is complete: both are decoded.
  CNmeaParser p;
  // find('*') + 3 keeps both digits but not the CR LF: a sentence is complete at its second
  // checksum digit.
  feed(p, gga.substr(0, gga.find('*') + 3) + Rmc);
  EXPECT_EQ(p.fix.ggaCount, 1);
  EXPECT_EQ(p.fix.rmcCount, 1);
}

TEST(NmeaParser, GarbageBetweenSentencesIsIgnored) {
  CNmeaParser p;
  std::string garbage;
  // 37 is odd, so 256 steps run through all byte values; 1000 steps bring in commas, asterisks,
  // CRs and zero bytes several times.
  for (int i = 0; i < 1000; ++i) garbage += static_cast<char>((i * 37) & 0xff);
  // A '$' would open a sentence, and the noise is meant to contain none.
  for (char& c : garbage)
    if (c == '$') c = 'x';
  feed(p, garbage + Rmc + "\n\n\xff\xfe" + Rmc);
  EXPECT_EQ(p.fix.rmcCount, 2);
}

TEST(NmeaParser, ResetClearsTheFixButNotTheSentenceInProgress) {
  CNmeaParser p;
  feed(p, nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
  feed(p, Rmc);
  // Twenty bytes end inside the latitude, right after "4807", so the reset falls in the middle of
  // a field.
  const std::string half = Rmc.substr(0, 20);
  feed(p, half);
  p.reset();
  EXPECT_EQ(p.fix, GpsFix{});
  // A cleared fix is not all zeros: it starts in mode 'M' with fix type 1, status 'V' and the year
  // 2000.
  EXPECT_EQ(p.fix.gsaMode, 'M');
  EXPECT_EQ(p.fix.fixType, 1);
  EXPECT_EQ(p.fix.status, 'V');
  EXPECT_EQ(p.fix.year, 2000);
  // sentenceCount lies outside the fix, so the reset leaves it alone.
  EXPECT_EQ(p.sentenceCount, 2);
  feed(p, Rmc.substr(20));
  // The count starts at 0 again after the reset, so 1 here is the sentence whose two halves lie on
  // either side of it.
  EXPECT_EQ(p.fix.rmcCount, 1);
}

TEST(NmeaParser, ShortTimeAndDateFieldsReadWhatIsThere) {
  CNmeaParser p;
  // "1235" has no seconds and "2303" no year; the missing parts read as 0, which makes the year
  // 2000.
  feed(p, nmeaSentence("GPRMC,1235,A,4807.038,N,01131.000,E,022.4,084.4,2303,003.1,W"));
  EXPECT_EQ(p.fix.rmcHour, 12);
  EXPECT_EQ(p.fix.rmcMinute, 35);
  EXPECT_EQ(p.fix.rmcSecond, 0);
  EXPECT_EQ(p.fix.day, 23);
  EXPECT_EQ(p.fix.month, 3);
  EXPECT_EQ(p.fix.year, 2000);
  // Short coordinates are read from the left, degrees first: "4" is 4 degrees and not 4 minutes.
  feed(p, nmeaSentence("GPGGA,1,4,N,1,E,1,8,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(p.fix.ggaHour, 1);
  EXPECT_EQ(p.fix.ggaMinute, 0);
  EXPECT_DOUBLE_EQ(p.fix.latitude, 4.0);
  EXPECT_DOUBLE_EQ(p.fix.longitude, 1.0);
  EXPECT_EQ(p.fix.ggaSatellites, 8);
}

// One call of getField: result says whether the field has any content, and out is the text the
// buffer must hold afterwards, also when result is false.
struct FieldCase {
  const char* data;
  int index;
  unsigned capacity;
  bool result;
  const char* out;
};

TEST(NmeaParser, GetField) {
  // An empty field and an index past the last field give the same answer, false and an empty
  // string. The capacity includes the terminating zero, so 25 leaves room for 24 characters.
  const FieldCase cases[] = {
      {"a,bc,,d", 0, 25, true, "a"},
      {"a,bc,,d", 1, 25, true, "bc"},
      {"a,bc,,d", 2, 25, false, ""},
      {"a,bc,,d", 3, 25, true, "d"},
      {"a,bc,,d", 4, 25, false, ""},
      {"a,bc,", 2, 25, false, ""},  // ends right after the comma
      {",x", 0, 25, false, ""},
      {"", 0, 25, false, ""},
      {"abcdef", 0, 4, true, "abc"},  // cut to capacity - 1
      {"123456789012345678901234567890", 0, 25, true, "123456789012345678901234"},
      {"a*b,c", 0, 25, true, "a"},  // '*' ends a field's content, only a comma the field
      {"a*b,c", 1, 25, true, "c"},
      {"*,x", 0, 25, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " #" + std::to_string(c.index));
    char out[64];
    // Filled with a letter first, so a buffer that getField leaves untouched cannot pass for an
    // empty result.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(CNmeaParser::getField(c.data, c.index, out, c.capacity), c.result);
    EXPECT_STREQ(out, c.out);
  }
}

// Damaged sentences with a valid checksum: a latitude or longitude that is no number reads as
// NaN (not as 0 degrees), and an RMC speed beyond any car's (or below 0) as no speed, so that
// no fix is taken from them; plain fields read as ever.
TEST(NmeaParser, FieldsNoCarCanGiveAreRefused) {
  struct Case {
    const char* latitude;
    const char* longitude;
    const char* speed;
    bool positionRead, speedRead;
  };
  // The speeds 539.9 and 540.1 close in on the limit from both sides. In "48x7.038" a letter
  // stands among the digits, and the whole latitude must be refused, not read up to the letter.
  const Case cases[] = {
      {"4807.038", "01131.000", "022.4", true, true},  {"nan", "01131.000", "022.4", false, true},
      {"4807.038", "inf", "022.4", false, true},       {"48x7.038", "01131.000", "022.4", false, true},
      {"4807.038", "01131.000", "539.9", true, true},  {"4807.038", "01131.000", "540.1", true, false},
      {"4807.038", "01131.000", "4e18", true, false},  {"4807.038", "01131.000", "-1", true, false},
      {"4807.038", "01131.000", "nan", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude + " " + c.speed);
    CNmeaParser p;
    // The position is judged on the GGA's own fields; the RMC that follows carries a good
    // position, which goes to rmcLatitude and rmcLongitude and cannot mend it.
    feed(p, nmeaSentence(std::string("GPGGA,123519,") + c.latitude + ",N," + c.longitude + ",E,1,08,0.9,545.4,M,46.9,M,,"));
    feed(p, nmeaSentence(std::string("GPRMC,123519,A,4807.038,N,01131.000,E,") + c.speed + ",084.4,230394,003.1,W"));
    EXPECT_EQ(std::isfinite(p.fix.latitude) && std::isfinite(p.fix.longitude), c.positionRead);
    // A refused speed is not finite, unlike an empty one, which reads as 0 and would look like
    // standing still.
    EXPECT_EQ(std::isfinite(p.fix.speedKnots), c.speedRead);
    if (c.positionRead) {
      EXPECT_NEAR(p.fix.latitude, 48.1173, 1e-9);
    }
  }
}

// Whatever form a decimal field takes, it reads as the general conversion reads it (bit for
// bit): the plain ones by a short way, the others by the general one.
TEST(NmeaParser, DecimalFieldsReadAsTheGeneralConversion) {
  // The list mixes plain decimals with forms at the edge of a double: a negative zero,
  // 9007199254740993 (2^53 + 1, which no double holds exactly), a value too large, one at the very
  // bottom of the range, and text that is only partly a number.
  const char* const texts[] = {"22.4",
                               "0.1",
                               "-12.50",
                               "+7.25",
                               "-0",
                               "12.",
                               "0133.18000",
                               "999999999999999",
                               "123456789.123456",
                               "9007199254740993",
                               ".5",
                               "1e5",
                               "1E-3",
                               " 5",
                               "5x",
                               "0x1p3",
                               "inf",
                               "nan",
                               "-",
                               "1.2.3",
                               "000000000000000000001.5",
                               "0.30000000000000004",
                               "1e400",
                               "4.9e-324",
                               "12345678901234567890123456789"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    CNmeaParser p;
    // The course carries the text because no degrees and minutes are split in it and no letter
    // changes its sign.
    feed(p, nmeaSentence(std::string("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,") + text + ",230394,003.1,W"));
    ASSERT_EQ(p.fix.rmcCount, 1);
    // The parser reads a field through a buffer of limited size, so a longer text has to be cut to
    // the same length before it is compared.
    const double expected = kartivo::textToDouble(std::string(text).substr(0, CNmeaParser::FieldCapacity - 1).c_str());
    // Bytes are compared because == would take -0 for 0 and would find a NaN unequal to itself.
    EXPECT_EQ(std::memcmp(&p.fix.course, &expected, sizeof expected), 0) << p.fix.course << " " << expected;
  }
}

// Qt sets the C library's locale from the environment; decoding must not follow it.
TEST(NmeaParser, DecimalPointUnderAFrenchLocale) {
  // A null locale only asks for the current one. The answer is copied, as the next setlocale call
  // may overwrite it.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  // French writes a decimal comma, so a conversion that follows the locale would stop at the dot
  // and read 022.4 as 22.
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 locale not installed";
  CNmeaParser p;
  feed(p, Rmc);
  feed(p, nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  // Restored before the checks, so that later tests in this process do not run under the French
  // locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_DOUBLE_EQ(p.fix.speedKnots, 22.4);
  EXPECT_DOUBLE_EQ(p.fix.latitude, 48.0 + 7.038 / 60.0);
  EXPECT_DOUBLE_EQ(p.fix.altitude, 545.4);
}

}  // namespace
