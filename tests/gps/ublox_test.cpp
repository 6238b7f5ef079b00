// u-blox set-up: the frames byte for byte, the frame scanner in an NMEA stream, the
// generation from MON-VER; then kartivo-nmea --ublox-rate against the simulator's u-blox
// receiver on a pseudo-terminal (ACK, NAK, no answer, a rate acknowledged and not applied).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gps/ublox.h"
#include "support/child_process.h"

namespace {

using testsupport::ChildProcess;
using ubx::Bytes;

// "B5 62 06 08 ..." as bytes.
Bytes hex(const std::string& text) {
  // Each step of three covers two digits and one space. The last pair has no space after it, so
  // the condition asks only for its second digit: "B5 62" has 5 characters, i takes 0 and 3, and 6
  // ends the loop. Two spaces in a row would shift every pair after them.
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(UbloxFrames, ByteForByte) {
  struct Case {
    const char* label;
    Bytes frame;
    const char* expected;
  };
  // rateFrame takes the period in milliseconds, not the rate: 25 Hz is 1000 / 25 = 40, which
  // appears as 28 00, low byte first. The last two bytes are the checksum, so any change in the
  // payload changes them too.
  const Case cases[] = {
      {"10 Hz on an M8: CFG-RATE 100 ms, navRate 1, GPS time", ubx::rateFrame(8, 100),
       "B5 62 06 08 06 00 64 00 01 00 01 00 7A 12"},
      {"25 Hz on an M8", ubx::rateFrame(8, 40), "B5 62 06 08 06 00 28 00 01 00 01 00 3E AA"},
      {"25 Hz on a 10: CFG-VALSET RAM, RATE-MEAS 40 ms", ubx::rateFrame(10, 40),
       "B5 62 06 8A 0A 00 00 01 00 00 01 00 21 30 28 00 15 41"},
      {"GSV off up to 8: CFG-MSG F0 03 rate 0", ubx::gsvOffFrame(8), "B5 62 06 01 03 00 F0 03 00 FD 15"},
      {"GSV off on 9: UART1 and USB", ubx::gsvOffFrame(9),
       "B5 62 06 8A 0E 00 00 01 00 00 C5 00 91 20 00 C7 00 91 20 00 8D 73"},
      {"MON-VER poll", ubx::monVerPoll(), "B5 62 0A 04 00 00 0E 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.frame, hex(c.expected));
  }
}

// Frames are found between NMEA sentences and split anywhere; a bad checksum drops one.
TEST(UbloxFrames, ScannerFindsFramesInAnNmeaStream) {
  const Bytes ack = ubx::frame(ubx::ClassAck, ubx::IdAckAck, {0x06, 0x08});
  // The same payload as the good frame, but under the NAK id, so a frame let through by mistake
  // would show in the checks below.
  Bytes bad = ubx::frame(ubx::ClassAck, ubx::IdAckNak, {0x06, 0x08});
  // One flipped bit in the last checksum byte leaves the header, the length and the payload
  // intact, so only the checksum can reject this frame.
  bad.back() ^= 1;
  // The lone B5 at the end stands right before the B5 62 of the next frame. The scanner has to
  // take the second B5 as a new beginning; if it only gave up there, the good frame would be lost.
  const std::string nmea = "$GPRMC,100000.00,A,4650.529,N,00033.267,E,1.0,90.0,010626,,,A*6B\r\n\xB5";
  Bytes stream(nmea.begin(), nmea.end());
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), nmea.begin(), nmea.end());
  stream.insert(stream.end(), ack.begin(), ack.end());
  ubx::FrameScanner scanner;
  std::vector<ubx::Frame> found;
  // The stream goes in one byte at a time, and the frame is copied as soon as feed returns true,
  // before the next byte reaches the scanner.
  for (std::uint8_t b : stream)
    if (scanner.feed(b)) found.push_back(scanner.frame());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].cls, ubx::ClassAck);
  EXPECT_EQ(found[0].id, ubx::IdAckAck);
  EXPECT_EQ(found[0].payload, (Bytes{0x06, 0x08}));
}

