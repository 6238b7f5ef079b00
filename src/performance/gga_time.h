#pragma once
// The GGA time to the hundredth. The parser keeps the first decimal of the GGA seconds
// only, which at 25 Hz (fixes 0.04 s apart) is off by up to 0.08 s. Fed the same bytes as
// the parser, this keeps the time field of the latest GGA sentence of any talker as it was
// written; fixTime then takes its hundredths when it agrees with the parser's fix, and the
// fix's own tenths otherwise (a sentence the parser dropped, or none seen yet).

#include <cstddef>
#include <cstdint>

#include "gps/gps_fix.h"

class GgaTimeTap {
 public:
  // Any bytes, in any pieces. Allocates nothing.
  void feed(const std::uint8_t* bytes, std::size_t count);
  void feed(const char* bytes, std::size_t count) { feed(reinterpret_cast<const std::uint8_t*>(bytes), count); }

  // The UTC time of the fix's GGA position in hundredths since midnight.
  std::uint32_t fixTime(const GpsFix& fix) const;

 private:
  bool endOfField();

  // Where the scan is in the current sentence: its field number (-1 in the address).
  int field_ = -2;  // -2: waiting for '$'
  char address_[6] = {};
  int addressLength_ = 0;
  char time_[12] = {};
  int timeLength_ = 0;
  bool haveTime_ = false;
  std::uint32_t latest_ = 0;  // hundredths of the latest GGA time
};
