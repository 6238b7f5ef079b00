/*
 * Replays recorded and simulated NMEA on a fake clock, so the pace is checked exactly and without
 * waiting. sentenceTime reads the time of a line, and replaySchedule cuts the data into byte
 * ranges, each with a due time. PacedWriter waits on the clock and hands the bytes to the sink,
 * which notes the clock time of each write; the pace tests compare these notes, or the clock's
 * final time, with recorded time divided by the speed. The clock does not go back, so each run
 * needs its own clock, sink and writer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fake_output.h"
#include "gpssim/nmea_out.h"
#include "gpssim/replay.h"
#include "gpssim/stream.h"
#include "support/files.h"

namespace {

using namespace gpssim;

// Only GGA and RMC give a time here, whatever the talker, as seconds of the day: 10:30:00.25 is
// 37800.25. Five digits, an hour of 25, an empty field or a fraction that is not a number give
// none.
TEST(Replay, SentenceTimes) {
  struct Case {
    std::string line;
    bool timed;
    double seconds;
  } cases[] = {
      {nmeaSentence("GPGGA,103000.25,4713.08,N,00133.18,W,1,08,0.9,35.2,M,48.0,M,,"), true, 37800.25},
      {nmeaSentence("GPRMC,235959,A,4713.08,N,00133.18,W,30.5,90.0,221226,,"), true, 86399.0},
      {nmeaSentence("GNRMC,000001.5,A,4713.08,N,00133.18,W,30.5,90.0,221226,,"), true, 1.5},
      {"$GPGGA,120000.0,4713.08,N,00133.18,W,1,08,0.9,35.2,M,48.0,M,,\r\n", true, 43200.0},  // no checksum
      {"$GPGGA,120000.0,4713.08,N,00133.18,W,1,08,0.9,35.2,M,48.0,M,,*00\r\n", false, 0},    // bad checksum
      {nmeaSentence("GPGSA,A,3,02,05,,,,,,,,,,,1.8,0.9,1.5"), false, 0},
      {nmeaSentence("GPGGA,,4713.08,N,00133.18,W,1,08,0.9,35.2,M,48.0,M,,"), false, 0},
      {nmeaSentence("GPGGA,12000,4713.08,N"), false, 0},
      {nmeaSentence("GPGGA,250000,4713.08,N"), false, 0},
      {nmeaSentence("GPGGA,120000.x,4713.08,N"), false, 0},
      {"garbage\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    double t = -1;
    EXPECT_EQ(sentenceTime(c.line, t), c.timed);
    if (c.timed) {
      EXPECT_DOUBLE_EQ(t, c.seconds);
    }
  }
}

std::string gga(const char* time) {
  return nmeaSentence(std::string("GPGGA,") + time + ",4713.08,N,00133.18,W,1,08,0.9,35.2,M,48.0,M,,");
}
std::string rmc(const char* time) {
  return nmeaSentence(std::string("GPRMC,") + time + ",A,4713.08,N,00133.18,W,30.5,90.0,221226,,");
}
// Has no time of its own, so it travels with the timed sentence before it.
const std::string Gsa = nmeaSentence("GPGSA,A,3,02,05,09,12,,,,,,,,,1.8,0.9,1.5");

TEST(Replay, ScheduleFollowsTheRecordedTimes) {
  const std::string header = "# receiver log\n";
  // The first time, 23:59:59.8, is due at 0, so 00:00:01.0 is due at 1.2. The late 23:59:59.5 must
  // count as half a second back from midnight, not as most of a day ahead, which would stall the
  // stream. The broken sentence shares a line with the RMC glued to it.
  const std::string data = header + gga("235959.8") + Gsa + rmc("235959.8") + gga("235959.9") + rmc("235959.9") +
                           gga("000000.0") + "$GPRMC,partial" + rmc("000000.0") + gga("235959.5") + gga("000001.0") +
                           "no line end";
  const auto chunks = replaySchedule(data);
  struct Expected {
    double due;
    std::string text;
  } expected[] = {
      {0.0, header + gga("235959.8") + Gsa + rmc("235959.8")},  // lines before the first time go with it
      {0.1, gga("235959.9") + rmc("235959.9")},
      // Past midnight; an older time does not hold the stream back.
      {0.2, gga("000000.0") + "$GPRMC,partial" + rmc("000000.0") + gga("235959.5")},
      {1.2, gga("000001.0") + "no line end"},
  };
  ASSERT_EQ(chunks.size(), std::size(expected));
  std::size_t covered = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(chunks[i].dueSeconds, expected[i].due, 1e-9);
    // Each range starts where the last one ended and the final one ends with the data, so no byte
    // is lost or sent twice.
    EXPECT_EQ(chunks[i].begin, covered);
    EXPECT_EQ(data.substr(chunks[i].begin, chunks[i].end - chunks[i].begin), expected[i].text);
    covered = chunks[i].end;
  }
  EXPECT_EQ(covered, data.size());
}

TEST(Replay, PaceAndSpeed) {
  std::string data;
  for (int i = 0; i < 30; ++i) {
    char t[16];
    std::snprintf(t, sizeof t, "1200%02d.%d", i / 10, i % 10);
    data += gga(t) + Gsa + rmc(t);
  }
  for (double speed : {1.0, 4.0, 0.0}) {
    SCOPED_TRACE(speed);
    FakeClock clock;
    RecordingSink sink(clock);
    PacedWriter writer(sink, clock, speed);
    std::string error;
    ASSERT_TRUE(replay(data, writer, error)) << error;
    EXPECT_EQ(sink.all(), data);  // byte for byte
    // GGA, GSA and RMC of one time leave in a single write.
    ASSERT_EQ(sink.writes.size(), 30u);
    for (std::size_t i = 0; i < sink.writes.size(); ++i) {
      // At speed 4 the last write, 2.9 s into the recording, falls at 1000.725. Speed 0 means no
      // pacing: all is written at once, without a sleep.
      const double expected = speed > 0 ? 1000.0 + i * 0.1 / speed : 1000.0;
      EXPECT_NEAR(sink.writes[i].first, expected, 1e-9) << i;
    }
    if (speed == 0) {
      EXPECT_EQ(clock.sleeps, 0);
    }
  }
}

TEST(Replay, SimulatedSessionKeepsItsPace) {
  Circuit c = circuitFromLocal({47.0, 1.0}, {{0, 0}, {300, 0}, {300, 80}, {0, 80}}, {85});
  SimOptions o;
  o.rateHz = 5;
  CGpsSimulator sim(c, o);
  ASSERT_TRUE(sim.ok());
  FakeClock clock;
  RecordingSink sink(clock);
  PacedWriter writer(sink, clock, 2.0);
  std::vector<std::pair<double, int>> heard;  // clock time, crossing number
  std::string error;
  ASSERT_TRUE(streamSession(
      sim, writer, [&](const Crossing& x) { heard.emplace_back(clock.t, x.number); }, error));
  ASSERT_EQ(static_cast<std::int64_t>(sink.writes.size()), sim.fixCount());
  // 5 Hz at double speed puts the fixes 0.1 s apart on the clock.
  for (std::size_t i = 0; i < sink.writes.size(); ++i) ASSERT_NEAR(sink.writes[i].first, 1000.0 + i * 0.1, 1e-9);
  // Each crossing is told at the first fix at or after it.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(1000.0, 0));
  // The number of the first fix not before the crossing: one at 40.31 s gives ceil(201.55) = 202,
  // heard at 1020.2.
  const double lapFix = std::ceil(sim.crossings()[1].seconds * 5);
  EXPECT_NEAR(heard[1].first, 1000.0 + lapFix * 0.1, 1e-9);
}

// A real kart session (25 Hz RMC, sentences glued together): every byte comes back, at
// the pace of the recording.
TEST(Replay, RealCapture) {
  const std::string path = KARTIVO_SOURCE_DIR "/../shared/data/sessions/okc-tillotson-plain.nmea";
  // The capture lies outside the source tree, so the test is skipped where it is absent.
  if (!std::ifstream(path)) GTEST_SKIP() << "no shared capture";
  const std::string data = testsupport::readFile(path);
  FakeClock clock;
  RecordingSink sink(clock);
  PacedWriter writer(sink, clock, 10.0);
  std::string error;
  ASSERT_TRUE(replay(data, writer, error));
  EXPECT_EQ(sink.all(), data);
  // The clock stops at the due time of the last write. Multiplying by the speed gives back the
  // recorded length, so the 700 to 800 s expected take 70 to 80 on the clock.
  const double recorded = (clock.t - 1000.0) * 10.0;
  EXPECT_GT(recorded, 700.0);
  EXPECT_LT(recorded, 800.0);
}

}  // namespace
