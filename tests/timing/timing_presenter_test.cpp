// The timing presenter driven by NMEA streams whose lap times are known.
#include <gtest/gtest.h>

#include <cmath>

#include "common/numtext.h"
#include "lap_timer_probe.h"
#include "nmea_stream.h"
#include "support/nmea_sentence.h"
#include "timing/lap_time.h"
#include "timing/timing_texts.h"
#include "timing_rig.h"

namespace {

using nmeatest::StreamOptions;
using timingtest::Rig;
constexpr LapColour NewBest = LapColour::NewBest;
constexpr LapColour NotBest = LapColour::NotBest;

constexpr double Pi = 3.14159265358979323846;

// Lap times of fourLapRun, in order of the laps: 61.28, 60.24, 62.00, 58.59 s.
const std::vector<std::string> FourLapTexts = {"58''6", "1'02''0", "1'00''2", "1'01''3"};  // newest first
const std::vector<std::string> FourLapDeltas = {"0''0", "3''4", "1''6", "2''7"};

struct StreamCase {
  const char* label;
  int rateHz;
  std::uint32_t startTenths;
  std::vector<std::string> starts, finishes;  // cells 6 and 7, newest first
};

class OneLineStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OneLineStream, TimesEveryLapFromTheLineThroughTheFirstFix) {
  const StreamCase& c = GetParam();
  StreamOptions o;
  o.rateHz = c.rateHz;
  o.startTenths = c.startTenths;
  const nmeatest::CircleRun circle = nmeatest::fourLapRun();
  Rig rig;
  rig.run(circle.stream(o), [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });

  const CTimingPresenter& m = rig.presenter;
  ASSERT_EQ(m.laps.lapTable().size(), 4u);
  EXPECT_EQ(rig.column(0), (std::vector<std::string>{"4", "3", "2", "1"}));
  EXPECT_EQ(rig.column(1), FourLapTexts);
  EXPECT_EQ(rig.column(2), FourLapDeltas);
  EXPECT_EQ(rig.column(6), c.starts);
  EXPECT_EQ(rig.column(7), c.finishes);
  EXPECT_EQ(m.laps.lastLapText(), "58''6");
  EXPECT_EQ(m.laps.bestLapText(), "58''6");
  EXPECT_EQ(m.laps.bestLapTenths(), 586);
  EXPECT_EQ(m.laps.nextLapNumber(), 5);
  EXPECT_TRUE(m.laps.unsavedResults());
  // Green for a new best, red otherwise (lap 3 is slower than lap 2).
  EXPECT_EQ(rig.screen.lapColours, (std::vector<LapColour>{NewBest, NewBest, NotBest, NewBest}));

  // Distance: the circle as driven on the ground. Maximum speed: the faster half of the lap.
  const double a = circle.radius;
  const double perimeter = 2 * Pi * a;
  const double halves[] = {30.055, 31.225, 29.015, 32.985, 25.605};
  for (int lap = 1; lap <= 4; ++lap) {
    SCOPED_TRACE(lap);
    const LapRow& row = m.laps.lapTable()[static_cast<std::size_t>(4 - lap)];
    EXPECT_NEAR(kartivo::textToDouble(row.cells[5].c_str()), perimeter, 1.0);
    const double fastest = std::min(halves[lap - 1], halves[lap]);
    EXPECT_NEAR(kartivo::textToDouble(row.cells[3].c_str()), Pi * a / fastest * 3.6, 1.0);
    const double tenths = static_cast<double>(*kartivo::lapTimeHundredths(row.cells[1])) / 10;
    EXPECT_NEAR(kartivo::textToDouble(row.cells[4].c_str()), kartivo::textToDouble(row.cells[5].c_str()) / tenths * 36,
                0.5 + 1e-9);
  }
  // The path holds only the fixes since the last crossing.
  EXPECT_LE(m.laps.pathPoints().size(), static_cast<std::size_t>(30 * c.rateHz));
}

