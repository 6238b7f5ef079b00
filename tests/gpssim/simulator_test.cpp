/*
 * Runs small circuits, laid out in metres around one point, through the GPS simulator and checks
 * the crossings it reports against hand-worked times or against times measured again from the
 * sentences it writes. A circuit and its options go into the constructor, which settles acceptance
 * and the crossings before a fix is drawn; next() then yields the fixes in order and sentences()
 * turns one into NMEA text. That text is fed to a parser kept for the whole session, because its
 * counters and fields build up from fix to fix. A simulator is used up by reading it, so a
 * comparison of two runs needs two simulators.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "geometry/geometry.h"
#include "gps/nmea_parser.h"
#include "gpssim/simulator.h"

namespace {

using namespace gpssim;

const GeoPoint Origin{46.8, 0.55};

// 400 m by 100 m, 1000 m a lap, anticlockwise from the middle of the south side.
Circuit rectangle(std::vector<double> speedsKmh) {
  // The path closes by itself from the last point to the first: 200 + 100 + 400 + 100 + 200 = 1000
  // m. Callers pass one speed or four for these five points, so the speed list need not be as long
  // as the point list.
  return circuitFromLocal(Origin, {{0, 0}, {200, 0}, {200, 100}, {-200, 100}, {-200, 0}}, speedsKmh);
}

// Takes the ends of the line in metres east and north of the circuit's first point, so the circuit
// must already have its points when this is called.
void setStartLine(Circuit& c, LocalPoint a, LocalPoint b) {
  const GroundPlane plane(c.points[0].position);
  c.startA = plane.toGeo(a);
  c.startB = plane.toGeo(b);
}

// The plane is centred on the first position, so the local coordinates of the second are already
// the offset between them. Meant for the short distances of a circuit.
double distanceMetres(GeoPoint a, GeoPoint b) {
  const GroundPlane plane(a);
  const LocalPoint p = plane.toLocal(b);
  return std::hypot(p.east, p.north);
}

// Time of day as a whole number, so that tests can compare it exactly: 10:00:00.00 gives 10 *
// 360000 = 3600000.
std::int64_t ggaHundredths(const GpsFix& f) {
  return f.ggaHour * 360000 + f.ggaMinute * 6000 + f.ggaSecond * 100 + f.ggaHundredths;
}

TEST(Simulator, CrossingAtConstantSpeedOnAStraight) {
  Circuit c = rectangle({72.0});  // 20 m/s everywhere
  // Reaches 12 m to either side of the south straight and stays far from the north one at 100 m,
  // so a lap crosses it once.
  setStartLine(c, {50, -12}, {50, 12});
  SimOptions o;
  o.laps = 3;
  CGpsSimulator sim(c, o);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // A lap lies between two crossings, so three laps need four of them.
  ASSERT_EQ(sim.crossings().size(), 4u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sim.crossings()[k].number, k);
    // The line is 50 m from the start: 50 / 20 = 2.5 s, then one lap of 1000 / 20 = 50 s after
    // another.
    EXPECT_NEAR(sim.crossings()[k].seconds, 2.5 + 50.0 * k, 1e-9);
    // Crossing 0 opens the first lap and closes none, hence its lap time of zero.
    EXPECT_NEAR(sim.crossings()[k].lapSeconds, k == 0 ? 0.0 : 50.0, 1e-9);
  }
  // The run-out: 100 m past the last crossing.
  EXPECT_NEAR(sim.durationSeconds(), 152.5 + 5.0, 1e-9);
  // One fix a second from 0 to 157 s; the half second left at the end of 157.5 s gets none.
  EXPECT_EQ(sim.fixCount(), 158);
}

TEST(Simulator, CrossingUnderEvenAcceleration) {
  // 10 m/s at the corner, 30 m/s 200 m further: 2 m/s^2, so 100 m take -5 + sqrt(125) s.
  Circuit c = circuitFromLocal(Origin, {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, {36, 108, 36, 36});
  setStartLine(c, {100, -10}, {100, 10});
  CGpsSimulator sim(c, SimOptions{});
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Solves 100 = 10 t + t^2, about 6.18 s. Speed that rose evenly with distance instead of time
  // would give another instant.
  EXPECT_NEAR(sim.crossings()[0].seconds, -5.0 + std::sqrt(125.0), 1e-9);
  GeoPoint p;
  double kmh, course;
  sim.stateAt(-5.0 + std::sqrt(125.0), p, kmh, course);
  EXPECT_NEAR(distanceMetres(c.points[0].position, p), 100.0, 1e-6);
  // From v^2 = v0^2 + 2 a d: 100 + 400 = 500, so 22.36 m/s or about 80.5 km/h, not the 20 m/s
  // halfway between the two corner speeds.
  EXPECT_NEAR(kmh, std::sqrt(10.0 * 10.0 + 2 * 2.0 * 100.0) * 3.6, 1e-9);
  EXPECT_NEAR(course, 90.0, 1e-9);
}

TEST(Simulator, LapsBeginWhereTheLineIs) {
  struct Case {
    const char* label;
    bool explicitLine;
    LocalPoint a, b;
    double firstCrossing;  // seconds, at 20 m/s on a 1000 m lap
  } cases[] = {
      {"default line through the first point", false, {}, {}, 0.0},
      {"line written through the first point", true, {0, -12}, {0, 12}, 0.0},
      {"line 3 cm behind the first point", true, {-0.03, -12}, {-0.03, 12}, 0.0},
      {"line 3 cm ahead of the first point", true, {0.03, -12}, {0.03, 12}, 0.0015},
      {"line on the far side: an out-lap first", true, {0, 88}, {0, 112}, 25.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Circuit c = rectangle({72.0});
    // Left out for the first case, so that the simulator has to supply the line itself.
    if (k.explicitLine) setStartLine(c, k.a, k.b);
    SimOptions o;
    o.laps = 2;
    CGpsSimulator sim(c, o);
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(sim.crossings().size(), 3u);
    // A line just behind the first point also ends each lap just before the point.
    const double lap = k.a.east < 0 ? 50.0 - 0.0015 : 50.0;
    EXPECT_NEAR(sim.crossings()[0].seconds, k.firstCrossing, 1e-6);
    EXPECT_NEAR(sim.crossings()[1].seconds, k.firstCrossing + lap, 1e-6);
    // The 1.5 ms are missing once, not twice: with the line behind the point the crossings fall at
    // 0, 49.9985 and 99.9985 s, so the second lap is a full 50 s.
    EXPECT_NEAR(sim.crossings()[2].seconds, k.firstCrossing + 50.0 + lap, 1e-6);
  }
}

TEST(Simulator, RefusesWhatCannotBeTimed) {
  struct Case {
    const char* label;
    LocalPoint a, b;
    SimOptions options;
    const char* error;
  };
  SimOptions rate2;
  rate2.rateHz = 2;
  SimOptions noLaps;
  noLaps.laps = 0;
  SimOptions satellites;
  satellites.satellites = 13;
  SimOptions lateStart;
  // The first value past the end of the day: 24 * 3600 * 10 tenths of a second.
  lateStart.startTenths = 864000;
  SimOptions badDate;
  badDate.date = {2026, 2, 30};
  // A row breaks one rule and leaves the rest valid, so the message found can only come from that
  // rule. The last column is a fragment of the message, which leaves the wording around it free to
  // change.
  const Case cases[] = {
      {"line beside the circuit", {500, -12}, {500, 12}, {}, "does not cross"},
      {"line across both long sides", {100, -12}, {100, 112}, {}, "2 times a lap"},
      {"rate", {0, -12}, {0, 12}, rate2, "1, 5, 10 or 25"},
      {"laps", {0, -12}, {0, 12}, noLaps, "laps"},
      {"satellites", {0, -12}, {0, 12}, satellites, "satellites"},
      {"start time", {0, -12}, {0, 12}, lateStart, "start time"},
      {"date", {0, -12}, {0, 12}, badDate, "date"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Circuit c = rectangle({72.0});
    setStartLine(c, k.a, k.b);
    CGpsSimulator sim(c, k.options);
    EXPECT_FALSE(sim.ok());
    EXPECT_NE(sim.error().find(k.error), std::string::npos) << sim.error();
    SimFix f;
    // A refused simulator yields no fix, so a loop on next() ends at once.
    EXPECT_FALSE(sim.next(f));
  }
}

// Every sentence of a session is accepted by the system's parser, and the decoded
// positions are the ones meant: exactly (to the written decimals) without noise, within
// the noise of the true path with it.
TEST(Simulator, ParserDecodesEverySentenceOfASession) {
  // The run without noise checks the encoding alone; the run with 2 m checks how the noise is
  // spread as well.
  for (double noise : {0.0, 2.0}) {
    SCOPED_TRACE(noise);
    SimOptions o;
    o.rateHz = 5;
    o.laps = 2;
    o.noiseMetres = noise;
    o.seed = 42;
    o.satellites = 7;
    o.altitude = 87.5;
    CGpsSimulator sim(rectangle({50, 110, 60, 45}), o);
    ASSERT_TRUE(sim.ok()) << sim.error();
    CNmeaParser parser;
    long sentences = 0, fixes = 0;
    double sumSquares = 0, worst = 0;
    for (SimFix f; sim.next(f);) {
      const std::string text = sim.sentences(f);
      // A sentence starts with '$', so this counts what was written. The parser's own count must
      // keep up after every fix, and one rejected sentence would leave it behind.
      for (char ch : text) sentences += ch == '$';
      parser.feed(text.data(), static_cast<unsigned>(text.size()));
      ++fixes;
      ASSERT_EQ(parser.fix.rmcCount, fixes);
      ASSERT_EQ(parser.sentenceCount, sentences);
      const GeoPoint decoded{parser.fix.latitude, parser.fix.longitude};
      // Compared with the reported position, noise included, so the 3 mm only have to cover the
      // rounding to the written decimals. The distance to the true path is taken separately below.
      ASSERT_LT(distanceMetres(decoded, f.position), 0.003);
      const double off = distanceMetres(decoded, f.truePosition);
      sumSquares += off * off;
      worst = std::max(worst, off);
      // A knot is 1.852 km/h; the tolerance covers the rounding of the written speed.
      EXPECT_NEAR(parser.fix.speedKnots * 1.852, f.speedKmh, 0.001);
      // Exact equality holds because 87.5 needs one decimal in the text and has an exact binary
      // value.
      EXPECT_EQ(parser.fix.altitude, 87.5);
      EXPECT_EQ(parser.fix.satellitesUsed, 7);
      EXPECT_EQ(parser.fix.status, 'A');
    }
    EXPECT_EQ(fixes, sim.fixCount());
    EXPECT_EQ(parser.fix.ggaCount, fixes);
    EXPECT_EQ(parser.fix.gsaCount, fixes);
    const double rms = std::sqrt(sumSquares / fixes);
    if (noise == 0) {
      EXPECT_LT(worst, 0.003);
    } else {
      // Two axes of standard deviation 2 m: about 2.83 m root mean square.
      EXPECT_GT(rms, 2.4);
      EXPECT_LT(rms, 3.3);
      EXPECT_LT(worst, 8 * noise);
    }
  }
}

TEST(Simulator, SeedMakesTheSession) {
  // Returns the text and the crossings of one session, with only the seed and the lap spread left
  // to vary.
  auto session = [](std::uint32_t seed, double spread) {
    SimOptions o;
    o.laps = 3;
    o.noiseMetres = 1.0;
    o.lapSpreadPercent = spread;
    o.seed = seed;
    std::string text, error;
    std::vector<Crossing> crossings;
    EXPECT_TRUE(simulateSession(rectangle({80, 120, 60, 50}), o, text, &crossings, error)) << error;
    return std::make_pair(text, crossings);
  };
  const auto a = session(1, 0), b = session(1, 0), c = session(2, 0);
  EXPECT_EQ(a.first, b.first);
  EXPECT_NE(a.first, c.first);
  // Noise moves the reported positions, never the path: the crossings stay.
  for (std::size_t i = 0; i < a.second.size(); ++i) EXPECT_EQ(a.second[i].seconds, c.second[i].seconds);
  // Starts at index 1 because crossing 0 has no lap time. Without a spread the laps are equal.
  EXPECT_NEAR(a.second[2].lapSeconds, a.second[1].lapSeconds, 1e-9);

  // A lap spread makes the laps differ, within the spread.
  const auto s = session(5, 3.0);
  const double alike = a.second[1].lapSeconds;
  bool differ = false;
  for (std::size_t i = 1; i < s.second.size(); ++i) {
    EXPECT_NEAR(s.second[i].lapSeconds, alike, alike * 0.035);
    // One lap that is off by more than 10 ms is enough, since a drawn lap may happen to fall close
    // to the even one.
    differ = differ || std::fabs(s.second[i].lapSeconds - alike) > 0.01;
  }
  EXPECT_TRUE(differ);
}

TEST(Simulator, FixTimesFollowTheRate) {
  for (int rate : {1, 5, 10}) {
    SCOPED_TRACE(rate);
    SimOptions o;
    o.rateHz = rate;
    // Chosen so that the clock soon carries through seconds, minutes and hours: at 1 Hz the third
    // fix is at 10:00:00.7.
    o.startTenths = (9 * 3600 + 59 * 60 + 58) * 10 + 7;  // 09:59:58.7
    CGpsSimulator sim(rectangle({72.0}), o);
    ASSERT_TRUE(sim.ok());
    CNmeaParser parser;
    std::int64_t expected = (9 * 3600 + 59 * 60 + 58) * 100 + 70;
    long fixes = 0;
    for (SimFix f; sim.next(f); ++fixes) {
      const std::string text = sim.sentences(f);
      parser.feed(text.data(), static_cast<unsigned>(text.size()));
      ASSERT_EQ(ggaHundredths(parser.fix), expected) << "fix " << fixes;
      // Tied to the index divided by the rate, which leaves no room for an error that grows as
      // steps are added up.
      EXPECT_DOUBLE_EQ(f.seconds, static_cast<double>(fixes) / rate);
      // One set of satellites in view a second.
      EXPECT_EQ(text.find("$GPGSV") != std::string::npos, fixes % rate == 0);
      // A whole number of hundredths for the rates used here: 100, 20 and 10.
      expected += 100 / rate;
    }
    // 1000 m and 100 m of run-out at 20 m/s.
    EXPECT_EQ(fixes, 55 * rate + 1);
  }
}

TEST(Simulator, MidnightMovesTheDate) {
  SimOptions o;
  o.rateHz = 10;
  // Two seconds before midnight, so at 10 Hz fix 20 is the first of the new day and fix 19, at
  // 23:59:59.9, the last of the old one.
  o.startTenths = 863980;  // 23:59:58.0
  o.date = {2026, 12, 31};
  CGpsSimulator sim(rectangle({72.0}), o);
  ASSERT_TRUE(sim.ok());
  CNmeaParser parser;
  SimFix f;
  for (int i = 0; i <= 20; ++i) {
    ASSERT_TRUE(sim.next(f));
    const std::string text = sim.sentences(f);
    parser.feed(text.data(), static_cast<unsigned>(text.size()));
    if (i == 19) {
      EXPECT_EQ(ggaHundredths(parser.fix), 8639990);
      EXPECT_EQ(parser.fix.year, 2026);
    }
  }
  EXPECT_EQ(ggaHundredths(parser.fix), 0);
  EXPECT_EQ(parser.fix.day, 1);
  EXPECT_EQ(parser.fix.month, 1);
  EXPECT_EQ(parser.fix.year, 2027);
  // The report has to wrap as well: 2.5 s after 23:59:58.0 is 00:00:00.500. The crossing is made
  // by hand, as its number and times are all the line needs besides the simulator's start time.
  EXPECT_EQ(crossingReportLine(sim, Crossing{1, 2.5, 2.5}), "1;00:00:00.500;2.500;2.500;2''5\n");
}

// What the lap timer measures from the fixes (segment crossing, time interpolated between
// the two fixes) agrees with the reported crossings.
TEST(Simulator, LapTimerMeasuresTheReportedCrossings) {
  Circuit c = circuitFromLocal(Origin, {{0, 0}, {150, 0}, {300, 40}, {320, 120}, {120, 160}, {-40, 60}},
                               {120, 95, 60, 75, 50, 90});
  setStartLine(c, {60, -12}, {60, 12});
  SimOptions o;
  o.rateHz = 10;
  o.laps = 4;
  o.lapSpreadPercent = 4;
  CGpsSimulator sim(c, o);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The ends of the line go through the same conversion as the fixes, so that both can be compared
  // in X and Y.
  const PlanarPosition a = geodeticToPlanar(c.startA->latitude, c.startA->longitude, sim.altitude());
  const PlanarPosition b = geodeticToPlanar(c.startB->latitude, c.startB->longitude, sim.altitude());
  TrackLine line;
  line.xA = a.X, line.yA = a.Y, line.xB = b.X, line.yB = b.Y;

  CNmeaParser parser;
  std::vector<double> measured;
  PlanarPoint older;
  double olderTime = 0;
  for (SimFix f; sim.next(f);) {
    const std::string text = sim.sentences(f);
    parser.feed(text.data(), static_cast<unsigned>(text.size()));
    const PlanarPosition p = geodeticToPlanar(parser.fix.latitude, parser.fix.longitude, parser.fix.altitude);
    const PlanarPoint newer{p.X, p.Y};
    // Seconds since the session began: the default start is 10:00:00, or 3600000 hundredths.
    const double time = (ggaHundredths(parser.fix) - 3600000) / 100.0;
    double fraction = 0, distance = 0, remainder = 0;
    // The first fix has no predecessor, so nothing can be crossed yet. The newer point is passed
    // before the older one, yet the fraction counts from the older: fixes at 12.3 and 12.4 s with
    // a fraction of 0.25 give 12.325 s.
    if (f.index > 0 && crossTimingLine(line, newer, older, fraction, distance, remainder))
      measured.push_back(olderTime + (time - olderTime) * fraction);
    older = newer;
    olderTime = time;
  }
  // Stops the test when a crossing was missed or found twice, as the pairs compared by index below
  // would then belong to different laps.
  ASSERT_EQ(measured.size(), sim.crossings().size());
  for (std::size_t i = 0; i < measured.size(); ++i) EXPECT_NEAR(measured[i], sim.crossings()[i].seconds, 0.002);
}

// Crossing times a lap timer measures in the ground plane at the centre of the start line
// (positions kept to six decimals of metres, time interpolated between the two fixes).
std::vector<double> measuredInTheGroundPlane(CGpsSimulator& sim) {
  const Circuit& c = sim.circuit();
  const GroundPlane atA(*c.startA);
  const LocalPoint b = atA.toLocal(*c.startB);
  // End A is the origin of this plane, so half the coordinates of B are the middle of the line.
  const GeoPoint centre = atA.toGeo({b.east / 2, b.north / 2});
  const LocalPlane plane = LocalPlane::at(centre.latitude, centre.longitude);
  // Writing six decimals and reading them back rounds a coordinate to a micrometre. The line and
  // the fixes both pass through here, and no altitude does, which is why its wander cannot alter a
  // result.
  auto kept = [&](double latitude, double longitude) {
    const PlanarPoint p = plane.toLocal(latitude, longitude);
    return PlanarPoint{kartivo::textToDouble(kartivo::formatFixed(p.X, 6).c_str()),
                       kartivo::textToDouble(kartivo::formatFixed(p.Y, 6).c_str())};
  };
  const PlanarPoint a = kept(c.startA->latitude, c.startA->longitude),
                    z = kept(c.startB->latitude, c.startB->longitude);
  TrackLine line;
  line.xA = a.X, line.yA = a.Y, line.xB = z.X, line.yB = z.Y;
  CNmeaParser parser;
  std::vector<double> measured;
  PlanarPoint older;
  double olderTime = 0;
  for (SimFix f; sim.next(f);) {
    const std::string text = sim.sentences(f);
    parser.feed(text.data(), static_cast<unsigned>(text.size()));
    const PlanarPoint newer = kept(parser.fix.latitude, parser.fix.longitude);
    const double time = (ggaHundredths(parser.fix) - 3600000) / 100.0;
    double fraction = 0, distance = 0, remainder = 0;
    if (f.index > 0 && crossTimingLine(line, newer, older, fraction, distance, remainder))
      measured.push_back(olderTime + (time - olderTime) * fraction);
    older = newer;
    olderTime = time;
  }
  return measured;
}

// The circuit moved to the equator, the southern hemisphere and the 180th meridian, with
// the altitude wandering by metres: the ground plane finds every lap once, at the reported
// instants, and the wander changes nothing.
TEST(Simulator, LapsAnywhereOnEarthInTheGroundPlane) {
  Circuit home = circuitFromLocal(Origin, {{0, 0}, {150, 0}, {300, 40}, {320, 120}, {120, 160}, {-40, 60}},
                                  {120, 95, 60, 75, 50, 90});
  setStartLine(home, {60, -12}, {60, 12});
  // The places near an edge lie closer to it than the circuit is wide: 0.0005 degrees of longitude
  // at 17.5 south are about 53 m, and the circuit spans 360 m from west to east. Longitudes
  // therefore change sign in the middle of a lap.
  const GeoPoint places[] = {{28.4127, -81.3797}, {0.5, 0.0},     {0.0, 0.0},
                             {-0.0005, -45.0},    {-34.0, 151.2}, {-17.5, 179.9995}};
  for (const GeoPoint& place : places) {
    SCOPED_TRACE(testing::Message() << place.latitude << "," << place.longitude);
    const Circuit c = movedCircuit(home, place);
    SimOptions o;
    o.rateHz = 10;
    o.laps = 4;
    o.lapSpreadPercent = 4;
    CGpsSimulator steady(c, o);
    ASSERT_TRUE(steady.ok()) << steady.error();
    const std::vector<double> measured = measuredInTheGroundPlane(steady);
    ASSERT_EQ(measured.size(), steady.crossings().size());
    for (std::size_t i = 0; i < measured.size(); ++i) EXPECT_NEAR(measured[i], steady.crossings()[i].seconds, 0.002);

    o.altitudeWanderMetres = 3;
    CGpsSimulator wandering(c, o);
    ASSERT_TRUE(wandering.ok()) << wandering.error();
    // Exact equality of all the times: the two sessions differ in the wander alone.
    EXPECT_EQ(measuredInTheGroundPlane(wandering), measured);
  }
}

TEST(Simulator, AltitudeWandersSlowlyWithinItsBound) {
  SimOptions o;
  o.laps = 10;  // 550 s
  o.noiseMetres = 1.0;
  o.altitude = 42.0;
  o.seed = 5;
  SimOptions wandering = o;
  wandering.altitudeWanderMetres = 3;
  // Two sessions with the same seed, read in step below, so that a difference between them is due
  // to the wander.
  CGpsSimulator base(rectangle({72.0}), o), sim(rectangle({72.0}), wandering);
  ASSERT_TRUE(sim.ok()) << sim.error();
  CNmeaParser parser;
  double lowest = 0, highest = 0, previous = 0, steepest = 0;
  for (SimFix f, g; sim.next(f);) {
    ASSERT_TRUE(base.next(g));
    EXPECT_EQ(f.position, g.position);  // the noise is the same
    const double error = f.report.altitude - 42.0;
    EXPECT_NEAR(error, sim.altitudeErrorAt(f.seconds), 1e-9);
    lowest = std::min(lowest, error);
    highest = std::max(highest, error);
    // Fixes are one second apart at the default rate, so the change between two of them is already
    // in metres a second. The first is left out because no earlier altitude exists.
    if (f.index > 0) steepest = std::max(steepest, std::fabs(error - previous));
    previous = error;
    const std::string text = sim.sentences(f);
    parser.feed(text.data(), static_cast<unsigned>(text.size()));
    // The sentence carries one decimal of the altitude, which may be off by half a tenth.
    EXPECT_NEAR(parser.fix.altitude, f.report.altitude, 0.05 + 1e-9);
  }
  EXPECT_GE(lowest, -3.0);
  EXPECT_LE(highest, 3.0);
  EXPECT_GT(highest - lowest, 3.0);  // it does wander
  EXPECT_LT(steepest, 0.2);          // metres a second
  for (std::size_t i = 0; i < sim.crossings().size(); ++i)
    EXPECT_EQ(sim.crossings()[i].seconds, base.crossings()[i].seconds);

  // Another seed, another wander; none without the option.
  wandering.seed = 6;
  const CGpsSimulator other(rectangle({72.0}), wandering);
  // Sums the differences at two instants, so that two wanders which happen to meet at one of them
  // still count as different.
  EXPECT_GT(std::fabs(other.altitudeErrorAt(100) - sim.altitudeErrorAt(100)) +
                std::fabs(other.altitudeErrorAt(300) - sim.altitudeErrorAt(300)),
            0.1);
  EXPECT_EQ(base.altitudeErrorAt(100), 0.0);
  for (double bad : {-0.5, 100.5}) {
    wandering.altitudeWanderMetres = bad;
    EXPECT_NE(validateOptions(wandering).find("altitude wander"), std::string::npos);
  }
}

TEST(Simulator, OutputIgnoresTheLocale) {
  SimOptions o;
  o.noiseMetres = 0.5;
  o.lapSpreadPercent = 2;
  std::string inC, inFrench, error;
  std::vector<Crossing> crossings;
  ASSERT_TRUE(simulateSession(rectangle({80, 120, 60, 50}), o, inC, &crossings, error));
  CGpsSimulator sim(rectangle({80, 120, 60, 50}), o);
  const std::string reportInC = crossingReportLine(sim, crossings[1]);

  // Copied into a string at once, because a later setlocale call may overwrite the text this
  // pointer refers to.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // A failed setlocale changes nothing, so the skip has nothing to restore.
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  simulateSession(rectangle({80, 120, 60, 50}), o, inFrench, nullptr, error);
  const std::string reportInFrench = crossingReportLine(sim, crossings[1]);
  // The locale belongs to the whole process and is put back before the checks, so they and later
  // tests run under the old one.
  std::setlocale(LC_ALL, saved.c_str());
  // Compared through a bool so that a failure does not print two whole sessions.
  EXPECT_TRUE(inFrench == inC);
  EXPECT_EQ(reportInFrench, reportInC);
  // Equality alone would also hold if both reports had lost the decimal point.
  EXPECT_NE(reportInC.find('.'), std::string::npos);
}

// Rounding to a tenth comes before the choice of form: 58.96 becomes 59.0, and from 59.0 on the
// minutes are written, even when zero. There is no hours field, so 3600 s read as 60 minutes.
TEST(Simulator, LapTimeText) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{58.74, "58''7"},   {58.96, "0'59''0"}, {59.0, "0'59''0"}, {59.44, "0'59''4"},
               {61.25, "1'01''3"}, {65.3, "1'05''3"},  {0.04, "0''0"},    {3600.0, "60'00''0"}};
  for (const Case& c : cases) EXPECT_EQ(lapTimeText(c.seconds), c.text) << c.seconds;
}

}  // namespace
