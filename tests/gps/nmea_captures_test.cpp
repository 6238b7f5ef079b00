// Every real capture of ../shared/data/gpsd through the parser.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gps/nmea_parser.h"

namespace fs = std::filesystem;

namespace {

fs::path capturesFolder() { return fs::path(KARTIVO_SOURCE_DIR) / ".." / "shared" / "data" / "gpsd"; }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts, by a plain scan independent of the parser, the well-formed sentences of a text
// whose checksum matches, per address.
struct Expected {
  int gga = 0, gsa = 0, rmc = 0, all = 0;
};

// A sentence the parser must decode: "$", an address of up to 7 characters, data without
// '*' or CR of at most 255 characters, then "*hh" with the right checksum.
Expected scan(const std::string& text) {
  Expected e;
  std::size_t i = 0;
  while ((i = text.find('$', i)) != std::string::npos) {
    std::size_t j = i + 1;
    unsigned char sum = 0;
    std::string address;
    while (j < text.size() && text[j] != ',' && text[j] != '*' && address.size() < 8) {
      address += text[j];
      sum ^= static_cast<unsigned char>(text[j]);
      ++j;
    }
    if (address.size() >= 8 || j >= text.size()) {
      i = j;
      continue;
    }
    sum ^= static_cast<unsigned char>(text[j]);
    ++j;
    std::size_t dataLength = 0;
    while (j < text.size() && text[j] != '*' && text[j] != '\r' && dataLength < 256) {
      sum ^= static_cast<unsigned char>(text[j]);
      ++j;
      ++dataLength;
    }
    if (dataLength >= 256 || j >= text.size()) {
      i = j;
      continue;
    }
    bool good = false;
    if (text[j] == '\r') {
      good = true;
    } else if (j + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[j + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[j + 2]))) {
      good = std::stoi(text.substr(j + 1, 2), nullptr, 16) == sum;
      j += 2;
    }
    if (good) {
      ++e.all;
      if (address == "GPGGA") ++e.gga;
      if (address == "GPGSA") ++e.gsa;
      if (address == "GPRMC") ++e.rmc;
    }
    i = j + 1;
  }
  return e;
}

TEST(NmeaCaptures, EveryCaptureDecodesAsAPlainScanExpects) {
  const fs::path folder = capturesFolder();
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no captures at " << folder;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_FALSE(files.empty());

  int decodedGp = 0, otherTalkersOnly = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = readAll(file);
    CNmeaParser parser;
    // In reads of at most 255 bytes, as the 10 ms timer does.
    for (std::size_t i = 0; i < text.size(); i += 255)
      parser.feed(text.data() + i, static_cast<unsigned>(std::min<std::size_t>(255, text.size() - i)));
    const Expected e = scan(text);
    EXPECT_EQ(parser.fix.ggaCount, e.gga);
    EXPECT_EQ(parser.fix.gsaCount, e.gsa);
    EXPECT_EQ(parser.fix.rmcCount, e.rmc);
    EXPECT_EQ(parser.sentenceCount, e.all);
    if (e.gga + e.gsa + e.rmc > 0) {
      ++decodedGp;
    } else if (e.all > 0) {
      // Only other talkers: counted, never decoded.
      ++otherTalkersOnly;
      GpsFix untouched;
      EXPECT_EQ(parser.fix, untouched);
    }
    if (parser.fix.rmcCount > 0 && parser.fix.status == 'A') {
      EXPECT_LE(std::abs(parser.fix.rmcLatitude), 90.0);
      EXPECT_LE(std::abs(parser.fix.rmcLongitude), 180.0);
    }
  }
  EXPECT_GT(decodedGp, 50);
  EXPECT_GT(otherTalkersOnly, 0);
}

}  // namespace
