#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/numtext.h"

using kartivo::formatFixed;
using kartivo::textToDouble;
using kartivo::textToLong;

namespace {

// Compares with the C library in the "C" locale, which is what the formats are defined by.
TEST(NumText, ReadsAsAtofDoes) {
  const char* texts[] = {"4807.038", "  -12.5xyz", "+3.25", "022.4", ".5",   "5.",    "1e3",    "1e-3,N", "",    "abc",
                         "-",        "+-1",        "0x1p3", "inf",   "-nan", "1e999", "-1e999", "1e-400", "007", "3,5"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const double expected = std::strtod(t, nullptr);
    const double got = textToDouble(t);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

// Plain decimals of up to 15 digits take a shorter way than the rest; both give the double
// strtod gives, to the last bit: texts of 1 to 17 digits with the point anywhere, signs, and
// the coordinate and speed texts the files hold.
TEST(NumText, PlainDecimalsReadToTheNearestDouble) {
  std::mt19937_64 random(11);
  std::vector<std::string> texts = {"4355000.123456", "-37928.500000", "0.000001", "-0.000000", "999999999999999",
                                    "9999999999999999", "0.1", "123456789.012345", "1.", "00000000000000001.5"};
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string t = random() % 4 == 0 ? "-" : "";
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    texts.push_back(t);
    texts.push_back(formatFixed(std::ldexp(static_cast<double>(random() % 100000000), -static_cast<int>(random() % 40)),
                                static_cast<int>(random() % 10)));
  }
  for (const std::string& t : texts) {
    const double expected = std::strtod(t.c_str(), nullptr);
    const double got = textToDouble(t.c_str(), t.size());
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << t;
  }
}

TEST(NumText, ReadsIntegersAsAtolDoes) {
  const char* texts[] = {"12", " -7", "+8x", "", "x1", "0042", "99999999999999999999999"};
  const long expected[] = {12, -7, 8, 0, 0, 42, 9223372036854775807L};
  for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(textToLong(texts[i]), expected[i]) << texts[i];
  EXPECT_EQ(textToLong("1234", 2), 12);
  // Into an int (a baud rate from the settings file): saturated, never wrapped.
  const char* rates[] = {"9600", "4294976896", "-4294976896", "2147483647", "99999999999999999999999"};
  const int asInt[] = {9600, 2147483647, -2147483647 - 1, 2147483647, 2147483647};
  for (std::size_t i = 0; i < std::size(rates); ++i) EXPECT_EQ(kartivo::textToInt(rates[i]), asInt[i]) << rates[i];
}

TEST(NumText, FormatsAsPrintfDoes) {
  const double values[] = {0.0, -0.0, 4419131.123456789, -1.5, 2.675, 1e20, 0.0000005, 123.455, -0.004};
  for (double v : values) {
    for (int decimals : {0, 2, 6}) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      EXPECT_EQ(formatFixed(v, decimals), expected) << v << " " << decimals;
    }
  }
  char small[5];
  EXPECT_EQ(formatFixed(small, sizeof small, 123.456, 2), 6u);
  EXPECT_STREQ(small, "123.");
}

TEST(NumText, IgnoresAFrenchLocale) {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 locale not installed";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.2f", 1.5);
  const std::string text = formatFixed(1.5, 2);
  const double read = textToDouble("2.75");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_STREQ(printed, "1,50");  // what the C library does, and why this helper exists
  EXPECT_EQ(text, "1.50");
  EXPECT_EQ(read, 2.75);
}

}  // namespace
