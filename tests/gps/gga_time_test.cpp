// The GGA time to the hundredth, as written: receivers at 25 Hz give fixes 0.04 s apart.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gps/nmea_parser.h"
#include "support/nmea_sentence.h"

namespace {

using testsupport::nmeaSentence;

// Builds GGA sentences that differ only in time and talker, feeds each case's bytes to the parser
// in pieces of a chosen size, and compares the time of day left at the end. Only that final value
// is checked, so a case with several sentences shows which one the parser kept.
std::string gga(const std::string& time, const char* talker = "GP") {
  return nmeaSentence(std::string(talker) + "GGA," + time + ",4712.000000,N,00133.000000,W,1,08,0.9,100.0,M,48.0,M,,");
}

// Expected values count hundredths since midnight. A single decimal is tenths (.5 gives 50) and a
// third is dropped (.125 gives 12).
TEST(GgaTime, HundredthsOfTheFixTime) {
  struct Case {
    const char* label;
    std::string bytes;
    std::size_t piece;
    std::uint32_t expected;
  } cases[] = {
      {"two decimals", gga("123456.78"), 1000, 12 * 360000u + 34 * 6000u + 56 * 100u + 78},
      {"cut into single bytes", gga("100000.04"), 1, 3600000u + 4},
      {"one decimal", gga("100000.5"), 1000, 3600050u},
      {"three decimals", gga("100000.125"), 1000, 3600012u},
      {"no decimals", gga("100001"), 1000, 3600100u},
      {"another talker", gga("100000.96", "GN"), 3, 3600096u},
      {"the latest GGA counts", gga("100000.04") + gga("100000.08"), 7, 3600008u},
      {"an RMC between changes nothing",
       gga("100000.12") + nmeaSentence("GPRMC,100000.12,A,4712.0,N,00133.0,W,0.0,0.0,010626,,,A"), 5, 3600012u},
      {"a sentence with a wrong checksum is dropped",
       gga("100000.16") + "$GPGGA,100000.24,4712.000000,N,00133.000000,W,1,08,0.9,100.0,M,48.0,M,,*00\r\n", 1000,
       3600016u},
      {"a sentence cut off by the next '$'", gga("100000.32") + "$GPGGA,100000.4" + gga("100000.44"), 1000, 3600044u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new parser for each case, so a time left by the previous one cannot make it pass.
    CNmeaParser parser;
    // A piece of 1000 exceeds every case and goes in whole; smaller ones make the parser carry a
    // sentence across calls.
    for (std::size_t i = 0; i < c.bytes.size(); i += c.piece) {
      const std::string part = c.bytes.substr(i, c.piece);
      parser.feed(part.data(), static_cast<unsigned>(part.size()));
    }
    // Had the sentence with the wrong checksum been taken, this would read 3600024, not 3600016.
    EXPECT_EQ(ggaTimeOfDay(parser.fix), c.expected);
  }
}

}  // namespace
