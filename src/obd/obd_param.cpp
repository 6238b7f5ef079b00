/*
 * Keeps the constant row of each parameter code and answers look-ups in it. Look-ups by code go
 * through findObdParam, which checks the range and uses the code itself as the row index, so rows
 * must stay in code order. Enumeration shares no state here: the caller's cursor holds the index
 * of the next row to look at, and obdFirstParam must set it before obdNextParam goes on from it.
 * Decoding takes the formula from the row and feeds it the data bytes of an answer.
 */
#include "obd/obd_param.h"

#include <array>

namespace {

using u8 = std::uint8_t;

// Each decoder gets the data bytes A, B, C, D of a mode 01 answer ("41 0C 1A F8" gives
// A = 0x1A, B = 0xF8) and works in int until the final conversion.

// 0x04, 0x11: percent, A * 100 / 255 truncated ("41 04 FE" gives 99).
double percentOfByte(u8 a, u8, u8, u8) { return static_cast<double>(a * 100 / 255); }
// 0x05, 0x0F: degrees Celsius, A - 40 ("41 05 00" gives -40).
double temperature(u8 a, u8, u8, u8) { return static_cast<double>(a - 40); }
// 0x06 to 0x09: fuel trim percent, (A - 128) * 0.7812 ("41 06 00" gives -99.9936).
double fuelTrim(u8 a, u8, u8, u8) { return (a - 128) * 0.7812; }
// 0x0A: kPa, A * 3.
double fuelPressure(u8 a, u8, u8, u8) { return static_cast<double>(a * 3); }
// 0x0B, 0x0D: the byte itself (kPa, km/h).
double plainByte(u8 a, u8, u8, u8) { return static_cast<double>(a); }
// 0x0C: rpm, (256 A + B) / 4 truncated ("41 0C 1A F8" gives 1726).
double engineRpm(u8 a, u8 b, u8, u8) { return static_cast<double>((256 * a + b) / 4); }
// 0x0E: degrees before TDC, A / 2 truncated, then - 64 ("41 0E 81" gives 0).
double timingAdvance(u8 a, u8, u8, u8) { return static_cast<double>(a / 2 - 64); }
// 0x10: g/s, (256 A + B) / 100 truncated ("41 10 01 2C" gives 3).
double airFlow(u8 a, u8 b, u8, u8) { return static_cast<double>((256 * a + b) / 100); }

constexpr ObdColour Black = obdRgb(0, 0, 0);

// clang-format off
constexpr std::array<ObdParam, ObdParamCount> Table = {{
  // offered code  colour                  bytes labelFr                       labelEn                                 decoder
  {0, 0x00, Black,                  4, "PIDs supportés",              "PIDs supported",                       nullptr},
  {0, 0x01, Black,                  4, "Nom de codes de défaut",      "Number of trouble codes and I/M info", nullptr},
  {0, 0x02, Black,                  0, "",                            "",                                     nullptr},
  {0, 0x03, Black,                  2, "",                            "Fuel system status",                   nullptr},
  {1, 0x04, obdRgb(255, 128, 128),  1, "Charge moteur calculée",      "Calculated engine load value",         percentOfByte},
  {1, 0x05, obdRgb(255, 255, 128),  1, "Température eau",             "Engine coolant temperature",           temperature},
  {0, 0x06, Black,                  1, "",                            "Short term fuel % trim-Bank 1",        fuelTrim},
  {0, 0x07, Black,                  1, "",                            "Long term fuel % trim-Bank 1",         fuelTrim},
  {0, 0x08, Black,                  1, "",                            "Short term fuel % trim-Bank 2",        fuelTrim},
  {0, 0x09, Black,                  1, "",                            "Long term fuel % trim-Bank 2",         fuelTrim},
  {1, 0x0A, obdRgb(128, 255, 128),  1, "Pression carburant",          "Fuel pressure",                        fuelPressure},
  {1, 0x0B, obdRgb(128, 255, 255),  1, "Pression d'air",              "Intake manifold pressure",             plainByte},
  {1, 0x0C, obdRgb(0, 128, 255),    2, "Régime moteur",               "Engine RPM",                           engineRpm},
  {1, 0x0D, obdRgb(255, 128, 0),    1, "Vitesse",                     "Vehicle speed",                        plainByte},
  {1, 0x0E, obdRgb(0, 128, 0),      1, "Avance à l'allumage",         "Timing advance",                       timingAdvance},
  {1, 0x0F, obdRgb(0, 0, 255),      1, "Température d'air",           "Intake air temperature",               temperature},
  {1, 0x10, obdRgb(0, 0, 160),      2, "Débit d'air (admission)",     "MAF air flow rate",                    airFlow},
  {1, 0x11, obdRgb(255, 0, 255),    1, "Position papillon",           "Throttle position",                    percentOfByte},
  {0, 0x12, obdRgb(128, 128, 192),  0, "Rapport",                     "Gear",                                 nullptr},
  {0, 0x13, obdRgb(180, 100, 100),  0, "Accel X",                     "Accel X",                              nullptr},
  {0, 0x14, obdRgb(100, 180, 180),  0, "Accel Y",                     "Accel Y",                              nullptr},
  {0, 0x15, obdRgb(100, 180, 100),  0, "Accel Z",                     "Accel Z",                              nullptr},
}};
// clang-format on

static_assert([] {
  // A row out of place would silently give one code the label and formula of another, so the build
  // stops instead. The limit of 4 matches the four-byte buffer that obdDecode fills.
  for (int i = 0; i < ObdParamCount; ++i)
    if (Table[i].code != i || Table[i].byteCount < 0 || Table[i].byteCount > 4) return false;
  return true;
}());

// The caller must have checked that the cursor is a valid row index. The cursor is left on the
// following row, where the next call starts. The result is true every time, so that callers can
// return it directly.
bool giveRow(int& cursor, std::string& label, u8& code, bool french) {
  const ObdParam& row = Table[cursor];
  label = french ? row.labelFr : row.labelEn;
  code = static_cast<u8>(row.code);
  ++cursor;
  return true;
}

// Stops at the first offered row at or after the cursor, which may be the cursor's own row: 6
// becomes 10, because 0x06 to 0x09 are not offered. From 18 it runs to 22, which callers read as
// the end.
void skipNotOffered(int& cursor) {
  if (cursor < 0) cursor = 0;
  while (cursor < ObdParamCount && !Table[cursor].offered) ++cursor;
}

}  // namespace

