// Every real capture of ../shared/data/gpsd, and the real kart session, through the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "gps/nmea_parser.h"
#include "nmea_scan.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> captures() {
  std::vector<fs::path> files;
  const fs::path folder = nmeascan::dataFolder() / "gpsd";
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// In reads of at most 255 bytes, as the 10 ms timer does.
void feedAll(CNmeaParser& parser, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); i += 255)
    parser.feed(text.data() + i, static_cast<unsigned>(std::min<std::size_t>(255, text.size() - i)));
}

// The satellites used in force at each new RMC, bytes fed one at a time.
std::vector<int> satellitesAtEachRmc(const std::string& text) {
  CNmeaParser parser;
  std::vector<int> out;
  for (char c : text) {
    const std::int32_t before = parser.fix.rmcCount;
    parser.feed(&c, 1);
    if (parser.fix.rmcCount != before) out.push_back(parser.fix.satellitesUsed);
  }
  return out;
}

TEST(NmeaCaptures, EveryCaptureDecodesAsAPlainScanExpects) {
  const std::vector<fs::path> files = captures();
  if (files.empty()) GTEST_SKIP() << "no captures at " << nmeascan::dataFolder() / "gpsd";

  int decoded = 0, undecodedOnly = 0, multiConstellation = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = testsupport::readFile(file);
    CNmeaParser parser;
    feedAll(parser, text);
    const nmeascan::Expected e = nmeascan::expect(text);
    EXPECT_EQ(parser.fix.ggaCount, e.gga);
    EXPECT_EQ(parser.fix.gsaCount, e.gsa);
    EXPECT_EQ(parser.fix.rmcCount, e.rmc);
    EXPECT_EQ(parser.sentenceCount, e.all);
    EXPECT_EQ(satellitesAtEachRmc(text), e.satellitesAtRmc);
    if (e.gga + e.gsa + e.rmc > 0) {
      ++decoded;
    } else if (e.all > 0) {
      // Only sentences that are not decoded: counted, nothing else.
      ++undecodedOnly;
      EXPECT_EQ(parser.fix, GpsFix{});
    }
    if (std::any_of(e.satellitesAtRmc.begin(), e.satellitesAtRmc.end(), [](int n) { return n > 12; }))
      ++multiConstellation;
    if (parser.fix.rmcCount > 0 && parser.fix.status == 'A') {
      EXPECT_LE(std::abs(parser.fix.rmcLatitude), 90.0);
      EXPECT_LE(std::abs(parser.fix.rmcLongitude), 180.0);
    }
  }
  EXPECT_GT(decoded, 80);
  EXPECT_GT(undecodedOnly, 0);
  EXPECT_GT(multiConstellation, 5);  // more satellites than one GSA can list
}

// getField as it was before the fields were split once per sentence: a walk from the start
// of the text for every field. The reference for the split and for today's getField.
bool walkingGetField(const char* data, int index, char* out, unsigned capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  if (index < 0) return false;
  const char* p = data;
  if (index > 0) {
    int commas = 0;
    while (*p != '\0' && commas < index) {
      if (*p == ',') ++commas;
      ++p;
    }
    if (commas < index) return false;
  }
  if (*p == '\0' || *p == ',' || *p == '*') return false;
  unsigned n = 0;
  while (p[n] != '\0' && p[n] != ',' && p[n] != '*' && n < capacity - 1) {
    out[n] = p[n];
    ++n;
  }
  out[n] = '\0';
  return true;
}

