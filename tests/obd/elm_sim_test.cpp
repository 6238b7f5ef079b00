// The ELM327 simulator's core, in virtual time: what the link's tests rely on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elmsim/elm_simulator.h"
#include "elmsim/engine.h"
#include "obd/obd_answer.h"
#include "obd/obd_param.h"

namespace {

using elmsim::CElmSimulator;
using elmsim::ElmFaults;

// Sends one command with its closing carriage return and collects everything due in the next 1000
// s, which outlasts the delays and gaps the tests set. An empty result means the adapter stayed
// silent. Times are in seconds.
std::string ask(CElmSimulator& sim, const std::string& command, double now = 0) {
  std::string bytes = command + "\r";
  sim.receive(bytes.data(), bytes.size(), now);
  return sim.takeDue(now + 1000);
}

// With echo and line feeds off, an answer starts with its data and ends in "\r\r>", which the
// tests compare against. The replies to the two set-up commands are dropped.
CElmSimulator quietAdapter(const ElmFaults& faults = {}) {
  CElmSimulator sim(faults);
  ask(sim, "AT E0");
  ask(sim, "AT L0");
  return sim;
}

TEST(ElmSimulator, CommandsAsTheLinkSendsThem) {
  CElmSimulator sim;
  EXPECT_EQ(ask(sim, "ATZ"), "ATZ\r\nELM327 v1.5\r\n\r\n>");
  EXPECT_EQ(ask(sim, "AT E0"), "AT E0\r\nOK\r\n\r\n>");  // echoed while echo was on
  EXPECT_FALSE(sim.echo());
  // The new setting already applies to its own reply, which comes without line feeds.
  EXPECT_EQ(ask(sim, "AT L0"), "OK\r\r>");
  EXPECT_EQ(ask(sim, "AT ST 19"), "OK\r\r>");
  // The argument is read as hexadecimal.
  EXPECT_EQ(sim.timeoutValue(), 0x19);
  // The four bytes flag the supported codes, code 01 in the highest bit. 1E is 0001 1110, so 04 to
  // 07 are present; 3F gives 0B to 10 and 80 gives 11. Code 0A has no bit, in keeping with the NO
  // DATA below.
  EXPECT_EQ(ask(sim, "01 00"), "41 00 1E 3F 80 00 \r\r>");
  EXPECT_EQ(ask(sim, "01 0A"), "NO DATA\r\r>");
  // Line feeds are back within this very reply, but the command is not echoed, since echo was
  // still off when it arrived.
  EXPECT_EQ(ask(sim, "AT WS"), "OK\r\n\r\n>");  // a warm start turns echo and line feeds back on
  EXPECT_TRUE(sim.echo());
}

TEST(ElmSimulator, SpellingsOfTheSameCommand) {
  const char* spellings[] = {"AT ST 3E", "atst3e", "At St 3e", " AT  ST3E "};
  for (const char* s : spellings) {
    SCOPED_TRACE(s);
    // A new adapter for every spelling, so that a value set by the previous one cannot pass for
    // success.
    CElmSimulator sim = quietAdapter();
    EXPECT_EQ(ask(sim, s), "OK\r\r>");
    EXPECT_EQ(sim.timeoutValue(), 0x3E);
  }
  const char* requests[] = {"01 0D", "010D", "010d", "01 0d"};
  for (const char* s : requests) {
    SCOPED_TRACE(s);
    CElmSimulator sim = quietAdapter();
    EXPECT_EQ(ask(sim, s, 0).substr(0, 6), "41 0D ");
  }
}

// Tells apart what cannot be understood, answered "?", from a well-formed request without data,
// answered "NO DATA". An empty line brings the prompt alone.
TEST(ElmSimulator, UnknownAndMalformedCommands) {
  CElmSimulator sim = quietAdapter();
  EXPECT_EQ(ask(sim, "AT XYZ"), "?\r\r>");
  EXPECT_EQ(ask(sim, "hello"), "?\r\r>");
  EXPECT_EQ(ask(sim, "01 0C 1A F8"), "?\r\r>");
  EXPECT_EQ(ask(sim, "09 02"), "NO DATA\r\r>");
  EXPECT_EQ(ask(sim, ""), ">");
}

// Every answer of the scripted engine decodes, through the parameter table, to a value
// close to the engine's own state: the simulator encodes as the table decodes.
TEST(ElmSimulator, EngineAnswersDecodeToTheScript) {
  for (double t : {0.0, 5.0, 12.0, 17.0, 25.0, 200.0}) {
    SCOPED_TRACE(t);
    elmsim::EngineState s = elmsim::engineAt(t);
    CElmSimulator sim = quietAdapter();
    // Asks for one code at time t and decodes the reply. The value starts at -1000, far from any
    // expected one, so a refused answer also fails the comparison that follows.
    auto value = [&](std::uint8_t code) {
      char request[8];
      std::snprintf(request, sizeof request, "01 %02X", code);
      std::string answer = ask(sim, request, t);
      double v = -1000;
      EXPECT_TRUE(checkObdAnswer(answer.data(), answer.size(), code, v)) << answer;
      return v;
    };
    // The tolerances leave room for the steps of the encoding: a load step is 100 / 255, about 0.4
    // percent, and a trim step 100 / 128, about 0.78, hence the 0.8 below.
    EXPECT_NEAR(value(0x0C), s.rpm, 1);
    EXPECT_NEAR(value(0x0D), s.speedKmh, 0.5);
    EXPECT_NEAR(value(0x04), s.loadPercent, 1);
    EXPECT_NEAR(value(0x11), s.throttlePercent, 1);
    EXPECT_NEAR(value(0x05), s.coolantC, 0.5);
    EXPECT_NEAR(value(0x0F), s.intakeC, 0.5);
    EXPECT_NEAR(value(0x10), s.airFlowGs, 1);
    EXPECT_NEAR(value(0x0B), s.manifoldKpa, 0.5);
    EXPECT_NEAR(value(0x0E), s.advanceDegrees, 1);
    EXPECT_NEAR(value(0x06), s.shortTrimPercent, 0.8);
  }
  // The values change over a cycle.
  EXPECT_LT(elmsim::engineAt(0).speedKmh + 50, elmsim::engineAt(9).speedKmh);
  EXPECT_LT(elmsim::engineAt(0).coolantC + 30, elmsim::engineAt(150).coolantC);
}

TEST(ElmSimulator, AnswerDelayAndPieces) {
  ElmFaults faults;
  faults.delayMs = 250;
  faults.splitBytes = 6;
  faults.splitGapMs = 100;
  CElmSimulator sim = quietAdapter();
  CElmSimulator slow(faults);
  ask(slow, "AT E0");
  ask(slow, "AT L0");
  // The same request at the same instant to an adapter without faults gives the bytes that the
  // pieces must add up to.
  std::string whole = ask(sim, "01 0C", 10);
  std::string request = "01 0C\r";
  slow.receive(request.data(), request.size(), 10);
  EXPECT_EQ(slow.takeDue(10.2), "");
  EXPECT_NEAR(slow.nextDue(), 10.25, 1e-9);
  std::string pieces;
  std::vector<std::size_t> sizes;
  // The 15 bytes of the answer, twelve of data and three of ending, come as 6, 6 and 3 at 10.25,
  // 10.35 and 10.45 s.
  for (double t = 10.25; t < 11.5; t += 0.1) {
    std::string got = slow.takeDue(t);
    if (!got.empty()) sizes.push_back(got.size());
    pieces += got;
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 6, 3}));
  // A negative time means that nothing is waiting to be sent.
  EXPECT_LT(slow.nextDue(), 0);
}