std::span<const ObdParam> obdParamTable() { return Table; }

// A negative number passed here turns into a large unsigned one and fails the same range test.
const ObdParam* findObdParam(unsigned code) { return code < ObdParamCount ? &Table[code] : nullptr; }

// Being in the table is not enough: 0x00 to 0x03 and 0x12 to 0x15 have rows but no formula, so
// they give false.
bool obdCodeDecodable(unsigned code) {
  const ObdParam* row = findObdParam(code);
  return row && row->decoder;
}

// Gives code 0x04 and leaves the cursor at 5.
bool obdFirstParam(int& cursor, std::string& label, u8& code, bool french) {
  cursor = 0;
  skipNotOffered(cursor);
  if (cursor >= ObdParamCount) return false;
  return giveRow(cursor, label, code, french);
}

bool obdNextParam(int& cursor, std::string& label, u8& code, bool french, bool includeExtra) {
  if (cursor < 0) cursor = 0;
  // After 0x11 the cursor is 0x12. With includeExtra the skipping ends there, so the last four
  // rows come out one by one although they are not marked as offered. Without it the skip runs to
  // the end and the label and code stay untouched.
  if (!includeExtra || cursor < ObdFirstExtraCode) skipNotOffered(cursor);
  if (cursor >= ObdParamCount) return false;
  return giveRow(cursor, label, code, french);
}

// True with an empty label is possible, as for 0x06 in French. On false the label keeps its old
// text.
bool obdParamLabel(u8 code, std::string& label, bool french) {
  const ObdParam* row = findObdParam(code);
  if (!row) return false;
  label = french ? row->labelFr : row->labelEn;
  return true;
}

ObdColour obdParamColour(u8 code) {
  const ObdParam* row = findObdParam(code);
  return row ? row->colour : Black;
}

double obdDecode(u8 code, const u8* answer, int count) {
  const ObdParam* row = findObdParam(code);
  if (!row || !row->decoder) return 0;
  u8 data[4] = {0, 0, 0, 0};
  // Data starts at index 2, after 0x41 and the code, neither of which is checked here. Both limits
  // matter: "41 0C 1A" has count 3, so B stays 0 and the result is 6656 / 4 = 1664.
  for (int i = 0; i < row->byteCount && 2 + i < count; ++i) data[i] = answer[2 + i];
  return row->decoder(data[0], data[1], data[2], data[3]);
}
