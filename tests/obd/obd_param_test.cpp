/*
 * Checks the OBD parameter table, its enumeration and the decoding of answers. The enumeration
 * tests share a helper that drives the first/next pair and collects codes and labels in the same
 * order, so an index into the labels matches the same index in the codes. The row test walks the
 * table and compares lookups with it, while the decode tests build whole answers, header included,
 * and compare the resulting values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "obd/obd_param.h"

namespace {

using Codes = std::vector<int>;

Codes enumerate(bool includeExtra, bool french = false, std::vector<std::string>* labels = nullptr) {
  Codes codes;
  int cursor = -7;  // whatever the cursor held before, firstParam starts over
  std::string label;
  std::uint8_t code = 0xFF;
  for (bool more = obdFirstParam(cursor, label, code, french); more;
       more = obdNextParam(cursor, label, code, french, includeExtra)) {
    codes.push_back(code);
    if (labels) labels->push_back(label);
    // Bounds an enumeration that never ends: it stops at 41 codes, and the caller's comparison
    // then fails instead of hanging.
    if (codes.size() > 40) break;
  }
  return codes;
}

TEST(ObdParamTable, SelectableParametersInTableOrder) {
  EXPECT_EQ(enumerate(false), (Codes{0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}));
}

TEST(ObdParamTable, ExtraRowsFollowWhenAsked) {
  EXPECT_EQ(enumerate(true),
            (Codes{0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
}

TEST(ObdParamTable, EnumerationStaysEndedUntilRestarted) {
  int cursor = 0;
  std::string label = "unchanged";
  std::uint8_t code = 0;
  ASSERT_TRUE(obdFirstParam(cursor, label, code, false));
  while (obdNextParam(cursor, label, code, false, false)) {
  }
  EXPECT_FALSE(obdNextParam(cursor, label, code, false, false));
  // The end is sticky: asking for the extra rows now does not resume at 0x12, only a new first
  // call restarts.
  EXPECT_FALSE(obdNextParam(cursor, label, code, false, true));
  ASSERT_TRUE(obdFirstParam(cursor, label, code, true));
  EXPECT_EQ(code, 0x04);
  EXPECT_EQ(label, "Charge moteur calculée");
}

TEST(ObdParamTable, LabelsFollowTheLanguage) {
  std::vector<std::string> fr, en;
  enumerate(false, true, &fr);
  enumerate(false, false, &en);
  ASSERT_EQ(fr.size(), 10u);
  ASSERT_EQ(en.size(), 10u);
  // Index 4 is code 0x0C, the fifth in the order 04, 05, 0A, 0B, 0C; index 5 is 0x0D.
  EXPECT_EQ(fr[4], "Régime moteur");
  EXPECT_EQ(en[4], "Engine RPM");
  EXPECT_EQ(fr[5], "Vitesse");
  EXPECT_EQ(en[5], "Vehicle speed");
}

// The rules every row obeys, rather than each row restated.
TEST(ObdParamTable, RowRules) {
  auto table = obdParamTable();
  // 22 rows cover codes 0x00 to 0x15, which makes 0x16 the first code outside.
  ASSERT_EQ(table.size(), 22u);
  for (int i = 0; i < ObdParamCount; ++i) {
    const ObdParam& row = table[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(row.code, i);
    // Compares addresses, not contents: the lookup must return the row inside the table itself,
    // not a copy.
    EXPECT_EQ(findObdParam(i), &row);
    if (row.offered) {
      // Anything the user can select can be requested and drawn.
      EXPECT_NE(row.decoder, nullptr);
      EXPECT_GT(row.byteCount, 0);
      EXPECT_STRNE(row.labelFr, "");
      EXPECT_STRNE(row.labelEn, "");
      EXPECT_NE(row.colour, obdRgb(0, 0, 0));
    }
    if (i >= ObdFirstExtraCode) {
      EXPECT_FALSE(row.offered);
      EXPECT_EQ(row.decoder, nullptr);
      EXPECT_FALSE(obdCodeDecodable(i));
    }
  }
  EXPECT_EQ(findObdParam(0x16), nullptr);
  EXPECT_EQ(findObdParam(0xFF), nullptr);
  EXPECT_FALSE(obdCodeDecodable(0x16));
  EXPECT_FALSE(obdCodeDecodable(0x00));
  EXPECT_TRUE(obdCodeDecodable(0x06));  // not offered, but decodable
}

TEST(ObdParamTable, LabelAndColourLookUp) {
  std::string label = "x";
  // True means that the code has a row, even if its label is empty: "x" is still overwritten with
  // "".
  EXPECT_TRUE(obdParamLabel(0x02, label, false));
  EXPECT_EQ(label, "");
  EXPECT_TRUE(obdParamLabel(0x03, label, true));
  EXPECT_EQ(label, "");
  EXPECT_TRUE(obdParamLabel(0x03, label, false));
  EXPECT_EQ(label, "Fuel system status");
  EXPECT_TRUE(obdParamLabel(0x15, label, true));
  EXPECT_EQ(label, "Accel Z");
  // A fresh marker text shows that a failed lookup leaves the caller's string untouched.
  label = "kept";
  EXPECT_FALSE(obdParamLabel(0x16, label, false));
  EXPECT_EQ(label, "kept");

  EXPECT_EQ(obdParamColour(0x0C), 0x00FF8000u);  // red 0, green 128, blue 255
  // Red sits in the lowest byte, so this is red 255, green 128, blue 128.
  EXPECT_EQ(obdParamColour(0x04), 0x008080FFu);
  EXPECT_EQ(obdParamColour(0x12), 0x00C08080u);
  EXPECT_EQ(obdParamColour(0x16), 0u);
  EXPECT_EQ(obdParamColour(0xFF), 0u);
}

struct DecodeCase {
  const char* what;
  std::uint8_t code;
  std::vector<std::uint8_t> data;  // after 41 and the code
  double expected;
};

TEST(ObdParamDecode, Formulas) {
  // Results are whole numbers except for the fuel trims. Engine speed is the two bytes, high one
  // first, over 4: 0x1AF8 is 6904, giving 1726, and 0xFFFF gives 16383.75, cut to 16383. Load 254
  // gives 254 * 100 / 255 = 99.6, cut to 99. A missing low byte counts as 0: 0x1A00 is 6656,
  // giving 1664.
  const DecodeCase cases[] = {
      {"rpm", 0x0C, {0x1A, 0xF8}, 1726},
      {"rpm drops the quarter", 0x0C, {0x00, 0x07}, 1},
      {"rpm top", 0x0C, {0xFF, 0xFF}, 16383},
      {"load full", 0x04, {255}, 100},
      {"load truncated", 0x04, {254}, 99},
      {"load tiny", 0x04, {1}, 0},
      {"throttle", 0x11, {128}, 50},
      {"coolant lowest", 0x05, {0}, -40},
      {"coolant", 0x05, {130}, 90},
      {"intake air", 0x0F, {255}, 215},
      {"advance drops the half degree", 0x0E, {129}, 0},
      {"advance lowest", 0x0E, {0}, -64},
      {"advance top", 0x0E, {255}, 63},
      {"air flow truncated", 0x10, {0x01, 0x2C}, 3},
      {"air flow top", 0x10, {0xFF, 0xFF}, 655},
      {"fuel pressure", 0x0A, {255}, 765},
      {"manifold", 0x0B, {101}, 101},
      {"speed", 0x0D, {0x32}, 50},
      {"fuel trim lowest", 0x06, {0}, -99.9936},
      {"fuel trim zero", 0x09, {128}, 0},
      {"fuel trim top", 0x07, {255}, 127 * 0.7812},
      {"missing data bytes are 0", 0x0C, {0x1A}, 1664},
      {"no decoder", 0x00, {0xBE, 0x1F, 0xB8, 0x10}, 0},
      {"extra row", 0x12, {3}, 0},
      {"outside the table", 0x16, {1, 2, 3, 4}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> answer{0x41, c.code};
    answer.insert(answer.end(), c.data.begin(), c.data.end());
    // The length passed includes the two header bytes, so one data byte makes an answer of 3.
    EXPECT_DOUBLE_EQ(obdDecode(c.code, answer.data(), static_cast<int>(answer.size())), c.expected);
  }
}

TEST(ObdParamDecode, FuelTrimUsesTheTableFactor) {
  const std::uint8_t answer[] = {0x41, 0x06, 0x00};
  // Exact equality is intended here, since the trim is (byte - 128) times the factor, with nothing
  // rounded afterwards.
  EXPECT_EQ(obdDecode(0x06, answer, 3), -128 * 0.7812);  // not 0.78125: -100
  EXPECT_NE(obdDecode(0x06, answer, 3), -100.0);
}

}  // namespace