TEST(ElmSimulator, Faults) {
  {
    ElmFaults f;
    f.silent = true;
    CElmSimulator sim(f);
    EXPECT_EQ(ask(sim, "ATZ"), "");
    EXPECT_EQ(ask(sim, "01 0C"), "");
  }
  {
    ElmFaults f;
    f.dropEvery = 2;
    // The set-up commands do not count towards the dropped answers: the first request is answered,
    // the second dropped and, after the AT command, the third answered.
    CElmSimulator sim = quietAdapter(f);
    EXPECT_NE(ask(sim, "01 0C"), "");
    EXPECT_EQ(ask(sim, "01 0C"), "");
    EXPECT_EQ(ask(sim, "AT WS"), "OK\r\n\r\n>");  // AT commands still answered
    EXPECT_NE(ask(sim, "01 0C"), "");
  }
  {
    ElmFaults f;
    f.wrongCodeEvery = 1;
    CElmSimulator sim = quietAdapter(f);
    EXPECT_EQ(ask(sim, "01 0C", 0).substr(0, 6), "41 0D ");
  }
  {
    ElmFaults f;
    f.garbagePercent = 100;
    f.seed = 7;
    // Echo is still on here, but an echoed request reads "01 0C" and so cannot satisfy the search
    // for "41 0C" below.
    CElmSimulator sim(f);
    std::string a = ask(sim, "01 0C"), b = ask(sim, "01 0C");
    EXPECT_FALSE(a.empty());
    // The random sequence runs on from one answer to the next instead of starting again.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find("41 0C"), std::string::npos);
  }
}

