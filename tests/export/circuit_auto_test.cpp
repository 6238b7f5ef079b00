// The circuit recognised by itself: the bundled circuit found among decoys 5 km and 50 km
// away, none with decoys only, and of layouts sharing a start line the one of the lap's length.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../timing/circuit_layouts.h"
#include "support/files.h"
#include "support/tool_run.h"
#include "timing/circuit_finder.h"
#include "timing/results_file.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class CircuitAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string samples = KARTIVO_SOURCE_DIR "/samples/";
    track = readFile(samples + "genets.resultat.txt");
    session = readFile(samples + "genets-session.nmea");
    if (track.empty() || session.empty()) GTEST_SKIP() << "no bundled circuit";
    folder = (std::filesystem::temp_directory_path() / ("kartivo-auto-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeFile(folder + "genets-session.nmea", session);
    genets = parseResultsFile(track);
    ASSERT_TRUE(genets.lines.definition);
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  // A layout: the bundled circuit's lines moved north by `metres`, with laps of `lapMetres`.
  void layout(const std::string& name, double metres, double lapMetres = 0) {
    ASSERT_TRUE(timingtest::writeLayout(folder, name, metres, lapMetres));
  }

  // kartivo-laps on the session: standard output, and the circuit it names on standard error.
  std::pair<std::string, std::string> laps(const std::string& options) {
    const testsupport::ToolRun r =
        testsupport::runShell(std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps " + options + " " +
                              folder + "genets-session.nmea");
    EXPECT_EQ(r.status, 0) << r.err;
    return {r.out, r.err};
  }

  std::string folder, track, session;
  ResultsFile genets;
};

TEST_F(CircuitAuto, FoundAmongDecoysAndNoneWithDecoysOnly) {
  layout("decoy-5km", 5000);
  layout("decoy-50km", 50000);
  {
    const auto [out, err] = laps("--track auto");
    EXPECT_NE(err.find("no known circuit"), std::string::npos) << err;
    EXPECT_EQ(out, laps("").first);  // as without a track: Start at the first step
  }
  writeFile(folder + "genets.resultat.txt", track);
  const auto [out, err] = laps("--track auto");
  EXPECT_NE(err.find("circuit genets\n"), std::string::npos) << err;
  EXPECT_EQ(out, laps("--track " + folder + "genets.resultat.txt").first);
  EXPECT_FALSE(out.empty());
}

// Layouts sharing the start line: the one whose laps are as long as the first lap (1316 m).
TEST_F(CircuitAuto, TheLayoutOfTheFirstLapsLength) {
  layout("a-long", 0, 2600);
  layout("b-club", 3, 1310);
  layout("c-short", 0, 900);
  layout("decoy-5km", 5000, 1316);
  const auto [out, err] = laps("--track auto");
  EXPECT_NE(err.find("circuit b-club\n"), std::string::npos) << err;

  const auto circuits = knownCircuits(folder);
  ASSERT_EQ(circuits.size(), 4u);
  const GeodeticLine& s = genets.lines.definition->start;
  const auto near = circuitsNear(circuits, (s.latitudeA + s.latitudeB) / 2, (s.longitudeA + s.longitudeB) / 2 + 0.0003);
  ASSERT_EQ(near.size(), 3u);
  struct Case {
    double lap;
    const char* chosen;
  } cases[] = {{1316, "b-club"}, {2500, "a-long"}, {100, "c-short"}, {1800, "b-club"}};
  for (const Case& c : cases) EXPECT_EQ(layoutForLap(near, c.lap)->name, c.chosen) << c.lap;
  EXPECT_TRUE(circuitsNear(circuits, s.latitudeA + 0.1, s.longitudeA).empty());  // 11 km away
  EXPECT_FALSE(layoutForLap({}, 1000));
}

}  // namespace