INSTANTIATE_TEST_SUITE_P(Rates, OneLineStream,
                         ::testing::Values(StreamCase{"1Hz",
                                                      1,
                                                      10 * 36000,
                                                      {"10:04:03:57", "10:03:01:57", "10:02:01:33", "10:01:00:05"},
                                                      {"10:05:02:16", "10:04:03:57", "10:03:01:57", "10:02:01:33"}},
                                           StreamCase{"10Hz",
                                                      10,
                                                      10 * 36000,
                                                      {"10:04:03:57", "10:03:01:57", "10:02:01:33", "10:01:00:05"},
                                                      {"10:05:02:16", "10:04:03:57", "10:03:01:57", "10:02:01:33"}},
                                           // Across midnight UTC: the laps keep their real times.
                                           StreamCase{"10HzMidnight",
                                                      10,
                                                      23 * 36000 + 58 * 600 + 300,
                                                      {"00:02:33:57", "00:01:31:57", "00:00:31:33", "23:59:30:05"},
                                                      {"00:03:32:16", "00:02:33:57", "00:01:31:57", "00:00:31:33"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TimingPresenter, SeparateFinishLineTimesStartToFinish) {
  for (int rate : {1, 10}) {
    SCOPED_TRACE(rate);
    StreamOptions o;
    o.rateHz = rate;
    const nmeatest::CircleRun circle = nmeatest::fourLapRun();
    Rig rig;
    rig.presenter.settings.separateFinish = true;
    // Finish pressed near the far side of the circle: the line goes through the newest fix,
    // the one at 29 s (1 Hz) or 29.9 s (10 Hz), at angle pi * t / 30.
    const long finishStep = 30 * rate + 1;
    const double finishAngle = Pi * (finishStep - 2) / rate / 30.0;
    std::vector<std::string> runningWhileArmed;
    bool finishPlaced = false;
    rig.run(
        circle.stream(o),
        [&](long step) {
          if (step == 1) rig.presenter.startRun();
          if (step == finishStep) {
            EXPECT_EQ(rig.screen.buttons[TimingButton::Finish].shown, true);
            finishPlaced = rig.presenter.placeFinishLine();
          }
        },
        [&](long) {
          if (rig.presenter.laps.waitingForStart() && !rig.presenter.laps.lapTable().empty())
            runningWhileArmed.push_back(rig.presenter.laps.runningLapText());
        });
    ASSERT_TRUE(finishPlaced);
    EXPECT_FALSE(rig.screen.buttons[TimingButton::Finish].shown);
    EXPECT_TRUE(rig.screen.buttons[TimingButton::Stop].shown);

    // Each row: from a start crossing (the east point, at the lap's crossing time) to the
    // next pass of the finish angle, in the first half of that lap.
    const double halves[] = {30.055, 31.225, 29.015, 32.985, 25.605};
    ASSERT_EQ(rig.presenter.laps.lapTable().size(), 5u);
    for (int lap = 1; lap <= 5; ++lap) {
      SCOPED_TRACE(lap);
      const double expected = finishAngle / Pi * halves[lap - 1];
      const LapRow& row = rig.presenter.laps.lapTable()[static_cast<std::size_t>(5 - lap)];
      EXPECT_NEAR(static_cast<double>(*kartivo::lapTimeHundredths(row.cells[1])) / 100, expected,
                  0.071);  // tenths, and each crossing truncated to hundredths
      EXPECT_EQ(row.cells[0], std::to_string(lap));
    }
    // Between a finish crossing and the next start crossing no lap is running.
    ASSERT_FALSE(runningWhileArmed.empty());
    for (const std::string& t : runningWhileArmed) EXPECT_EQ(t, "-");
  }
}

TEST(TimingPresenter, RepeatedPositionIsRecordedOnce) {
  StreamOptions o;
  Rig rig;
  rig.presenter.startRun();
  // North at 10 m/s: once the start line is placed, every new fix is tested.
  // The third fix is 19.9 m from the first: not enough.
  for (int i = 0; i < 6; ++i)
    rig.run(nmeatest::fixSentences(o, 36000 + 10 * i, nmeatest::toGeo(o, {0, i == 2 ? 19.9 : 10.0 * i}), 36));
  ASSERT_TRUE(rig.presenter.laps.startLineDefined());
  const int tests = rig.screen.runningDisplays;
  EXPECT_EQ(tests, 2);  // placed at the fifth fix
  // Two more fixes on the position of the last one: a GGA and RMC pair, then an RMC of the
  // same time as that GGA (not newer, so the GGA position holds): steps, but no sample.
  rig.run(nmeatest::fixSentences(o, 36060, nmeatest::toGeo(o, {0, 50.0}), 40));
  rig.run(testsupport::nmeaSentence("GPRMC,010006.0,A,4700.000000,N,00130.000000,E,50.0,90.0,221226,,,A"));
  EXPECT_EQ(rig.steps, 8);
  EXPECT_EQ(rig.presenter.laps.pathPoints().size(), 6u);
  EXPECT_EQ(rig.presenter.laps.pathTime().back(), 36050u * 10);
  EXPECT_EQ(rig.screen.runningDisplays, tests);
  // Only recorded samples count for the maximum, as the log read back gives it: not the
  // 40 km/h nor the 92.6 km/h of the two steps without a new position.
  EXPECT_NEAR(rig.presenter.laps.lapMaxSpeed(), 36.0, 0.01);
}

TEST(TimingPresenter, CrossingTimeIsInterpolatedBetweenTheFixes) {
  StreamOptions o;
  Rig rig;
  rig.presenter.startRun();
  const nmeatest::Geo g1 = nmeatest::toGeo(o, {0, 0}), g2 = nmeatest::toGeo(o, {0, 10});
  rig.run(nmeatest::fixSentences(o, 12 * 36000, g1, 36));
  ASSERT_EQ(rig.presenter.laps.pathPoints().size(), 1u);
  // The line a quarter of the way from the first fix to the second, across the segment.
  // As the path keeps positions: six decimals of a degree.
  const auto sixDecimals = [](double degrees) {
    return kartivo::textToDouble(kartivo::formatFixed(degrees, 6).c_str());
  };
  const PlanarPoint p2 = rig.presenter.laps.plane().toLocal(sixDecimals(g2.latitude), sixDecimals(g2.longitude));
  const PlanarPoint older = rig.presenter.laps.pathPoints()[0];
  const PlanarPoint newer{kartivo::textToDouble(kartivo::formatFixed(p2.X, 6).c_str()),
                          kartivo::textToDouble(kartivo::formatFixed(p2.Y, 6).c_str())};
  const PlanarPoint quarter{older.X + 0.25 * (newer.X - older.X), older.Y + 0.25 * (newer.Y - older.Y)};
  LapTimerProbe::placeLineOnGround(rig.presenter.laps, makeTimingLine(quarter, newer));

  rig.run(nmeatest::fixSentences(o, 12 * 36000 + 10, g2, 36));
  ASSERT_EQ(rig.presenter.laps.pathPoints().size(), 2u);
  EXPECT_FALSE(rig.presenter.laps.waitingForStart());
  EXPECT_EQ(rig.presenter.laps.lapStartTime(), (ClockTime{12, 0, 0, 25}));
  EXPECT_EQ(rig.presenter.laps.lapStartIndex(), 0);
  EXPECT_EQ(rig.presenter.statusText, "Timing in progress... Be careful !");
  // The rest of the segment, on the ground: 7.5 of the 10 m driven north.
  const PlanarPoint recorded = rig.presenter.laps.pathPoints()[1];
  const double t = 0.25 * std::hypot(newer.X - older.X, newer.Y - older.Y);
  EXPECT_NEAR(rig.presenter.laps.lapDistance(), std::hypot(recorded.X - older.X, recorded.Y - older.Y) - t, 1e-3);
  EXPECT_NEAR(rig.presenter.laps.lapDistance(), 7.5, 0.05);
}

TEST(TimingPresenter, BestLapIsForgottenByAReset) {
  StreamOptions o;
  o.rateHz = 10;
  const std::string stream = nmeatest::fourLapRun().stream(o);
  Rig rig;
  rig.run(stream, [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });
  ASSERT_EQ(rig.presenter.laps.bestLapTenths(), 586);

  // A second run of only the slower laps: its first lap is a new best again.
  nmeatest::CircleRun slow;
  slow.halfLapSeconds = {30.0, 30.055, 30.055, 31.225, 31.225, 31.225};
  rig.presenter.resetRun();
  EXPECT_TRUE(rig.presenter.laps.lapTable().empty());
  EXPECT_EQ(rig.presenter.laps.bestLapText(), "-");
  EXPECT_EQ(rig.presenter.laps.lastLapText(), "-");
  EXPECT_EQ(rig.presenter.laps.lastLapColour(), LapColour::None);
  EXPECT_EQ(rig.presenter.laps.bestLapTenths(), CLapTimer::NoBestLap);
  rig.screen.lapColours.clear();
  const long first = rig.steps + 1;
  rig.run(slow.stream(o), [&](long step) {
    if (step == first) rig.presenter.startRun();
  });
  ASSERT_EQ(rig.presenter.laps.lapTable().size(), 1u);
  EXPECT_EQ(rig.column(0), (std::vector<std::string>{"1"}));
  EXPECT_EQ(rig.column(1), (std::vector<std::string>{"1'01''3"}));
  EXPECT_EQ(rig.screen.lapColours, (std::vector<LapColour>{NewBest}));
}

TEST(TimingPresenter, LapEqualToTheBestIsRed) {
  nmeatest::CircleRun even;
  even.halfLapSeconds = {30.0, 30.035, 30.035, 30.035, 30.035, 30.035, 30.035, 30.035, 30.035};
  StreamOptions o;
  Rig rig;
  rig.run(even.stream(o), [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });
  EXPECT_EQ(rig.column(1), (std::vector<std::string>{"1'00''1", "1'00''1", "1'00''1"}));
  EXPECT_EQ(rig.column(2), (std::vector<std::string>{"0''0", "0''0", "0''0"}));
  EXPECT_EQ(rig.screen.lapColours, (std::vector<LapColour>{NewBest, NotBest, NotBest}));
}

struct LanguageCase {
  bool french;
  const char *waiting, *goToStart, *ready, *timing;
};

class StatusTexts : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(StatusTexts, FollowTheRun) {
  const LanguageCase& c = GetParam();
  StreamOptions o;
  Rig rig;
  rig.presenter.frenchUi = c.french;
  rig.presenter.resetRun();
  EXPECT_EQ(rig.presenter.statusText, c.waiting);
  EXPECT_EQ(rig.screen.shownStatus, c.waiting);
  EXPECT_TRUE(rig.screen.buttons[TimingButton::Start].shown);
  EXPECT_FALSE(rig.screen.buttons[TimingButton::Start].enabled);
  EXPECT_FALSE(rig.screen.buttons[TimingButton::Finish].shown);

  const std::string stream = nmeatest::fourLapRun().stream(o);
  std::vector<std::string> seen;
  rig.run(
      stream,
      [&](long step) {
        if (step == 3) {
          EXPECT_TRUE(rig.screen.buttons[TimingButton::Start].enabled);
          rig.presenter.startRun();
          EXPECT_EQ(rig.screen.shownStatus, "");
          EXPECT_EQ(rig.presenter.statusText, c.goToStart);
          EXPECT_FALSE(rig.screen.buttons[TimingButton::Start].shown);
        }
      },
      [&](long) {
        if (seen.empty() || seen.back() != rig.presenter.statusText) seen.push_back(rig.presenter.statusText);
      });
  EXPECT_EQ(seen, (std::vector<std::string>{c.goToStart, c.ready, c.timing}));
  EXPECT_TRUE(rig.screen.buttons[TimingButton::Stop].shown);
  EXPECT_TRUE(rig.screen.buttons[TimingButton::Stop].enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, StatusTexts,
    ::testing::Values(LanguageCase{false, "Waiting for GPS signal...", "Go to starting line then press Start button",
                                   "Ready for timing", "Timing in progress... Be careful !"},
                      LanguageCase{true, "En attente du signal GPS...", "Allez à ligne de départ puis clic Départ",
                                   "Prêt pour le chronométrage", "Chronométrage en cours... Soyez prudent !"}),
    [](const auto& info) { return std::string(info.param.french ? "French" : "English"); });

TEST(TimingPresenter, SignalCheck) {
  StreamOptions o;
  o.satellites = 4;
  const std::string stream = nmeatest::fourLapRun().stream(o);
  {
    Rig rig(true);  // four satellites are not enough
    rig.run(stream, [&](long step) {
      if (step == 1) rig.presenter.startRun();
    });
    EXPECT_TRUE(rig.presenter.laps.pathPoints().empty());
    EXPECT_EQ(rig.presenter.statusText, "Waiting for GPS signal...");
    EXPECT_FALSE(rig.screen.buttons[TimingButton::Start].enabled);
  }
  {
    o.satellites = 0;
    o.withGsa = false;
    Rig rig(false);  // unchecked: any northern position will do
    rig.run(nmeatest::fourLapRun().stream(o), [&](long step) {
      if (step == 1) rig.presenter.startRun();
    });
    EXPECT_EQ(rig.presenter.laps.lapTable().size(), 4u);
  }
  {
    o.latitude = -33.9;  // southern hemisphere, no satellites counted: as usable as the north
    Rig rig(false);
    rig.run(nmeatest::fourLapRun().stream(o), [&](long step) {
      if (step == 1) rig.presenter.startRun();
    });
    EXPECT_EQ(rig.presenter.laps.lapTable().size(), 4u);
  }
  // RMC alone: a void RMC gives no position (0, 0, 0), nothing is recorded; a valid one
  // gives its own, each fix 13 m east of the last.
  for (const char status : {'V', 'A'}) {
    SCOPED_TRACE(status);
    Rig rig(false);
    std::string rmc;
    for (int i = 0; i < 5; ++i)
      rmc += testsupport::nmeaSentence("GPRMC,10000" + std::to_string(i) + ".0," + status + ",4700.0000,N,00100.0" +
                                       std::to_string(i) + "00,E,10.000,90.0,221226,,,A");
    rig.run(rmc, [&](long step) {
      if (step == 1) rig.presenter.startRun();
    });
    EXPECT_EQ(rig.presenter.laps.pathPoints().size(), status == 'A' ? 5u : 0u);
  }
}

TEST(TimingPresenter, StopPausesRecording) {
  StreamOptions o;
  Rig rig;
  const std::string stream = nmeatest::fourLapRun().stream(o);
  std::size_t pathAtPause = 0;
  rig.run(stream, [&](long step) {
    if (step == 1) rig.presenter.startRun();
    if (step == 40) {
      rig.presenter.toggleStop();
      pathAtPause = rig.presenter.laps.pathPoints().size();
    }
    if (step == 50) {
      EXPECT_EQ(rig.presenter.laps.pathPoints().size(), pathAtPause);
      rig.presenter.toggleStop();
    }
  });
  EXPECT_TRUE(rig.presenter.laps.stopped() == false);
  EXPECT_EQ(rig.presenter.laps.lapTable().size(), 4u);
}

TEST(TimingPresenter, TimingStepIsLinearInTheLap) {
  // Once a lap is done the path never holds more than the fixes since the last crossing
  // (before, it also holds the drive from Start to the first crossing).
  StreamOptions o;
  o.rateHz = 10;
  Rig rig;
  std::size_t longest = 0;
  rig.run(
      nmeatest::fourLapRun().stream(o),
      [&](long step) {
        if (step == 1) rig.presenter.startRun();
      },
      [&](long) {
        if (!rig.presenter.laps.lapTable().empty()) longest = std::max(longest, rig.presenter.laps.pathPoints().size());
      });
  EXPECT_LE(longest, static_cast<std::size_t>(62 * 10 + 1));
  EXPECT_EQ(rig.presenter.laps.pathPoints().size(), rig.presenter.laps.pathTime().size());
}

TEST(TimingPresenter, LapOfZeroTenthsHasNoAverageSpeed) {
  // Across the line, round its east end and across it again within a hundredth (fixes of
  // one time of day): a lap of 0 tenths.
  StreamOptions o;
  Rig rig;
  rig.presenter.startRun();
  rig.run(nmeatest::fixSentences(o, 36000, nmeatest::toGeo(o, {0, -9}), 36));
  const PlanarPoint first = rig.presenter.laps.pathPoints().at(0);
  const TrackLine line{first.X - 50, first.X + 50, first.Y + 9, first.Y + 9};  // 9 m north, east-west
  LapTimerProbe::placeLineOnGround(rig.presenter.laps, line);
  rig.run(nmeatest::fixSentences(o, 36001, nmeatest::toGeo(o, {0, 1}), 36));
  ASSERT_FALSE(rig.presenter.laps.waitingForStart());
  for (const nmeatest::Local p : {nmeatest::Local{200, 1}, nmeatest::Local{200, -9}, nmeatest::Local{0, 1}})
    rig.run(nmeatest::fixSentences(o, 36001, nmeatest::toGeo(o, p), 36));
  ASSERT_EQ(rig.presenter.laps.lapTable().size(), 1u);
  EXPECT_EQ(rig.column(1), (std::vector<std::string>{"0''0"}));
  EXPECT_EQ(rig.column(4), (std::vector<std::string>{"-"}));
}

}  // namespace

namespace {

// A receiver reset or two sessions in one stream: the clock goes back in the middle of a lap.
// No lap spans the jump; the lap in progress ends without a row, the next crossing starts
// a new one, and the laps after it are timed as usual.
TEST(TimingPresenter, ClockGoingBackDropsTheLapInProgress) {
  StreamOptions first;
  Rig rig;
  const std::string run1 = nmeatest::fourLapRun().stream(first);
  // The first run up to the middle of its second lap (after one row), then the second run
  // an hour earlier.
  const std::string cut = run1.substr(0, run1.find("$GPGGA,100230.0"));
  StreamOptions earlier = first;
  earlier.startTenths = 9 * 36000;
  rig.run(cut + nmeatest::fourLapRun().stream(earlier), [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });
  const auto times = rig.column(1);
  ASSERT_EQ(times.size(), 1u + 4u) << ::testing::PrintToString(times);
  for (const std::string& t : times) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(kartivo::lapTimeHundredths(t));
    EXPECT_GT(*kartivo::lapTimeHundredths(t), 5800);  // no lap across the jump, none negative
    EXPECT_LT(*kartivo::lapTimeHundredths(t), 6300);
  }
  EXPECT_EQ(rig.presenter.laps.bestLapText(), "58''6");
  EXPECT_EQ(rig.column(6)[3], "09:01:00:05");  // the second run's first crossing starts its first lap
}

// Damaged sentences: an altitude of -1e308, infinity or NaN. Nothing that is not finite enters
// the path (nor a crossing computation: the sanitizer build checks every conversion), and the
// laps are those of the clean run.
TEST(TimingPresenter, DamagedAltitudesChangeNoLap) {
  StreamOptions o;
  o.withGsa = true;
  const std::string clean = nmeatest::fourLapRun().stream(o);
  std::string damaged;
  std::size_t at = 0;
  int fix = 0;
  for (std::size_t next; (next = clean.find("$GPGGA", at + 1)) != std::string::npos; at = next, ++fix) {
    std::string piece = clean.substr(at, next - at);
    if (fix % 40 == 7) {  // now and then a GGA with an impossible altitude
      const std::string gga = piece.substr(1, piece.find('*') - 1);
      auto fields = timingtest::split(gga, ',');
      const char* altitudes[] = {"-1e308", "1e999", "nan"};
      fields[9] = altitudes[(fix / 40) % 3];
      std::string body;
      for (std::size_t i = 0; i < fields.size(); ++i) body += (i ? "," : "") + fields[i];
      piece = testsupport::nmeaSentence(body) + piece.substr(piece.find("$GPGSA"));
    }
    damaged += piece;
  }
  damaged += clean.substr(at);
  Rig rig, reference;
  rig.run(damaged, [&](long step) {
    if (step == 1) rig.presenter.startRun();
  });
  reference.run(clean, [&](long step) {
    if (step == 1) reference.presenter.startRun();
  });
  ASSERT_EQ(rig.column(1).size(), reference.column(1).size());
  for (const PlanarPoint& p : rig.presenter.laps.pathPoints()) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << p.X << " " << p.Y;
  for (std::size_t i = 0; i < rig.column(1).size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(*kartivo::lapTimeHundredths(rig.column(1)[i])),
                static_cast<double>(*kartivo::lapTimeHundredths(reference.column(1)[i])), 20);
  }
}

}  // namespace