TEST(ElmSimulator, CommandsSplitOverSeveralWrites) {
  CElmSimulator sim = quietAdapter();
  // Bytes without a carriage return are held back, and the next write completes them.
  sim.receive("01 ", 3, 0);
  EXPECT_EQ(sim.takeDue(1), "");
  sim.receive("0D\r01 0C\r", 9, 0);
  std::string both = sim.takeDue(1);
  EXPECT_EQ(both.substr(0, 6), "41 0D ");
  // The second answer follows straight after the prompt of the first, so the requests are answered
  // in the order they came.
  EXPECT_NE(both.find(">41 0C "), std::string::npos);
}

}  // namespace

namespace {

// The vehicle-speed ramp: 0 until its start, then whole km/h rising evenly up to its top;
// the other codes keep the script.
TEST(ElmSimulator, VehicleSpeedRamp) {
  elmsim::SpeedRamp ramp;
  ramp.enabled = true;
  ramp.startSeconds = 2;
  ramp.kmhPerSecond = 12.5;
  ramp.topKmh = 100;
  CElmSimulator sim = quietAdapter();
  sim.setSpeedRamp(ramp);
  // At 12.5 km/h a second one km/h takes 0.08 s, and fractions are cut off: 2.07 s gives 0.875,
  // sent as 0, and 2.08 s gives 1. At 6 s it is 4 * 12.5 = 50, or 32 in hexadecimal; from 10 s on
  // it stays at 100, or 64.
  const struct {
    double t;
    const char* answer;
  } cases[] = {{0, "41 0D 00 "}, {2.0, "41 0D 00 "}, {2.07, "41 0D 00 "}, {2.08, "41 0D 01 "},
               {6.0, "41 0D 32 "}, {10.0, "41 0D 64 "}, {60.0, "41 0D 64 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(ask(sim, "01 0D", c.t), std::string(c.answer) + "\r\r>");
  }
  EXPECT_EQ(ask(sim, "01 0C", 5).substr(0, 6), "41 0C ");
  // The inverse of the ramp: 2 + 50 / 12.5 = 6 s. A speed above the top is not reached, which a
  // negative instant reports.
  EXPECT_DOUBLE_EQ(elmsim::rampInstantOf(ramp, 50), 6.0);
  EXPECT_LT(elmsim::rampInstantOf(ramp, 101), 0);
}

}  // namespace
