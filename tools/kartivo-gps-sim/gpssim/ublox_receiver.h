#pragma once
// A u-blox receiver's configuration side, for the simulator's --ublox mode: it answers
// MON-VER polls with its generation, acknowledges the frames that set the measurement
// rate (CFG-RATE up to generation 8, CFG-VALSET RATE-MEAS for 9 and 10), GSV on or off
// (CFG-MSG, CFG-VALSET) and the port (CFG-PRT, CFG-VALSET UART1 BAUDRATE), and changes its
// rate. Frames for the other generation's interface are refused with ACK-NAK, as a real
// receiver does. Faults stand for receivers that refuse, never answer, or acknowledge a rate
// and keep the old one.

#include <cstdint>
#include <string>

#include "gps/ublox.h"

namespace gpssim {

struct UbloxFaults {
  int generation = 8;       // 6 to 10
  bool nak = false;         // every CFG frame refused
  bool silent = false;      // no answer to anything
  bool keepRate = false;    // rate frames acknowledged, the rate unchanged
};

class CUbloxReceiver {
 public:
  explicit CUbloxReceiver(const UbloxFaults& faults = {}, int rateHz = 1) : faults_(faults), rateHz_(rateHz) {}

  // Bytes the client wrote; returns the answer frames.
  std::string receive(const std::uint8_t* bytes, std::size_t count);

  int rateHz() const { return rateHz_; }
  bool gsv() const { return gsv_; }
  int baud() const { return baud_; }
  int framesSeen() const { return frames_; }

 private:
  std::string answer(const ubx::Frame& frame);

  UbloxFaults faults_;
  ubx::FrameScanner scanner_;
  int rateHz_;
  bool gsv_ = true;
  int baud_ = 9600;
  int frames_ = 0;
};

// MON-VER's payload for a generation: software and hardware versions, PROTVER.
ubx::Bytes monVerPayload(int generation);

}  // namespace gpssim
