#pragma once
// u-blox receivers: the UBX frames that set the measurement rate, and the set-up that
// sends them and checks what the receiver then delivers.
//
// A frame is B5 62, class, id, the payload length (2 bytes, little-endian), the payload and
// the two-byte Fletcher checksum of everything from the class on. Generations up to 8 take
// CFG-RATE (06 08) and CFG-MSG (06 01); generations 9 and 10 take CFG-VALSET (06 8A) with
// configuration keys. MON-VER (0A 04) names the generation; ACK-ACK (05 01) and ACK-NAK
// (05 00) answer a CFG frame with its class and id.
//   10 Hz on an M8:  B5 62 06 08 06 00 | 64 00 01 00 01 00 | 7A 12
//                    measRate 100 ms, navRate 1, timeRef 1 (GPS time)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gps/gps_source.h"

namespace ubx {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t ClassAck = 0x05, ClassCfg = 0x06, ClassMon = 0x0A;
constexpr std::uint8_t IdAckNak = 0x00, IdAckAck = 0x01;
constexpr std::uint8_t IdCfgPrt = 0x00, IdCfgMsg = 0x01, IdCfgRate = 0x08, IdCfgValset = 0x8A;
constexpr std::uint8_t IdMonVer = 0x04;
// Configuration keys (generations 9 and 10).
constexpr std::uint32_t KeyRateMeas = 0x30210001;     // U2, ms
constexpr std::uint32_t KeyGsvUart1 = 0x209100C5;     // U1, per epoch
constexpr std::uint32_t KeyGsvUsb = 0x209100C7;       // U1
constexpr std::uint32_t KeyUart1Baudrate = 0x40520001;  // U4

Bytes frame(std::uint8_t cls, std::uint8_t id, const Bytes& payload = {});

// The rate frames for `generation` (up to 8: CFG-RATE; 9, 10: CFG-VALSET in RAM).
Bytes rateFrame(int generation, int measurementMs);
// GSV off on the port the receiver is read on (up to 8: CFG-MSG F0 03 rate 0 on the current
// port; 9, 10: UART1 and USB).
Bytes gsvOffFrame(int generation);
// UART1 at `baud`, 8N1, UBX and NMEA in and out.
Bytes baudFrame(int generation, int baud);
inline Bytes monVerPoll() { return frame(ClassMon, IdMonVer); }

struct Frame {
  std::uint8_t cls = 0, id = 0;
  Bytes payload;
};

// Finds frames in a byte stream that also carries NMEA text; frames with a bad checksum
// are dropped.
class FrameScanner {
 public:
  static constexpr std::size_t MaxPayload = 2048;
  // One byte; true when it completed a frame (then frame() holds it).
  bool feed(std::uint8_t byte);
  const Frame& frame() const { return frame_; }

 private:
  int state_ = 0;
  std::size_t length_ = 0;
  std::uint8_t ckA_ = 0, ckB_ = 0, gotA_ = 0;
  Frame frame_;
};

// The generation a MON-VER payload names (6, 7, 8, 9, 10), 0 when it cannot tell: the
// hardware version ("00080000" M8, "00190000" 9, "000A0000" M10), else PROTVER=NN in the
// extensions (27 and later take CFG-VALSET).
int generationFromMonVer(const Bytes& payload);

}  // namespace ubx

// What a set-up asks for and what came of it.
struct UbloxRequest {
  int rateHz = 10;          // 1, 5, 10 or 25
  int baud = 0;             // 0: leave the line as it is
  double measureSeconds = 3;
};

struct UbloxOutcome {
  enum Result { Applied, NotApplied, Refused, NoReceiver };
  Result result = NoReceiver;
  int generation = 0;
  double measuredHz = 0;
  bool acknowledged = false;  // ACK-ACK for the rate frame
  std::string text;           // "25.0 Hz", "rate not applied: 1.0 Hz", "rate refused: 1.0 Hz" ...
  std::vector<std::string> steps;  // what was sent and answered, one line each
};

// Time for the set-up: seconds on a monotonic clock, and a short wait.
class UbloxClock {
 public:
  virtual ~UbloxClock() = default;
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;
};

// Asks the receiver on `source` for its generation, optionally moves it to `baud`
// (`reopenAt` then opens the source again at that rate), turns GSV off at 25 Hz, sends the
// rate, waits for ACK or NAK, then counts the fixes delivered for measureSeconds (the span
// of their GPS times). Applied when the measured rate is within 10 % of the one asked for.
UbloxOutcome setUbloxRate(GpsByteSource& source, UbloxClock& clock, const UbloxRequest& request,
                          const std::function<bool(int baud)>& reopenAt = {});
