// kartivo-nmea's output line, end to end through the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "nmea_test_util.h"

namespace {

const std::string Tool = KARTIVO_BINARY_DIR "/tools/kartivo-nmea/kartivo-nmea";

std::string runOn(const std::string& input) {
  // One file per test: ctest runs the cases of this file in parallel processes.
  const std::string path =
      testing::TempDir() + "kartivo-nmea-" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".nmea";
  std::ofstream(path, std::ios::binary) << input;
  std::string out;
  FILE* p = popen(("LC_ALL=fr_FR.UTF-8 '" + Tool + "' '" + path + "'").c_str(), "r");
  if (!p) return "popen failed";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST(NmeaTool, PrintsTheDocumentedLineForAGgaRmcPair) {
  const std::string input = nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                            nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") +
                            nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  // X and Y computed independently with the plane's constants.
  EXPECT_EQ(runOn(input), "12:35:19.40;48.117300;11.516667;545.40;41.48;5;4172721.093358;850213.813920\n");
}

TEST(NmeaTool, TwoRmcInOneReadGiveTwoLinesWithTheGgaInForce) {
  const std::string input = nmeaSentence("GPGGA,000001.0,0000.000,N,00000.000,E,1,08,0.9,0,M,,M,,") +
                            nmeaSentence("GPRMC,000001,A,0000.000,N,00000.000,E,1.0,0,010126,,") +
                            nmeaSentence("GPGGA,000001.5,0000.000,S,00000.060,W,1,08,0.9,12.5,M,,M,,") +
                            nmeaSentence("GPRMC,000001,A,0000.000,N,00000.000,E,2.0,0,010126,,");
  ASSERT_LT(input.size(), 255u);  // one read of the 10 ms timer
  EXPECT_EQ(runOn(input),
            "00:00:01.00;0.000000;0.000000;0.00;1.85;0;6378137.000000;0.000000\n"
            "00:00:01.50;-0.000000;-0.001000;12.50;3.70;0;6378149.499029;-111.319709\n");
}

}  // namespace
