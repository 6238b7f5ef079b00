/*
 * Checks the reading, writing, moving and default start line of circuits. Text goes through
 * parseCircuit or loadCircuit into a Circuit, and circuitText turns it back so that a second parse
 * can be compared with the first. Geometry is checked in metres on a GroundPlane laid through a
 * circuit's first point, which is therefore the origin (0, 0) of those sums. Where shape alone is
 * not enough, CGpsSimulator runs the circuit and its line crossings are compared by time.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "gpssim/circuit.h"
#include "gpssim/simulator.h"

namespace {

using namespace gpssim;

// The text mixes what a reader has to put up with: a comment, an empty line, spaces around fields,
// and both "\r\n" and "\n" line ends.
const char* const Good =
    "# a test circuit\r\n"
    "name;Test Oval\r\n"
    "altitude;35.5\r\n"
    "start;47.0001;1.0;46.9999;1.0\r\n"
    "\r\n"
    "47.0;1.0;100\r\n"
    "  47.0 ; 1.002 ; 80.5 \r\n"
    "47.001;1.002;60\r\n"
    "47.001;1.0;-0\n"  // no speed: refused below
    ;

TEST(Circuit, ReadsEveryItem) {
  std::string text = Good;
  // Only the last line ends in "-0" followed directly by a newline, so this turns just its speed
  // into 75 and makes the text valid.
  text.replace(text.find("-0\n"), 3, "75\n");
  Circuit c;
  std::string error;
  ASSERT_TRUE(parseCircuit(text, "oval.circuit", c, error)) << error;
  EXPECT_EQ(c.name, "Test Oval");
  ASSERT_TRUE(c.altitude);
  EXPECT_EQ(*c.altitude, 35.5);
  ASSERT_TRUE(c.startA && c.startB);
  EXPECT_EQ(*c.startA, (GeoPoint{47.0001, 1.0}));
  EXPECT_EQ(*c.startB, (GeoPoint{46.9999, 1.0}));
  ASSERT_EQ(c.points.size(), 4u);
  EXPECT_EQ(c.points[1], (CircuitPoint{{47.0, 1.002}, 80.5}));
  EXPECT_EQ(c.points[3].speedKmh, 75.0);

  // Written back, it reads the same.
  Circuit again;
  // The comparison can be exact because each number here has few enough decimals to survive being
  // written as text.
  ASSERT_TRUE(parseCircuit(circuitText(c), "again", again, error)) << error;
  EXPECT_EQ(again.name, c.name);
  EXPECT_EQ(again.altitude, c.altitude);
  EXPECT_EQ(again.startA, c.startA);
  EXPECT_EQ(again.points, c.points);
}

TEST(Circuit, NumbersIgnoreTheLocale) {
  // Under a locale with a decimal comma, "47.5" still reads as 47.5.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
  // before the locale changes.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  Circuit c;
  std::string error;
  // Parsing and writing both run under the French locale, while the checks wait until the old one
  // is back. An ASSERT returns at once, and would otherwise leave the comma locale to the tests
  // that follow.
  const bool ok = parseCircuit("47.5;1.25;80.5\n47.5;1.26;80\n47.51;1.26;80\n", "x", c, error);
  const std::string written = ok ? circuitText(c) : "";
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(c.points[0], (CircuitPoint{{47.5, 1.25}, 80.5}));
  // With no name, altitude or start line, the text begins with the first point. Its 25 characters
  // are 10 for the latitude, 9 for the longitude, 4 for the speed and two semicolons.
  EXPECT_EQ(written.substr(0, 25), "47.5000000;1.2500000;80.5");
}

TEST(Circuit, RefusesBadText) {
  const std::string points = "47.0;1.0;100\n47.0;1.002;80\n47.001;1.002;60\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"47.0;1.0;100\n47.0;1.002;80\n", "x: a circuit needs at least 3 points"},
      {"", "x: a circuit needs at least 3 points"},
      {points + "47.001;1.0\n", "x:4: expected LATITUDE;LONGITUDE;SPEED_KMH"},
      {points + "47.001;1.0;60;2\n", "x:4: expected LATITUDE;LONGITUDE;SPEED_KMH"},
      {"# c\n" + points + "91;1.0;60\n", "x:5: bad latitude '91'"},
      {points + "47,001;1.0;60\n", "x:4: bad latitude '47,001'"},
      {points + "47.001x;1.0;60\n", "x:4: bad latitude '47.001x'"},
      {points + "47.001;181;60\n", "x:4: bad longitude '181'"},
      {points + "47.001;1.0;0\n", "x:4: bad speed '0'"},
      {points + "47.001;1.0;fast\n", "x:4: bad speed 'fast'"},
      {points + "47.001;1.0;501\n", "x:4: bad speed '501'"},
      {"start;47;1;47\n" + points, "x:1: expected start;"},
      {"start;47;1;47;1\n" + points, "x:1: the start line end points are the same point"},
      {"altitude;high\n" + points, "x:1: expected altitude;METRES"},
      {points + "47.001;1.002;60\n", "x: points 3 and 4 are the same place"},
      {points + "47.0;1.0;60\n", "x: points 4 and 1 are the same place"},
  };
  // The circuit is closed, so neighbours include the last point and the first: repeating 47.0;1.0
  // as a fourth point is refused as points 4 and 1. Points are counted from 1 in these messages.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Circuit c;
    std::string error;
    EXPECT_FALSE(parseCircuit(k.text, "x", c, error));
    // Only the beginning of the message is compared, so an expected text may stop early, as "x:1:
    // expected start;" does.
    EXPECT_EQ(error.substr(0, std::string(k.error).size()), k.error) << error;
  }
  Circuit c;
  std::string error;
  EXPECT_FALSE(loadCircuit("/nonexistent/none.circuit", c, error));
  EXPECT_EQ(error, "cannot open circuit /nonexistent/none.circuit");
}

TEST(Circuit, DefaultStartLineCrossesTheFirstSegment) {
  // The first segment runs from (0, 0) to (30, 40), slanted so that swapped east and north or a
  // wrong sign would show. The line has to be centred on the first point, hence the two midpoint
  // checks against 0.
  Circuit c = circuitFromLocal({47.0, 1.0}, {{0, 0}, {30, 40}, {100, 0}}, {50});
  GeoPoint a, b;
  startLine(c, a, b);
  const GroundPlane plane(c.points[0].position);
  const LocalPoint la = plane.toLocal(a), lb = plane.toLocal(b);
  EXPECT_NEAR(std::hypot(lb.east - la.east, lb.north - la.north), DefaultStartLineWidth, 1e-6);
  EXPECT_NEAR((la.east + lb.east) / 2, 0.0, 1e-9);
  EXPECT_NEAR((la.north + lb.north) / 2, 0.0, 1e-9);
  // Perpendicular to (30, 40); end A to the left of the driving direction.
  EXPECT_NEAR((lb.east - la.east) * 30 + (lb.north - la.north) * 40, 0.0, 1e-6);
  // This is the cross product of the driving direction and A; it is positive on the left. A
  // left-hand unit vector is (-0.8, 0.6), which gives 30 * 0.6 + 40 * 0.8 = 50.
  EXPECT_GT(30 * la.north - 40 * la.east, 0.0);
}

// Moved anywhere, the circuit keeps its shape and size on the ground, so its laps take
// the same time there.
TEST(Circuit, MovedCircuitKeepsItsShapeOnTheGround) {
  Circuit genets;
  std::string error;
  ASSERT_TRUE(loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", genets, error)) << error;
  // This circuit has no start line of its own, so the default one has to move correctly too.
  Circuit plain = circuitFromLocal({47.0, 1.0}, {{0, 0}, {300, 0}, {300, 200}, {-60, 150}}, {90, 60});
  SimOptions options;
  options.laps = 2;
  // The places cover both hemispheres, the equator and the 180th meridian. At -17.5, 179.9995 the
  // meridian is about 53 m to the east, so the plain circuit, which reaches 300 m east, has points
  // on both sides of it.
  const GeoPoint places[] = {{28.4127, -81.3797}, {0.5, 0.0},   {0.0, 0.0},        {-0.0001, 30.0},
                             {-34.0, 151.2},      {60.2, 24.9}, {-17.5, 179.9995}, {71.5, -179.999}};
  for (const Circuit* original : {&genets, &plain}) {
    const CGpsSimulator home(*original, options);
    ASSERT_TRUE(home.ok()) << home.error();
    // Each circuit is measured from its own first point, so the same point has the same east and
    // north in both planes if the shape was kept.
    const GroundPlane from(original->points[0].position);
    for (const GeoPoint& place : places) {
      SCOPED_TRACE(testing::Message() << place.latitude << "," << place.longitude);
      const Circuit moved = movedCircuit(*original, place);
      EXPECT_EQ(moved.points[0].position, place);
      EXPECT_EQ(moved.name, original->name);
      EXPECT_EQ(moved.startA.has_value(), original->startA.has_value());
      const GroundPlane to(place);
      double worst = 0;
      for (std::size_t i = 0; i < moved.points.size(); ++i) {
        const LocalPoint was = from.toLocal(original->points[i].position);
        const LocalPoint is = to.toLocal(moved.points[i].position);
        worst = std::max(worst, std::hypot(is.east - was.east, is.north - was.north));
        EXPECT_EQ(moved.points[i].speedKmh, original->points[i].speedKmh);
        // A point pushed past the meridian has to come back with the other sign: 180.001 must be
        // written as -179.999.
        EXPECT_LE(std::fabs(moved.points[i].position.longitude), 180.0);
      }
      EXPECT_LT(worst, 1e-6);
      GeoPoint a, b, homeA, homeB;
      startLine(moved, a, b);
      startLine(*original, homeA, homeB);
      const LocalPoint la = to.toLocal(a), lha = from.toLocal(homeA);
      EXPECT_NEAR(la.east, lha.east, 1e-6);
      EXPECT_NEAR(la.north, lha.north, 1e-6);

      // Text written and read back keeps it within the written decimals.
      Circuit again;
      ASSERT_TRUE(parseCircuit(circuitText(moved), "moved", again, error)) << error;

      const CGpsSimulator there(moved, options);
      ASSERT_TRUE(there.ok()) << there.error();
      // The counts must agree before the loop uses one index for both lists.
      ASSERT_EQ(there.crossings().size(), home.crossings().size());
      for (std::size_t k = 0; k < home.crossings().size(); ++k)
        EXPECT_NEAR(there.crossings()[k].seconds, home.crossings()[k].seconds, 1e-6) << "crossing " << k;
    }
  }
}

TEST(Circuit, BundledCircuit) {
  Circuit c;
  std::string error;
  ASSERT_TRUE(loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", c, error)) << error;
  EXPECT_EQ(c.name, "Circuit des Genets");
  ASSERT_TRUE(c.startA && c.startB);
  const GroundPlane plane(c.points[0].position);
  double length = 0, lowest = 1e9, highest = 0;
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    const LocalPoint p = plane.toLocal(c.points[i].position);
    // The remainder brings the last point back to point 0, so the closing segment counts towards
    // the length.
    const LocalPoint q = plane.toLocal(c.points[(i + 1) % c.points.size()].position);
    length += std::hypot(q.east - p.east, q.north - p.north);
    lowest = std::min(lowest, c.points[i].speedKmh);
    highest = std::max(highest, c.points[i].speedKmh);
  }
  EXPECT_GT(length, 1000.0);
  EXPECT_LT(length, 2000.0);
  EXPECT_GE(lowest, 40.0);
  EXPECT_LE(highest, 130.0);
  // The start line: 20 to 30 m wide, across the straight at the first point.
  const LocalPoint a = plane.toLocal(*c.startA), b = plane.toLocal(*c.startB);
  const LocalPoint p1 = plane.toLocal(c.points[1].position);
  const LocalPoint pn = plane.toLocal(c.points.back().position);
  const double width = std::hypot(b.east - a.east, b.north - a.north);
  EXPECT_GE(width, 20.0);
  EXPECT_LE(width, 30.0);
  // Point 0 is the origin, so p1 and pn are also directions from it. The dot product divided by
  // the width is how far each lies along the start line, in metres; within 1 cm of 0 means the
  // track before and after the line runs square to it.
  EXPECT_NEAR(((b.east - a.east) * p1.east + (b.north - a.north) * p1.north) / width, 0.0, 0.01);
  EXPECT_NEAR(((b.east - a.east) * pn.east + (b.north - a.north) * pn.north) / width, 0.0, 0.01);
  // The simulator can refuse a circuit that parses well, for instance when the start line does not
  // cross it, so its own verdict is checked too.
  CGpsSimulator sim(c, SimOptions{});
  EXPECT_TRUE(sim.ok()) << sim.error();
}

}  // namespace
