// The fix the parser hands on at each RMC, and the queue the screens and tools step from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"
#include "support/nmea_sentence.h"

namespace {

using testsupport::nmeaSentence;

void feed(CNmeaParser& p, const std::string& s) { p.feed(s.data(), static_cast<unsigned>(s.size())); }

std::string gga(const std::string& time, const std::string& lat, const std::string& satellites = "08") {
  return nmeaSentence("GPGGA," + time + "," + lat + ",N,00130.0000,E,1," + satellites + ",0.9,45.5,M,48.0,M,,");
}
std::string rmc(const std::string& time, char status, const std::string& lat) {
  return nmeaSentence("GPRMC," + time + "," + status + "," + lat + "," + (lat.empty() ? "" : "N") +
                      ",00130.0000,E,20.0,90.0,221226,,,A");
}

struct Received : FixSink {
  std::vector<GpsFix> fixes;
  void fixCompleted(const GpsFix& fix) override { fixes.push_back(fix); }
};

// Which position and time each RMC's fix takes: the RMC's own when it is valid, carries a
// position and is newer than the latest GGA; the GGA's otherwise. Altitude always GGA's.
TEST(FixEpoch, PositionAndTimeFromTheNewerSentence) {
  struct Case {
    const char* label;
    std::string stream;
    double latitudeMinutes;  // of 47 degrees north
    std::uint32_t time;      // hundredths of the day
    double altitude;
  };
  const Case cases[] = {
      {"GGA then RMC of the same time: GGA", gga("120000.00", "4700.1000") + rmc("120000.00", 'A', "4700.2000"), 0.1,
       4320000, 45.5},
      {"RMC newer than the GGA: the RMC's", gga("120000.00", "4700.1000") + rmc("120000.04", 'A', "4700.2000"), 0.2,
       4320004, 45.5},
      {"RMC older than the GGA: GGA", gga("120000.40", "4700.1000") + rmc("120000.36", 'A', "4700.2000"), 0.1,
       4320040, 45.5},
      {"void RMC: GGA", gga("120000.00", "4700.1000") + rmc("120000.04", 'V', "4700.2000"), 0.1, 4320000, 45.5},
      {"RMC without a position: GGA", gga("120000.00", "4700.1000") + rmc("120000.04", 'A', ""), 0.1, 4320000, 45.5},
      {"no GGA yet: the RMC's, no altitude", rmc("120000.04", 'A', "4700.2000"), 0.2, 4320004, 0.0},
      {"RMC just after midnight is newer", gga("235959.96", "4700.1000") + rmc("000000.00", 'A', "4700.2000"), 0.2, 0,
       45.5},
      {"RMC just before midnight is older", gga("000000.00", "4700.1000") + rmc("235959.96", 'A', "4700.2000"), 0.1,
       0, 45.5},
      {"RMC time to the tenth, newer", gga("120000.0", "4700.1000") + rmc("120000.1", 'A', "4700.2000"), 0.2, 4320010,
       45.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CNmeaParser p;
    Received r;
    p.fixSink = &r;
    feed(p, c.stream);
    ASSERT_EQ(r.fixes.size(), 1u);
    const GpsFix& f = r.fixes[0];
    EXPECT_NEAR(f.latitude, 47.0 + c.latitudeMinutes / 60.0, 1e-12);
    EXPECT_NEAR(f.longitude, 1.5, 1e-12);
    EXPECT_EQ(ggaTimeOfDay(f), c.time);
    EXPECT_EQ(f.altitude, c.altitude);
    EXPECT_EQ(f, p.epochFix());
    // The latest values themselves stay as their sentences wrote them.
    if (p.fix.ggaCount > 0) {
      EXPECT_NEAR(p.fix.latitude, 47.0 + 0.1 / 60.0, 1e-12);
    }
  }
}

// A receiver that sends no GSA: GGA's count of satellites is the one in use; once a GSA
// comes, it rules, whatever GGA says afterwards.
TEST(FixEpoch, SatellitesFromGgaUntilAGsaComes) {
  CNmeaParser p;
  feed(p, gga("120000.00", "4700.1000", "07") + rmc("120000.00", 'A', "4700.1000"));
  EXPECT_EQ(p.fix.satellitesUsed, 7);
  feed(p, gga("120000.10", "4700.1000", "09"));
  EXPECT_EQ(p.fix.satellitesUsed, 9);
  feed(p, nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
  EXPECT_EQ(p.fix.satellitesUsed, 5);
  feed(p, gga("120000.20", "4700.1000", "11"));
  EXPECT_EQ(p.fix.satellitesUsed, 5);
  EXPECT_EQ(p.fix.ggaSatellites, 11);
}

TEST(FixEpoch, RmcTimeKeepsItsHundredths) {
  CNmeaParser p;
  feed(p, rmc("235959.96", 'A', "4700.2000"));
  EXPECT_EQ(p.fix.rmcHundredths, 96);
  EXPECT_EQ(rmcTimeOfDay(p.fix), 8639996u);
  feed(p, rmc("120000.5", 'A', "4700.2000"));
  EXPECT_EQ(p.fix.rmcHundredths, 50);
  feed(p, rmc("120000", 'A', "4700.2000"));
  EXPECT_EQ(p.fix.rmcHundredths, 0);
}

// Sentences of 25 fixes at 25 Hz with GGA at every tenth one: every RMC is a fix, in order.
std::string sparseStream(int fixes) {
  std::string s;
  for (int i = 0; i < fixes; ++i) {
    char time[16], lat[16];
    std::snprintf(time, sizeof time, "1200%02d.%02d", i * 4 / 100, i * 4 % 100);
    std::snprintf(lat, sizeof lat, "4700.%04d", i);
    if (i % 10 == 0) s += gga(time, lat);
    s += rmc(time, 'A', lat);
  }
  return s;
}

TEST(FixQueue, EveryFixOnceInOrderWhateverThePieces) {
  const std::string stream = sparseStream(25);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{255}, stream.size()}) {
    SCOPED_TRACE(piece);
    CNmeaParser p;
    CFixQueue q(p);
    std::vector<double> latitudes;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      q.feed(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, std::min(piece, stream.size() - at));
      if (at % (3 * piece) == 0) q.consume([&](const GpsFix& f) { latitudes.push_back(f.latitude); });
    }
    q.consume([&](const GpsFix& f) { latitudes.push_back(f.latitude); });
    EXPECT_TRUE(q.empty());
    ASSERT_EQ(latitudes.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(latitudes[i], 47.0 + i / 10000.0 / 60.0, 1e-12) << i;
  }
}

// A step that reads the port again (a modal box whose loop runs the screen's timers) adds
// fixes while the queue is being consumed: they are stepped in the same call, after the
// others; a consume from inside a step does nothing, so no fix is stepped twice.
TEST(FixQueue, FixesQueuedDuringAStepAreSteppedOnceAfterTheOthers) {
  const std::string first = sparseStream(3), later = gga("120001.00", "4700.0100") + rmc("120001.00", 'A', "4700.0100");
  CNmeaParser p;
  CFixQueue q(p);
  q.feed(reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
  std::vector<std::uint32_t> times;
  int nested = 0;
  q.consume([&](const GpsFix& f) {
    times.push_back(ggaTimeOfDay(f));
    if (times.size() == 1) {
      q.feed(reinterpret_cast<const std::uint8_t*>(later.data()), later.size());
      q.consume([&](const GpsFix&) { ++nested; });
    }
  });
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{4320000, 4320004, 4320008, 4320100}));
  EXPECT_TRUE(q.empty());
}

TEST(FixQueue, ClearForgetsWhatWasQueuedAndTheParserOutlivesTheQueue) {
  CNmeaParser p;
  {
    CFixQueue q(p);
    const std::string s = sparseStream(4);
    q.feed(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    EXPECT_EQ(q.size(), 4u);
    q.clear();
    int stepped = 0;
    q.consume([&](const GpsFix&) { ++stepped; });
    EXPECT_EQ(stepped, 0);
  }
  EXPECT_EQ(p.fixSink, nullptr);
  feed(p, sparseStream(2));  // no sink: nothing dangles
  EXPECT_EQ(p.fix.rmcCount, 6);
}

}  // namespace

namespace {

// fields() names every field of GpsFix: a field added to GpsFix stops this from compiling
// (35 bindings) until fields() and this count name it too.
TEST(GpsFixFields, ListsEveryFieldOnce) {
  GpsFix fix;
  auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24,
         a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35] = fix;
  (void)a1;
  EXPECT_EQ(std::tuple_size_v<decltype(fix.fields())>, 35u);
  EXPECT_EQ(&std::get<34>(fix.fields()), &fix.rmcCount);
  EXPECT_EQ(&std::get<0>(fix.fields()), &fix.ggaHour);
}

}  // namespace
