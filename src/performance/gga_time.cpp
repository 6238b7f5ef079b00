#include "performance/gga_time.h"

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void GgaTimeTap::feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '$') {  // always a new sentence
      field_ = -1;
      addressLength_ = 0;
      timeLength_ = 0;
      continue;
    }
    if (field_ < -1) continue;
    if (c == ',' || c == '*' || c == '\r' || c == '\n') {
      field_ = (endOfField() && c == ',') ? field_ + 1 : -2;
      continue;
    }
    if (field_ == -1) {
      if (addressLength_ < static_cast<int>(sizeof address_)) {
        address_[addressLength_++] = c;
      } else {
        field_ = -2;  // no address of a GGA sentence
      }
    } else if (field_ == 0) {
      if (timeLength_ < static_cast<int>(sizeof time_)) {
        time_[timeLength_++] = c;
      } else {
        field_ = -2;
      }
    }
  }
}

// At the end of a field: the address must be ..GGA, and its first field hhmmss[.ff].
// False when the rest of the sentence does not matter.
bool GgaTimeTap::endOfField() {
  if (field_ == -1) return addressLength_ == 5 && address_[2] == 'G' && address_[3] == 'G' && address_[4] == 'A';
  if (field_ != 0) return false;
  const int n = timeLength_;
  if (n < 6) return false;
  for (int k = 0; k < 6; ++k)
    if (!digit(time_[k])) return false;
  std::uint32_t hundredths = 0;
  if (n > 7 && time_[6] == '.' && digit(time_[7])) {
    hundredths = static_cast<std::uint32_t>(time_[7] - '0') * 10;
    if (n > 8 && digit(time_[8])) hundredths += static_cast<std::uint32_t>(time_[8] - '0');
  }
  const auto two = [this](int at) {
    return static_cast<std::uint32_t>((time_[at] - '0') * 10 + (time_[at + 1] - '0'));
  };
  latest_ = two(0) * 360000u + two(2) * 6000u + two(4) * 100u + hundredths;
  haveTime_ = true;
  return false;
}

std::uint32_t GgaTimeTap::fixTime(const GpsFix& fix) const {
  const std::uint32_t tenths = ggaTimeOfDay(fix);
  if (haveTime_ && latest_ / 10 == tenths / 10) return latest_;
  return tenths;
}
