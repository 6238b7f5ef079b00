#pragma once
// The engine parameter table: one constant row per OBD-II mode 01 code 0x00 to 0x15,
// indexed by the code. The last four rows are the viewer's extra curves (engaged gear
// and three acceleration channels), never requested from the adapter.
//
// Decoders work on unsigned bytes in integer arithmetic and convert the result to
// double, so rpm, air flow, load, throttle and timing advance come out in whole units.
// Only the fuel trims are computed in floating point (factor 0.7812).

#include <cstdint>
#include <span>
#include <string>

// A colour as 0x00BBGGRR.
using ObdColour = std::uint32_t;
constexpr ObdColour obdRgb(unsigned r, unsigned g, unsigned b) { return (b << 16) | (g << 8) | r; }

using ObdDecoder = double (*)(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

struct ObdParam {
  std::int32_t offered;    // 1 when the OBD dialogs list it for selection
  std::int32_t code;       // mode 01 code, equal to the row index
  ObdColour colour;        // curve colour in the viewer
  std::int32_t byteCount;  // data bytes (A, B, C, D) the decoder uses
  const char* labelFr;     // UTF-8, may be empty
  const char* labelEn;     // UTF-8, may be empty
  ObdDecoder decoder;      // nullptr when the code has no value formula
};

constexpr int ObdParamCount = 22;
constexpr int ObdFirstExtraCode = 0x12;  // gear, then the acceleration channels

std::span<const ObdParam> obdParamTable();

// The row of `code`, nullptr above 0x15.
const ObdParam* findObdParam(unsigned code);

// True when `code` is in the table and has a decoder: the only codes the link requests.
bool obdCodeDecodable(unsigned code);

// Enumeration of the selectable rows in table order, keeping the position in `cursor`.
// obdFirstParam starts over; obdNextParam goes on. With includeExtra, obdNextParam also
// returns the four extra rows (0x12 to 0x15) once it has reached them.
bool obdFirstParam(int& cursor, std::string& label, std::uint8_t& code, bool french);
bool obdNextParam(int& cursor, std::string& label, std::uint8_t& code, bool french, bool includeExtra);

// The row's label in the language asked (possibly empty); false above 0x15.
bool obdParamLabel(std::uint8_t code, std::string& label, bool french);

// The row's colour; black above 0x15.
ObdColour obdParamColour(std::uint8_t code);

// The value of a parsed mode 01 answer (0x41, the code, then the data bytes; `count`
// bytes in all). Only the row's byteCount data bytes are used; missing ones count as 0.
// 0 for a code above 0x15 or without a decoder.
double obdDecode(std::uint8_t code, const std::uint8_t* answer, int count);
