/*
 * Builds the UBX frames that set a receiver's rate, picks UBX frames out of a mixed byte stream,
 * and runs the set-up dialogue. What is sent is built by frame(), which adds the length and
 * checksum; what is received comes through readUntil, which hands the bytes to a FrameScanner and,
 * while measuring, to a fix queue too. The order in setUbloxRate matters: the generation decides
 * the form of the later frames, and a new line speed is set before the rate is sent.
 */
#include "gps/ublox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"

namespace ubx {

namespace {

// Low byte first, as UBX numbers travel: 1000 (0x03E8) becomes E8 03.
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& b, std::uint32_t v) {
  // The low half goes first, so the whole number stays little-endian: 0x30210001 becomes 01 00 21
  // 30.
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// CFG-VALSET version 0, RAM layer only: the setting lasts until the receiver restarts.
Bytes valsetHeader() { return {0x00, 0x01, 0x00, 0x00}; }

}  // namespace

Bytes frame(std::uint8_t cls, std::uint8_t id, const Bytes& payload) {
  Bytes out{0xB5, 0x62, cls, id};
  put16(out, static_cast<unsigned>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  std::uint8_t a = 0, b = 0;
  // Starts at 2 because the two sync bytes stand outside the checksum, and must finish before a
  // and b are appended. Both sums wrap modulo 256; b adds up the running values of a, so it also
  // depends on the order of the bytes.
  for (std::size_t i = 2; i < out.size(); ++i) {
    a = static_cast<std::uint8_t>(a + out[i]);
    b = static_cast<std::uint8_t>(b + a);
  }
  out.push_back(a);
  out.push_back(b);
  return out;
}

Bytes rateFrame(int generation, int measurementMs) {
  Bytes p;
  if (generation >= 9) {
    p = valsetHeader();
    // A key is followed directly by its value, whose width the key fixes: two bytes here, four for
    // the baud rate, one for each GSV key.
    put32(p, KeyRateMeas);
    put16(p, static_cast<unsigned>(measurementMs));
    return frame(ClassCfg, IdCfgValset, p);
  }
  put16(p, static_cast<unsigned>(measurementMs));
  put16(p, 1);  // one measurement per navigation solution
  put16(p, 1);  // aligned to GPS time
  return frame(ClassCfg, IdCfgRate, p);
}

Bytes gsvOffFrame(int generation) {
  if (generation >= 9) {
    Bytes p = valsetHeader();
    // Nothing here tells which port the receiver is read on, so one frame silences both.
    put32(p, KeyGsvUart1);
    p.push_back(0);
    put32(p, KeyGsvUsb);
    p.push_back(0);
    return frame(ClassCfg, IdCfgValset, p);
  }
  return frame(ClassCfg, IdCfgMsg, {0xF0, 0x03, 0x00});
}

Bytes baudFrame(int generation, int baud) {
  Bytes p;
  if (generation >= 9) {
    p = valsetHeader();
    put32(p, KeyUart1Baudrate);
    put32(p, static_cast<std::uint32_t>(baud));
    return frame(ClassCfg, IdCfgValset, p);
  }
  // These pushes lay out the fixed 20-byte payload of CFG-PRT, so the order and width of each one
  // count, the zero fields included.
  p.push_back(1);  // UART1
  p.push_back(0);
  put16(p, 0);           // txReady off
  put32(p, 0x000008D0);  // 8 bits, no parity, one stop bit
  put32(p, static_cast<std::uint32_t>(baud));
  put16(p, 0x0003);  // in: UBX, NMEA
  put16(p, 0x0003);  // out: UBX, NMEA
  put16(p, 0);
  put16(p, 0);
  return frame(ClassCfg, IdCfgPrt, p);
}

// The state numbers follow the frame: 0 and 1 the sync bytes, 2 the class, 3 the id, 4 and 5 the
// length, 6 the payload, 7 and 8 the checksum.
bool FrameScanner::feed(std::uint8_t c) {
  switch (state_) {
    case 0: state_ = c == 0xB5 ? 1 : 0; return false;
    // A second B5 may itself be the real start, so B5 B5 62 is still recognised.
    case 1: state_ = c == 0x62 ? 2 : (c == 0xB5 ? 1 : 0); return false;
    case 2:
      // The previous frame lasts until this point; a caller that needs it longer must copy it.
      frame_ = Frame{};
      frame_.cls = c;
      ckA_ = c;
      ckB_ = c;
      state_ = 3;
      return false;
    case 3:
    case 4:
    case 5:
      ckA_ = static_cast<std::uint8_t>(ckA_ + c);
      ckB_ = static_cast<std::uint8_t>(ckB_ + ckA_);
      if (state_ == 3) {
        frame_.id = c;
      } else if (state_ == 4) {
        length_ = c;
      } else {
        length_ |= static_cast<std::size_t>(c) << 8;
        // Limits what a false header can swallow: a length of 2048 passes, 2049 goes back to
        // looking for B5.
        if (length_ > MaxPayload) {
          state_ = 0;
          return false;
        }
      }
      ++state_;
      // State 6 compares sizes only after storing a byte, so an empty payload has to skip it or it
      // would never end.
      if (state_ == 6 && length_ == 0) state_ = 7;
      return false;
    case 6:
      ckA_ = static_cast<std::uint8_t>(ckA_ + c);
      ckB_ = static_cast<std::uint8_t>(ckB_ + ckA_);
      frame_.payload.push_back(c);
      if (frame_.payload.size() == length_) state_ = 7;
      return false;
    case 7:
      gotA_ = c;
      state_ = 8;
      return false;
    default:
      state_ = 0;
      return gotA_ == ckA_ && c == ckB_;
  }
}

int generationFromMonVer(const Bytes& payload) {
  // The payload opens with 30 bytes of software version and 10 of hardware version; anything
  // shorter has no complete hardware field.
  if (payload.size() < 40) return 0;
  char hw[11] = {};
  std::memcpy(hw, payload.data() + 30, 10);
  // The text is hexadecimal and the generation sits in its upper half: "00080000" gives 0x08,
  // "000A0000" gives 0x0A. The eleventh byte of hw stays zero and ends the string.
  const unsigned long hardware = std::strtoul(hw, nullptr, 16) >> 16;
  int generation = 0;
  switch (hardware) {
    case 0x04: generation = 6; break;
    case 0x07: generation = 7; break;
    case 0x08: generation = 8; break;
    case 0x19: generation = 9; break;
    case 0x0A: generation = 10; break;
    default: break;
  }
  if (generation != 0) return generation;
  // Extensions are 30-byte fields; a cut-off last one is not read.
  for (std::size_t at = 40; at + 30 <= payload.size(); at += 30) {
    char ext[31] = {};
    std::memcpy(ext, payload.data() + at, 30);
    if (std::strncmp(ext, "PROTVER=", 8) == 0 || std::strncmp(ext, "PROTVER ", 8) == 0) {
      const double version = std::atof(ext + 8);
      // "PROTVER=18.00" gives 8 and "PROTVER=27.11" gives 9. Text that is no number reads as 0 and
      // leaves the generation unknown.
      return version >= 34 ? 10 : version >= 27 ? 9 : version > 0 ? 8 : 0;
    }
  }
  return 0;
}

}  // namespace ubx

namespace {

constexpr double MonVerWaitSeconds = 1.5;
constexpr double AckWaitSeconds = 1.0;
constexpr double SettleSeconds = 0.5;

std::string hz(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f Hz", rate);
  return text;
}

// Reads the source until `done` says so or `seconds` pass; every byte goes to the frame
// scanner and, when given, to the fix queue.
template <class Done>
bool readUntil(GpsByteSource& source, UbloxClock& clock, double seconds, ubx::FrameScanner& scanner,
               CFixQueue* fixes, Done&& done) {
  const double end = clock.now() + seconds;
  std::uint8_t buffer[256];
  while (clock.now() < end) {
    const int n = source.read(buffer, sizeof buffer);
    // An empty read is normal while the receiver is silent, so the loop naps briefly instead of
    // spinning; only a lost source ends the wait early.
    if (n <= 0) {
      if (source.lost()) return false;
      clock.sleep(0.005);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      // A match returns at once, so the rest of this chunk reaches neither the scanner nor the
      // queue.
      if (scanner.feed(buffer[i]) && done(scanner.frame())) return true;
    }
    if (fixes) fixes->feed(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

enum class Answer { Ack, Nak, None };

// Sends one CFG frame and waits for the reply that belongs to it. A write that fails is not
// reported apart: it ends as None, like silence or a lost source.
Answer sendAndWait(GpsByteSource& source, UbloxClock& clock, const ubx::Bytes& frame) {
  ubx::FrameScanner scanner;
  source.write(frame.data(), static_cast<int>(frame.size()));
  Answer answer = Answer::None;
  readUntil(source, clock, AckWaitSeconds, scanner, nullptr, [&](const ubx::Frame& f) {
    // An acknowledgement carries the class and id it answers, which stand at positions 2 and 3 of
    // the sent frame. Replies to other frames are passed over.
    if (f.cls != ubx::ClassAck || f.payload.size() < 2 || f.payload[0] != frame[2] || f.payload[1] != frame[3])
      return false;
    answer = f.id == ubx::IdAckAck ? Answer::Ack : Answer::Nak;
    return true;
  });
  return answer;
}

const char* said(Answer a) { return a == Answer::Ack ? "ACK" : a == Answer::Nak ? "NAK" : "no answer"; }

std::int64_t hundredthsOfDay(const GpsFix& f) {
  return ((static_cast<std::int64_t>(f.ggaHour) * 60 + f.ggaMinute) * 60 + f.ggaSecond) * 100 + f.ggaHundredths;
}

}  // namespace

UbloxOutcome setUbloxRate(GpsByteSource& source, UbloxClock& clock, const UbloxRequest& request,
                          const std::function<bool(int baud)>& reopenAt) {
  UbloxOutcome out;
  ubx::FrameScanner scanner;
  // The generation: MON-VER, asked twice at most.
  ubx::Bytes version;
  // Each attempt waits up to 1.5 seconds, so a silent line costs about three before the set-up
  // gives up.
  for (int attempt = 0; attempt < 2 && version.empty(); ++attempt) {
    const ubx::Bytes poll = ubx::monVerPoll();
    source.write(poll.data(), static_cast<int>(poll.size()));
    readUntil(source, clock, MonVerWaitSeconds, scanner, nullptr, [&](const ubx::Frame& f) {
      if (f.cls != ubx::ClassMon || f.id != ubx::IdMonVer) return false;
      version = f.payload;
      return true;
    });
  }
  if (version.empty()) {
    out.text = "no answer from a u-blox receiver (MON-VER)";
    return out;
  }
  out.generation = ubx::generationFromMonVer(version);
  char line[96];
  std::snprintf(line, sizeof line, "MON-VER: u-blox generation %d%s", out.generation,
                out.generation == 0 ? " (unknown: taken as 8)" : "");
  out.steps.push_back(line);
  const int generation = out.generation == 0 ? 8 : out.generation;

  if (request.baud > 0) {
    // The answer comes at the new rate, if at all: not waited for.
    const ubx::Bytes f = ubx::baudFrame(generation, request.baud);
    source.write(f.data(), static_cast<int>(f.size()));
    // Gives the frame time to leave at the old speed before the port is opened again at the new
    // one.
    clock.sleep(0.1);
    out.steps.push_back("UART1 at " + std::to_string(request.baud) + " baud");
    if (reopenAt && !reopenAt(request.baud)) {
      out.text = "the port could not be opened again at " + std::to_string(request.baud) + " baud";
      return out;
    }
  }
  // The answer is only noted in the steps; the rate is sent whatever it was.
  if (request.rateHz >= 25) {
    const Answer a = sendAndWait(source, clock, ubx::gsvOffFrame(generation));
    out.steps.push_back(std::string("GSV off: ") + said(a));
  }
  // The period is in whole milliseconds: 25 Hz gives 40, 10 Hz gives 100. rateHz must not be zero.
  const Answer rate = sendAndWait(source, clock, ubx::rateFrame(generation, 1000 / request.rateHz));
  out.acknowledged = rate == Answer::Ack;
  out.steps.push_back("rate " + std::to_string(request.rateHz) + " Hz (" +
                      (generation >= 9 ? "CFG-VALSET RATE-MEAS" : "CFG-RATE") + "): " + said(rate));

  // What the receiver delivers now.
  clock.sleep(SettleSeconds);
  CNmeaParser parser;
  CFixQueue fixes(parser);
  readUntil(source, clock, request.measureSeconds, scanner, &fixes, [](const ubx::Frame&) { return false; });
  std::vector<std::int64_t> times;
  fixes.consume([&](const GpsFix& f) { times.push_back(hundredthsOfDay(f)); });
  // N fixes span N - 1 intervals: 31 fixes over 300 hundredths make 30 * 100 / 300 = 10 Hz. Fewer
  // than two, or no time between them, leave 0.
  if (times.size() >= 2) {
    std::int64_t span = times.back() - times.front();
    // From 23:59:59.50 (8639950) to 00:00:00.50 (50) the difference is -8639900, which becomes
    // 100.
    if (span < 0) span += 8640000;  // midnight
    if (span > 0) out.measuredHz = static_cast<double>(times.size() - 1) * 100.0 / static_cast<double>(span);
  }
  const bool applied = std::fabs(out.measuredHz - request.rateHz) <= 0.1 * request.rateHz;
  // A NAK outweighs the measurement, even if the receiver already ran at the wanted rate. A
  // missing answer does not: the measured rate then decides.
  if (rate == Answer::Nak) {
    out.result = UbloxOutcome::Refused;
    out.text = "rate refused: " + hz(out.measuredHz);
  } else if (applied) {
    out.result = UbloxOutcome::Applied;
    out.text = hz(out.measuredHz);
  } else {
    out.result = UbloxOutcome::NotApplied;
    out.text = "rate not applied: " + hz(out.measuredHz);
  }
  return out;
}
