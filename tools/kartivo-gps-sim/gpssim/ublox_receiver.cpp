/*
 * Plays the receiver's side of the UBX protocol. receive feeds bytes to the scanner and passes
 * completed frames to answer, which returns a version report, an acknowledgement or nothing.
 * Accepted settings land in rateHz_, gsv_ and baud_. The generation in faults_ decides which
 * configuration frames are understood, and its other switches make the receiver silent, refusing
 * or stuck at its rate.
 */
#include "gpssim/ublox_receiver.h"

#include <cstdio>
#include <cstring>

namespace gpssim {

namespace {

// UBX numbers are little-endian. Neither this nor get16 checks the length, so callers must make
// sure the bytes exist.
std::uint32_t get32(const ubx::Bytes& p, std::size_t at) {
  return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
         static_cast<std::uint32_t>(p[at + 2]) << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

unsigned get16(const ubx::Bytes& p, std::size_t at) { return p[at] | static_cast<unsigned>(p[at + 1]) << 8; }

std::string text(const ubx::Bytes& b) { return std::string(b.begin(), b.end()); }

// The value size of a configuration key: bits 28-30 (1: one bit, 2: one byte, 3: two, 4: four, 5: eight).
std::size_t keySize(std::uint32_t key) {
  switch ((key >> 28) & 7) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
  }
}

// The lower bound is tested first and keeps 0 away from the modulo. 40 ms gives 25 Hz; 300 ms is
// refused because 1000 / 300 is not whole.
bool usableRate(unsigned ms) { return ms >= 40 && ms <= 1000 && 1000 % ms == 0; }

}  // namespace

ubx::Bytes monVerPayload(int generation) {
  // 30 bytes of software text, 10 of hardware text and one extension of 30; the zero fill ends and
  // pads each text.
  ubx::Bytes p(40 + 30, 0);
  const char* hardware = generation >= 10  ? "000A0000"
                         : generation == 9 ? "00190000"
                         : generation == 8 ? "00080000"
                         : generation == 7 ? "00070000"
                                           : "00040007";
  const char* protocol = generation >= 10  ? "PROTVER=34.10"
                         : generation == 9 ? "PROTVER=27.12"
                         : generation == 8 ? "PROTVER=18.00"
                         : generation == 7 ? "PROTVER=14.00"
                                           : "PROTVER=7.03";
  const char software[] = "ROM CORE KARTIVO SIM";
  std::memcpy(p.data(), software, sizeof software - 1);
  std::memcpy(p.data() + 30, hardware, 8);
  std::memcpy(p.data() + 40, protocol, std::strlen(protocol));
  return p;
}

// The scanner keeps its state between calls, so a frame may arrive in pieces. A silent receiver
// still counts frames but does not act on them.
std::string CUbloxReceiver::receive(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    if (scanner_.feed(bytes[i])) {
      ++frames_;
      if (!faults_.silent) out += answer(scanner_.frame());
    }
  return out;
}

std::string CUbloxReceiver::answer(const ubx::Frame& f) {
  if (f.cls == ubx::ClassMon && f.id == ubx::IdMonVer && f.payload.empty())
    return text(ubx::frame(ubx::ClassMon, ubx::IdMonVer, monVerPayload(faults_.generation)));
  if (f.cls != ubx::ClassCfg) return {};
  const auto ack = [&](bool ok) {
    return text(ubx::frame(ubx::ClassAck, ok ? ubx::IdAckAck : ubx::IdAckNak, {f.cls, f.id}));
  };
  if (faults_.nak) return ack(false);
  const bool valset = faults_.generation >= 9;
  // Generation 10 knows only CFG-VALSET; 9 still takes the old frames; up to 8 no VALSET.
  if (f.id == ubx::IdCfgValset) {
    if (!valset || f.payload.size() < 4) return ack(false);
    // Changes are collected in copies and stored after the last key, so a frame refused halfway
    // changes nothing.
    int rate = rateHz_;
    bool gsv = gsv_;
    int baud = baud_;
    for (std::size_t at = 4; at + 4 <= f.payload.size();) {
      const std::uint32_t key = get32(f.payload, at);
      const std::size_t size = keySize(key);
      // Without a known size the next key cannot be found, and a value must not run past the
      // payload.
      if (size == 0 || at + 4 + size > f.payload.size()) return ack(false);
      const std::size_t value = at + 4;
      if (key == ubx::KeyRateMeas) {
        const unsigned ms = get16(f.payload, value);
        if (!usableRate(ms)) return ack(false);
        rate = static_cast<int>(1000 / ms);
      } else if (key == ubx::KeyGsvUart1 || key == ubx::KeyGsvUsb) {
        gsv = f.payload[value] != 0;
      } else if (key == ubx::KeyUart1Baudrate) {
        baud = static_cast<int>(get32(f.payload, value));
      } else {
        return ack(false);
      }
      at = value + size;
    }
    // With keepRate the frame is acknowledged all the same, so the sender learns of the unchanged
    // rate only from the output.
    if (!faults_.keepRate) rateHz_ = rate;
    gsv_ = gsv;
    baud_ = baud;
    return ack(true);
  }
  if (faults_.generation >= 10) return ack(false);
  if (f.id == ubx::IdCfgRate && f.payload.size() == 6) {
    const unsigned ms = get16(f.payload, 0), nav = get16(f.payload, 2);
    if (!usableRate(ms) || nav != 1) return ack(false);
    if (!faults_.keepRate) rateHz_ = static_cast<int>(1000 / ms);
    return ack(true);
  }
  if (f.id == ubx::IdCfgMsg && (f.payload.size() == 3 || f.payload.size() == 8) && f.payload[0] == 0xF0) {
    // Other messages of this class are acknowledged without any effect here.
    if (f.payload[1] == 0x03) gsv_ = f.payload[2] != 0;
    return ack(true);
  }
  if (f.id == ubx::IdCfgPrt && f.payload.size() == 20) {
    baud_ = static_cast<int>(get32(f.payload, 8));
    return ack(true);
  }
  return ack(false);
}

}  // namespace gpssim
