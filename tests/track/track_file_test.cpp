/*
 * Checks the circuit file from its text up to its use by the timing screen. A definition in
 * degrees becomes one line of twenty fields, first the start and finish lines in planar metres and
 * then the same lines as latitude, longitude and altitude. The line is read back with and without
 * its geodetic part, and a written file is loaded through the timing rig. One test switches the
 * locale of the whole process, so it has to put "C" back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "../timing/timing_rig.h"
#include "common/numtext.h"
#include "track/track_file.h"

namespace {

using timingtest::readFile;

// The ends are 0.001 degrees of longitude apart on the equator: 6378137 * 0.001 * pi / 180 =
// 111.319491 m in y, while x drops by about 0.001 m to 6378136.999029.
TEST(TrackFile, LineOfTheEquatorExample) {
  TrackDefinition track;
  track.start = {0, 0, 0, 0.001, 0};
  EXPECT_EQ(trackFileLine(track),
            "6378137.000000;0.000000;6378136.999029;111.319491;6378137.000000;0.000000;6378136.999029;111.319491;"
            "0.000000;0.000000;0.000000;0.000000;0.001000;0.000000;0.000000;0.000000;0.000000;0.000000;0.001000;"
            "0.000000\r\n");
}

TEST(TrackFile, LineKeepsItsPointUnderAFrenchLocale) {
  TrackDefinition track;
  track.start = {46.8422578, 0.55342, 46.8420422, 0.55342, 118.5};
  const std::string inC = trackFileLine(track);
  // The reference text was made before this call, in the locale the test started with.
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  const std::string inFrench = trackFileLine(track);
  const TrackLines read = parseTrackFileLine(inFrench);
  // Put back before the checks, since a failing ASSERT would leave the test with the French locale
  // still set.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(inFrench, inC);
  EXPECT_EQ(inFrench.find(','), std::string::npos);
  ASSERT_TRUE(read.definition.has_value());
  // The line was read while French was set; a reader that follows the locale would stop at the
  // point and give 118.
  EXPECT_EQ(read.definition->start.altitude, 118.5);
}

TEST(TrackFile, SeparateFinishAndSignedCoordinates) {
  TrackDefinition track;
  track.start = {-33.8688, -70.5, -33.8690, -70.4998, 512.25};
  track.finish = GeodeticLine{-33.87, -70.51, -33.8702, -70.5098, 510};
  const std::string line = trackFileLine(track);
  const auto f = timingtest::split(line.substr(0, line.size() - 2));
  ASSERT_EQ(f.size(), 20u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  const TrackLine start = planarLine(track.start), finish = planarLine(*track.finish);
  EXPECT_EQ(f[0], kartivo::formatFixed(start.xA, 6));
  EXPECT_EQ(f[3], kartivo::formatFixed(start.yB, 6));
  EXPECT_EQ(f[4], kartivo::formatFixed(finish.xA, 6));
  EXPECT_EQ(f[7], kartivo::formatFixed(finish.yB, 6));
  // The altitude belongs to the line but is written after both of its ends, so 512.250000 and
  // 510.000000 come twice.
  EXPECT_EQ(
      (std::vector<std::string>(f.begin() + 8, f.end())),
      (std::vector<std::string>{"-33.868800", "-70.500000", "512.250000", "-33.869000", "-70.499800", "512.250000",
                                "-33.870000", "-70.510000", "510.000000", "-33.870200", "-70.509800", "510.000000"}));
  // The altitude enters the planar values too, not only the geodetic fields.
  EXPECT_EQ(start.yA, geodeticToPlanar(-33.8688, -70.5, 512.25).Y);
  // West of Greenwich y is negative.
  EXPECT_LT(start.yA, 0);

  // Read back: the plane from fields 1-8, the definition from the rest.
  const TrackLines read = parseTrackFileLine(line.substr(0, line.size() - 2));
  // Only near: the planar fields were rounded to six decimals. The definition below compares
  // exactly, because its numbers have four decimals at most.
  EXPECT_NEAR(read.start.xA, start.xA, 1e-6);
  EXPECT_NEAR(read.finish.yB, finish.yB, 1e-6);
  ASSERT_TRUE(read.definition.has_value());
  EXPECT_EQ(read.definition->start, track.start);
  ASSERT_TRUE(read.definition->finish.has_value());
  EXPECT_EQ(*read.definition->finish, *track.finish);

  // The eight fields of a save: the same lines, no definition.
  const TrackLines saved = parseTrackFileLine(line.substr(0, line.find(f[8]) - 1));
  // The text was cut one character before field 8, which drops the semicolon as well. Both reads
  // saw the same eight texts, so the values are equal to the last bit.
  EXPECT_EQ(saved.start.xA, read.start.xA);
  EXPECT_EQ(saved.finish.yB, read.finish.yB);
  EXPECT_FALSE(saved.definition.has_value());
}

TEST(TrackFile, NameGetsTheSuffixOnce) {
  EXPECT_EQ(trackFilePath("/data/", "oval"), "/data/oval.resultat.txt");
  EXPECT_EQ(trackFilePath("/data/", "oval.resultat.txt"), "/data/oval.resultat.txt");
  // The suffix counts wherever it stands in the name: here it is followed by ".old" and still
  // nothing is added.
  EXPECT_EQ(trackFilePath("", "a.resultat.txt.old"), "a.resultat.txt.old");
}

TEST(TrackFile, WrittenFileLoadsAsACircuitWithoutLaps) {
  const std::string folder = timingtest::scratchFolder("track");
  TrackDefinition track;
  track.start = {47.0, 1.5, 47.0002, 1.5, 100};
  const std::string path = trackFilePath(folder, "oval");
  ASSERT_TRUE(writeTrackFile(path, track));
  EXPECT_EQ(readFile(path), trackFileLine(track));
  const auto read = readTrackFile(path);
  ASSERT_TRUE(read.has_value());
  // A missing file gives no value, which a caller can tell apart from a circuit.
  EXPECT_FALSE(readTrackFile(folder + "none").has_value());

  timingtest::Rig rig;
  rig.presenter.settings.programFolder = folder;
  rig.presenter.settings.trackName = "oval";
  ASSERT_TRUE(rig.presenter.resultsFileExists());
  ASSERT_TRUE(rig.presenter.loadResults());
  const TrackLine expected = planarLine(track.start);
  EXPECT_NEAR(rig.presenter.laps.startLine().xA, expected.xA, 1e-6);
  EXPECT_NEAR(rig.presenter.laps.startLine().yB, expected.yB, 1e-6);
  // No finish was defined, so fields 5 to 8 repeat the start line.
  EXPECT_TRUE(sameLine(rig.presenter.laps.startLine(), rig.presenter.laps.finishLine()));
  EXPECT_TRUE(rig.presenter.laps.lapTable().empty());
  EXPECT_EQ(rig.presenter.laps.bestLapText(), "-");
  // Armed: recording, waiting for the start line.
  EXPECT_FALSE(rig.presenter.laps.stopped());
  EXPECT_TRUE(rig.presenter.laps.waitingForStart());
  EXPECT_TRUE(rig.presenter.laps.startLineDefined());
  EXPECT_TRUE(rig.presenter.laps.finishLineDefined());
}

}  // namespace