// Every field of every data text the captures hold (valid or not), and a few texts that
// no sentence carries ('*' inside, zero bytes), read both ways at several capacities.
TEST(NmeaCaptures, FieldsSplitOnceReadAsTheWalkReadsThem) {
  std::vector<std::string> texts = {"",
                                    ",",
                                    "a,bc,,d",
                                    "a*b,c",
                                    "a,*,b*,",
                                    "*x,y",
                                    ",,,,",
                                    "9,8,7,",
                                    "a,bc,",
                                    std::string("ab\0,c", 5),
                                    "1234567890123456789012345678901234567890,x"};
  for (const auto& file : captures())
    for (const auto& piece : nmeascan::pieces(testsupport::readFile(file))) texts.push_back(piece.data);
  const fs::path session = nmeascan::dataFolder() / "sessions" / "okc-tillotson-plain.nmea";
  for (const auto& piece : nmeascan::pieces(testsupport::readFile(session))) texts.push_back(piece.data);
  ASSERT_GE(texts.size(), 11u);  // the fixed cases, and the captures when they are here

  long compared = 0;
  for (const std::string& text : texts) {
    const char* data = text.c_str();
    int commas = 0;
    for (const char* p = data; *p; ++p) commas += *p == ',';
    std::vector<NmeaField> split(commas + 2);
    const int present = CNmeaParser::splitFields(data, split.data(), commas + 2);
    ASSERT_EQ(present, commas + 1) << text;
    for (int index = -1; index <= present + 1; ++index) {
      for (unsigned capacity : {1u, 4u, CNmeaParser::FieldCapacity, 300u}) {
        char expected[300], actual[300];
        std::memset(actual, 'Z', sizeof actual);
        const bool want = walkingGetField(data, index, expected, capacity);
        const bool got = CNmeaParser::getField(data, index, actual, capacity);
        if (got != want || std::strcmp(actual, expected) != 0) {
          ADD_FAILURE() << "getField(\"" << text << "\", " << index << ", " << capacity << ")";
          return;
        }
        // The split field, cut to the capacity, is what the walk copies.
        if (index >= 0 && index < present) {
          const std::size_t n = std::min<std::size_t>(split[index].length, capacity - 1);
          if (std::string(split[index].text, n) != expected || (split[index].length > 0) != want) {
            ADD_FAILURE() << "split field " << index << " of \"" << text << "\" at capacity " << capacity;
            return;
          }
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, texts.size() > 11 ? 1000 : 200);  // with the captures, or the fixed cases alone
}

// The decimal fields of every GGA, GSA and RMC of the captures and the session hold the very
// double the general conversion gives for the field (cut as getField cuts it).
TEST(NmeaCaptures, NumbersReadAsTheGeneralConversionReadsThem) {
  std::vector<fs::path> files = captures();
  files.push_back(nmeascan::dataFolder() / "sessions" / "okc-tillotson-plain.nmea");
  const auto general = [](const std::vector<std::string>& f, std::size_t i) {
    if (i >= f.size() || f[i].empty()) return 0.0;
    return kartivo::textToDouble(f[i].substr(0, CNmeaParser::FieldCapacity - 1).c_str());
  };
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  long compared = 0;
  for (const auto& file : files) {
    for (const auto& piece : nmeascan::pieces(testsupport::readFile(file))) {
      const std::string type = nmeascan::decodedType(piece.address);
      if (!piece.valid || type.empty() || piece.data.find('\0') != std::string::npos) continue;
      const std::vector<std::string> f = nmeascan::fields(piece.data);
      CNmeaParser p;
      NmeaParserProbe::dispatch(p, piece.address.c_str(), piece.data.c_str());
      bool ok = true;
      if (type == "RMC") {
        ok = same(p.fix.speedKnots, general(f, 6)) && same(p.fix.course, general(f, 7)) &&
             same(std::abs(p.fix.magneticVariation), std::abs(general(f, 9)));
      } else if (type == "GGA") {
        ok = same(p.fix.hdop, general(f, 7)) && same(p.fix.altitude, general(f, 8));
      } else {
        ok =
            same(p.fix.pdop, general(f, 14)) && same(p.fix.gsaHdop, general(f, 15)) && same(p.fix.vdop, general(f, 16));
      }
      if (!ok) {
        ADD_FAILURE() << file.filename() << ": $" << piece.address << "," << piece.data;
        return;
      }
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no captures";
}

// ddmm.mmmm or dddmm.mmmm read independently.
double degrees(const std::string& field, std::size_t degreeDigits, const std::string& hemisphere) {
  const double value = std::stod(field.substr(0, degreeDigits)) + std::stod(field.substr(degreeDigits)) / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -value : value;
}

// 25 Hz RMC on a kart, with lines where a sentence was cut and the next one follows: every
// valid RMC is decoded, with its own position (none swallowed, none shifted).
TEST(NmeaCaptures, KartSessionGivesEveryValidRmc) {
  const fs::path session = nmeascan::dataFolder() / "sessions" / "okc-tillotson-plain.nmea";
  if (!fs::is_regular_file(session)) GTEST_SKIP() << "no session at " << session;
  const std::string text = testsupport::readFile(session);

  std::vector<std::pair<double, double>> expected;
  for (const auto& piece : nmeascan::pieces(text)) {
    if (!piece.valid || nmeascan::decodedType(piece.address) != "RMC") continue;
    const std::vector<std::string> f = nmeascan::fields(piece.data);
    ASSERT_GE(f.size(), 6u);
    expected.emplace_back(degrees(f[2], 2, f[3]), degrees(f[4], 3, f[5]));
  }
  EXPECT_EQ(expected.size(), 15719u);

  CNmeaParser parser;
  std::vector<std::pair<double, double>> decoded;
  for (std::size_t i = 0; i < text.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, text.size() - i);
    for (std::size_t j = 0; j < n; ++j) {
      const std::int32_t before = parser.fix.rmcCount;
      parser.feed(text.data() + i + j, 1);
      if (parser.fix.rmcCount != before) decoded.emplace_back(parser.fix.rmcLatitude, parser.fix.rmcLongitude);
    }
  }
  ASSERT_EQ(decoded.size(), expected.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (std::abs(decoded[i].first - expected[i].first) > 1e-9 ||
        std::abs(decoded[i].second - expected[i].second) > 1e-9) {
      ADD_FAILURE() << "RMC " << i << ": " << decoded[i].first << " " << decoded[i].second;
      break;
    }
  }
  // The same stream in the timer's reads of 255 bytes.
  CNmeaParser whole;
  feedAll(whole, text);
  EXPECT_EQ(whole.fix.rmcCount, 15719);
  EXPECT_EQ(whole.fix, parser.fix);
}

}  // namespace
