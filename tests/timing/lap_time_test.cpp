#include <gtest/gtest.h>

#include <climits>

#include "timing/lap_time.h"

namespace {

TEST(LapTime, FormatFollowsThe59SecondRule) {
  const struct {
    long tenths;
    const char* text;
  } cases[] = {
      {0, "0''0"},      {7, "0''7"},      {587, "58''7"},   {589, "58''9"},   {590, "0'59''0"},    {594, "0'59''4"},
      {599, "0'59''9"}, {600, "1'00''0"}, {613, "1'01''3"}, {653, "1'05''3"}, {36000, "60'00''0"}, {-12, "-1''-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    EXPECT_EQ(kartivo::formatLapTime(c.tenths), c.text);
  }
}

// To the hundredth, with the tenths' rules: the 59 s threshold, minutes from there on.
TEST(LapTime, HundredthsFollowTheSameRule) {
  const struct {
    long hundredths;
    const char* text;
    const char* signedText;
  } cases[] = {
      {0, "0''00", "+0''00"},           {7, "0''07", "+0''07"},           {5083, "50''83", "+50''83"},
      {5899, "58''99", "+58''99"},      {5900, "0'59''00", "+0'59''00"},  {5999, "0'59''99", "+0'59''99"},
      {6000, "1'00''00", "+1'00''00"},  {6127, "1'01''27", "+1'01''27"}, {360000, "60'00''00", "+60'00''00"},
      {-42, "0''-42", "-0''42"},  // C's integer division, as the tenths
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hundredths);
    EXPECT_EQ(kartivo::formatLapTimeHundredths(c.hundredths), c.text);
    EXPECT_EQ(kartivo::formatSignedLapTimeHundredths(c.hundredths), c.signedText);
  }
  // Shown either way from the same hundredths: the tenths text is the table's rounding.
  EXPECT_EQ(kartivo::formatShownLapTime(5895, false), "0'59''0");
  EXPECT_EQ(kartivo::formatShownLapTime(5895, true), "58''95");
  EXPECT_EQ(kartivo::formatShownLapTime(6127, false), "1'01''3");
}

TEST(LapTime, ParseGivesHundredths) {
  EXPECT_EQ(kartivo::lapTimeHundredths("1'05''3"), 6530);
  EXPECT_EQ(kartivo::lapTimeHundredths("58''7"), 5870);
  EXPECT_EQ(kartivo::lapTimeHundredths("0'59''4"), 5940);
  EXPECT_EQ(kartivo::lapTimeHundredths("12'00''0"), 72000);
  EXPECT_EQ(kartivo::lapTimeHundredths(""), std::nullopt);
  EXPECT_EQ(kartivo::lapTimeHundredths("-"), std::nullopt);
  EXPECT_EQ(kartivo::lapTimeHundredths("1'05"), std::nullopt);
  EXPECT_EQ(kartivo::hundredthsToTenths(6530), 653);
  EXPECT_EQ(kartivo::hundredthsToTenths(6125), 613);
  EXPECT_EQ(kartivo::hundredthsToTenths(6124), 612);
  // A damaged file may hold any number: the result holds at the limit instead of overflowing.
  EXPECT_EQ(kartivo::lapTimeHundredths("99999999999999999999'00''0"), LONG_MAX);
  EXPECT_EQ(kartivo::lapTimeHundredths("-99999999999999999''9"), LONG_MIN);
}

TEST(LapTime, EveryTextReadsBackToItsValue) {
  for (long p = 0; p < 200000; p += 7) {
    const auto h = kartivo::lapTimeHundredths(kartivo::formatLapTime(p));
    ASSERT_TRUE(h.has_value()) << p;
    ASSERT_EQ(kartivo::hundredthsToTenths(*h), p);
  }
}

}  // namespace
