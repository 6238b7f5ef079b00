// The bundled Circuit des Genets samples are what the simulator makes of the circuit, and
// the lap timer's own geometry finds the crossing times they state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "geometry/geometry.h"
#include "gps/nmea_parser.h"
#include "gpssim/simulator.h"
#include "gpssim/track.h"
#include "support/files.h"

namespace {

using testsupport::readFile;
using namespace gpssim;

const std::string Samples = KARTIVO_SOURCE_DIR "/samples/";
const char* const Regenerate = "regenerate with tools/kartivo-gps-sim/make-samples.sh and review the diff";

// The options of tools/kartivo-gps-sim/make-samples.sh.
SimOptions sessionOptions() {
  SimOptions o;
  o.laps = 6;
  o.rateHz = 10;
  o.noiseMetres = 0.3;
  o.seed = 7;
  o.satellites = 8;
  o.lapSpreadPercent = 1.5;
  o.startTenths = (14 * 3600 + 5 * 60) * 10;
  o.date = {2026, 6, 13};
  return o;
}

class GenetsSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loadCircuit(Samples + "genets.circuit", circuit, error)) << error;
    session = readFile(Samples + "genets-session.nmea");
    ASSERT_FALSE(session.empty());
  }
  Circuit circuit;
  std::string session;
};

TEST_F(GenetsSamples, AreTheSimulatorsOutput) {
  CGpsSimulator sim(circuit, sessionOptions());
  ASSERT_TRUE(sim.ok()) << sim.error();
  std::string nmea, report = crossingReportHeader(sim);
  for (SimFix f; sim.next(f);) nmea += sim.sentences(f);
  for (const Crossing& c : sim.crossings()) report += crossingReportLine(sim, c);
  EXPECT_TRUE(nmea == session) << Regenerate;
  EXPECT_EQ(readFile(Samples + "genets-session.laps"), report) << Regenerate;
  EXPECT_EQ(readFile(Samples + "genets.resultat.txt"), trackFileLine(trackDefinition(circuit, sim.altitude())))
      << Regenerate;
  EXPECT_LT(session.size(), 3u * 1024 * 1024);
  EXPECT_EQ(sim.crossings().size(), 7u);
}

TEST_F(GenetsSamples, LapTimerFindsTheStatedCrossings) {
  // The start line from fields 1 to 4 of the track file, as the timing screen reads it.
  const std::string track = readFile(Samples + "genets.resultat.txt");
  std::vector<double> fields;
  for (std::size_t pos = 0; fields.size() < 20;) {
    const std::size_t end = track.find_first_of(";\r", pos);
    fields.push_back(kartivo::textToDouble(track.substr(pos, end - pos).c_str()));
    if (end == std::string::npos || track[end] == '\r') break;
    pos = end + 1;
  }
  ASSERT_EQ(fields.size(), 20u);
  TrackLine line;
  line.xA = fields[0], line.yA = fields[1], line.xB = fields[2], line.yB = fields[3];

  // Crossing seconds stated in the .laps file.
  std::vector<double> stated;
  std::istringstream laps(readFile(Samples + "genets-session.laps"));
  for (std::string l; std::getline(laps, l);)
    if (!l.empty() && l[0] != '#')
      stated.push_back(kartivo::textToDouble(l.substr(l.find(';', l.find(';') + 1) + 1).c_str()));
  ASSERT_EQ(stated.size(), 7u);

  CNmeaParser parser;
  std::vector<double> measured;
  PlanarPoint older;
  double olderTime = 0;
  long sentences = 0;
  for (std::size_t pos = 0; pos < session.size();) {
    const std::size_t end = session.find('\n', pos) + 1;
    const std::int32_t before = parser.fix.rmcCount;
    parser.feed(session.data() + pos, static_cast<unsigned>(end - pos));
    ++sentences;
    pos = end;
    if (parser.fix.rmcCount == before) continue;
    const GpsFix& f = parser.fix;
    EXPECT_EQ(f.satellitesUsed, 8);
    const PlanarPosition p = geodeticToPlanar(f.latitude, f.longitude, f.altitude);
    const PlanarPoint newer{p.X, p.Y};
    const double time = (f.ggaHour * 3600 + f.ggaMinute * 60 + f.ggaSecond) + f.ggaHundredths / 100.0 - 50700.0;
    double fraction = 0, distance = 0, remainder = 0;
    // Crossing 0 is at the first fix itself, which the noise may put just past the line.
    if (f.rmcCount > 1 && crossTimingLine(line, newer, older, fraction, distance, remainder) && time > 1.0)
      measured.push_back(olderTime + (time - olderTime) * fraction);
    older = newer;
    olderTime = time;
  }
  EXPECT_EQ(parser.sentenceCount, sentences);  // every sentence accepted
  EXPECT_EQ(parser.fix.ggaCount, parser.fix.rmcCount);
  ASSERT_EQ(measured.size(), stated.size() - 1);
  EXPECT_EQ(stated[0], 0.0);
  // 0.3 m of noise at over 100 km/h: a few hundredths at most.
  for (std::size_t i = 0; i < measured.size(); ++i)
    EXPECT_NEAR(measured[i], stated[i + 1], 0.03) << "crossing " << i + 1;
}

}  // namespace