TEST(UbloxFrames, GenerationFromMonVer) {
  struct Case {
    const char* hardware;
    const char* extension;
    int generation;
  };
  // The version is written both with a space and with "=", and both have to be read. "000A0000"
  // gives 10, so that digit is hexadecimal. With unknown hardware and no version the answer is 0.
  const Case cases[] = {
      {"00040007", "PROTVER 7.03", 6}, {"00070000", "PROTVER 14.00", 7}, {"00080000", "PROTVER=18.00", 8},
      {"00190000", "PROTVER=27.12", 9}, {"000A0000", "PROTVER=34.10", 10},
      {"00FF0000", "PROTVER=32.00", 9},  // unknown hardware: the protocol version decides
      {"00FF0000", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    // The hardware text goes in at byte 30 and the one extension at byte 40. The zeros around them
    // end both texts, and an empty extension leaves its field all zero.
    Bytes payload(70, 0);
    std::copy(c.hardware, c.hardware + 8, payload.begin() + 30);
    std::copy(c.extension, c.extension + std::strlen(c.extension), payload.begin() + 40);
    EXPECT_EQ(ubx::generationFromMonVer(payload), c.generation);
  }
  EXPECT_EQ(ubx::generationFromMonVer(Bytes(20, 0)), 0);  // too short
}

// The real tool against the simulator's receiver: what it prints and its exit status.
TEST(UbloxTool, SetsTheRateAndSaysWhatTheReceiverDelivers) {
  struct Case {
    const char* label;
    std::vector<std::string> receiver;
    std::vector<std::string> tool;
    const char* printed;
    int status;
    const char* step;  // a line of the steps on standard error
  };
  const Case cases[] = {
      {"an M8 set to 25 Hz", {"--ublox", "8"}, {"--ublox-rate", "25"}, "25.0 Hz", 0, "GSV off: ACK"},
      {"a 10 set to 10 Hz", {"--ublox", "10"}, {"--ublox-rate", "10"}, "10.0 Hz", 0,
       "rate 10 Hz (CFG-VALSET RATE-MEAS): ACK"},
      {"an M8 moved to 115200 baud first", {"--ublox", "8"}, {"--ublox-rate", "5", "--ublox-baud", "115200"},
       "5.0 Hz", 0, "UART1 at 115200 baud"},
      {"a NAK", {"--ublox", "8", "--ublox-nak"}, {"--ublox-rate", "10"}, "rate refused: 1.0 Hz", 1,
       "rate 10 Hz (CFG-RATE): NAK"},
      {"no answer", {"--ublox", "9", "--ublox-silent"}, {"--ublox-rate", "10"},
       "no answer from a u-blox receiver (MON-VER)", 1, ""},
      {"acknowledged, not applied", {"--ublox", "9", "--ublox-keep-rate"}, {"--ublox-rate", "25"},
       "rate not applied: 1.0 Hz", 1, "rate 25 Hz (CFG-VALSET RATE-MEAS): ACK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> simArgs{KARTIVO_BINARY_DIR "/tools/kartivo-gps-sim/kartivo-gps-sim", "--pty"};
    simArgs.insert(simArgs.end(), c.receiver.begin(), c.receiver.end());
    simArgs.push_back(KARTIVO_SOURCE_DIR "/samples/genets.circuit");
    // Each case starts its own simulator, so a rate or baud set in one case can't carry over to
    // the next.
    ChildProcess sim(simArgs);
    ASSERT_TRUE(sim.started());
    // The simulator names its terminal on standard error. The tool can start only after that,
    // because the path is its --port argument.
    const std::string pty = sim.errLine("pty: ", 5);
    ASSERT_FALSE(pty.empty()) << sim.err;
    std::vector<std::string> toolArgs{KARTIVO_BINARY_DIR "/tools/kartivo-nmea/kartivo-nmea", "--port", pty};
    toolArgs.insert(toolArgs.end(), c.tool.begin(), c.tool.end());
    ChildProcess tool(toolArgs);
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.wait(20), c.status) << tool.err;
    EXPECT_EQ(tool.out, std::string(c.printed) + "\n");
    // An empty step means there is no line to look for, as in the case where the receiver never
    // answers.
    if (*c.step) {
      EXPECT_NE(tool.err.find(c.step), std::string::npos) << tool.err;
    }
  }
}

}  // namespace
