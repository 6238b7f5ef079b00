// The performance result files: exact lines, round trips through the engine, files written
// with whole seconds, damaged files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "perf_fixture.h"
#include "performance/perf_file.h"
#include "support/files.h"

namespace {

using perftest::Drive;
using perftest::TenOClock;
using testsupport::readFile;

// Any folder left by an earlier run is removed first, since a stale file would upset the file
// count in the replace test. The returned path ends in a slash, so callers append a file name
// directly.
std::string scratch(const std::string& name) {
  const std::string folder = testing::TempDir() + "kartivo-perf-files-" + name + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The time is in hundredths of a second since midnight: 3781534 is 37815.34 s, or 10:30:15.34.
PerfSample sample(double x, double y, double kmh, std::uint32_t hundredths) {
  PerfSample s;
  s.x = x;
  s.y = y;
  s.speed = kmh;
  s.timeOfDay = hundredths;
  return s;
}

TEST(PerfFile, LinesAsWritten) {
  const std::vector<PerfSample> samples = {sample(4470351.060226, -121984.302102, 57.34, 3781534),
                                           sample(4470352.5, -121983.25, 58.1, 3781544)};
  // The header holds the time in hundredths and the figure rounded to a whole number, so 42.4
  // gives 42 here and 249.6 gives 250 below. Sample times are written in seconds with two
  // decimals.
  EXPECT_EQ(formatPerfFile(PerfTest::ZeroTo100, 734, 42.4, samples),
            "734;42\r\n"
            "4470351.060226;-121984.302102;57.340000;37815.34\r\n"
            "4470352.500000;-121983.250000;58.100000;37815.44\r\n");
  EXPECT_EQ(formatPerfFile(PerfTest::Distance1000, 2230, 249.6, {}), "2230;250\r\n");  // the header alone
  // An intermediate run has no header: the 99 and the 1 passed in appear nowhere, and the first 16
  // characters already belong to the first sample. Without samples the text is therefore empty.
  EXPECT_EQ(formatPerfFile(PerfTest::Intermediate, 99, 1, samples).substr(0, 16), "4470351.060226;-");
  EXPECT_EQ(formatPerfFile(PerfTest::Intermediate, 99, 1, {}), "");
}

// The suffixes are spelled out because the round trip test builds its paths with the same function
// and would not notice a changed one.
TEST(PerfFile, Suffixes) {
  EXPECT_STREQ(perfFileSuffix(PerfTest::ZeroTo100), ".0-100kmh.txt");
  EXPECT_STREQ(perfFileSuffix(PerfTest::ZeroTo200), ".0-200kmh.txt");
  EXPECT_STREQ(perfFileSuffix(PerfTest::Distance400), ".400m.txt");
  EXPECT_STREQ(perfFileSuffix(PerfTest::Distance1000), ".1000m.txt");
  EXPECT_STREQ(perfFileSuffix(PerfTest::Intermediate), ".rel.txt");
}

TEST(PerfFile, ReadingWholeSecondsDamageAndLineEnds) {
  struct Case {
    const char* label;
    PerfTest test;
    std::string bytes;
    // Empty when no header was read, either because the test kind has none or because the file is
    // empty.
    std::optional<std::int32_t> time;
    std::vector<std::uint32_t> times;  // of the samples read
  } cases[] = {
      {"whole seconds, as older files have them",
       PerfTest::ZeroTo100,
       "734;42\r\n1.0;2.0;0.000000;37815\r\n1.5;2.0;10.000000;37816\r\n",
       734,
       {3781500, 3781600}},
      {"hundredths", PerfTest::ZeroTo200, "1210;309\r\n1;2;0;37815.34\r\n", 1210, {3781534}},
      {"a blank line is no sample at 0, 0",
       PerfTest::ZeroTo100,
       "734;42\r\n1;2;0;37815\r\n\r\n1;3;5;37816\r\n",
       734,
       {3781500, 3781600}},
      {"a last line without CR LF",
       PerfTest::Distance400,
       "1360;228\r\n1;2;0;37815\r\n1;3;5;37816",
       1360,
       {3781500, 3781600}},
      {"LF line ends", PerfTest::Distance400, "1360;228\n1;2;0;37815\n1;3;5;37816\n", 1360, {3781500, 3781600}},
      {"no header in .rel.txt",
       PerfTest::Intermediate,
       "1;2;0;37815\r\n1;3;5;37816\r\n",
       std::nullopt,
       {3781500, 3781600}},
      {"numbers that are not finite",
       PerfTest::ZeroTo100,
       "734;nan\r\nnan;2;0;37815\r\n1;2;inf;37815\r\n1;2;3;4\r\n",
       734,
       {400}},
      {"an empty file", PerfTest::ZeroTo100, "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PerfFile file = parsePerfFile(c.test, c.bytes);
    EXPECT_EQ(file.resultTime, c.time);
    // The header "734;nan" keeps its time of 734, but the figure must still come out finite.
    EXPECT_TRUE(std::isfinite(file.resultFigure));
    std::vector<std::uint32_t> times;
    for (const PerfSample& s : file.samples) times.push_back(s.timeOfDay);
    EXPECT_EQ(times, c.times);
  }
}

// Samples no car on the Earth gives are skipped where the file is read.
TEST(PerfFile, SamplesNoCarGivesAreSkipped) {
  const char* const bad[] = {"1;2;8000000000000000000;100.00", "1;2;1000.01;100.00", "1;2;-0.01;100.00",
                             "1e300;2;50;100.00",              "1;-7000001;50;100.00", "1;2;50;-1",
                             "1;2;50;172800",                  "1;2;nan;100.00"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    // The bad line sits between two good ones, so the count of 2 shows that it alone is dropped
    // and reading goes on after it. The last line lies on the accepted limits, 1000 km/h and
    // 172799.99 s, just under two days; 1000.01 and 172800 are refused.
    const PerfFile f = parsePerfFile(PerfTest::Intermediate, std::string("1;2;50;100.00\r\n") + line + "\r\n1;2;1000;172799.99\r\n");
    ASSERT_EQ(f.samples.size(), 2u);
    EXPECT_EQ(f.samples[1].speed, 1000.0);
  }
}

TEST(PerfFile, WholeSecondsAcrossMidnightLoadContinuous) {
  PerfEngine e;
  const PerfFile file = parsePerfFile(PerfTest::Intermediate, "1;2;0;86399\r\n1;3;5;0\r\n1;4;9;1\r\n");
  // Loading adds a day once the clock wraps, so times keep rising: 86399 s stays 8639900, then 0 s
  // becomes 8640000 and 1 s becomes 8640100.
  e.loadRun(PerfTest::Intermediate, file.samples, std::nullopt, 0);
  ASSERT_EQ(e.samples.size(), 3u);
  EXPECT_EQ(e.samples[1].timeOfDay, 8640000u);
  EXPECT_EQ(e.samples[2].timeOfDay, 8640100u);
}

// A 0-100 run and an intermediate run driven on the road, saved and loaded again.
TEST(PerfFile, RunsRoundTrip) {
  const std::string folder = scratch("roundtrip");
  for (PerfTest test : {PerfTest::ZeroTo100, PerfTest::Distance400, PerfTest::Intermediate}) {
    SCOPED_TRACE(static_cast<int>(test));
    Drive d;
    d.go(test, TenOClock);
    double metres = 0, kmh = 0;
    // The cap of 400 ticks makes a run that never ends fail at the assertion after the loop
    // instead of hanging the test.
    for (int k = 0; k < 400 && (k == 0 || d.engine.armed); ++k) {
      // Speed climbs 0.6 km/h a tick to 150 at k = 250, then drops by 2 a tick. 100 km/h is passed
      // at k = 167 and 400 m near k = 219, both during the climb; the drop serves the intermediate
      // run, which has neither target.
      kmh = k < 250 ? 0.6 * k : 150 - 2.0 * (k - 250);
      metres += kmh / 3.6 * 0.1;
      // The first tick comes 4 s after Go, the delay before a run starts. Ticks are 10 hundredths
      // apart because the fixture cuts fix times to tenths.
      d.tick(metres, kmh, TenOClock + 400 + 10u * k);
    }
    ASSERT_FALSE(d.engine.armed);
    const std::string path = folder + "circuit" + perfFileSuffix(test);
    ASSERT_TRUE(savePerfRun(d.engine, path));

    PerfEngine loaded;
    loaded.testKind = test;
    ASSERT_TRUE(loadPerfRun(loaded, test, path));
    EXPECT_EQ(loaded.samplesTest, test);
    ASSERT_EQ(loaded.samples.size(), d.engine.samples.size());
    double distance = 0, loadedDistance = 0;
    for (std::size_t i = 0; i < loaded.samples.size(); ++i) {
      const PerfSample& a = d.engine.samples[i];
      const PerfSample& b = loaded.samples[i];
      // Equality is exact on purpose: it holds only if the engine's samples carry no more
      // precision than the six decimals of the file.
      EXPECT_EQ(b.x, a.x);
      EXPECT_EQ(b.y, a.y);
      EXPECT_EQ(b.speed, a.speed);
      EXPECT_EQ(b.timeOfDay, a.timeOfDay);
      if (i > 0) {
        distance += segmentLength(d.engine.samples[i - 1], a);
        loadedDistance += segmentLength(loaded.samples[i - 1], b);
      }
    }
    EXPECT_NEAR(loadedDistance, distance, 0.05);  // the graph's scale, from planar X and Y
    EXPECT_EQ(loaded.resultText(false), d.engine.resultText(false));
    // The table has to come out of the samples alone for an intermediate run, whose file carries
    // no result.
    EXPECT_EQ(loaded.buildIntermediateTable(60, 20), d.engine.buildIntermediateTable(60, 20));
  }
}

TEST(PerfFile, SaveReplacesOnlyWhenComplete) {
  const std::string folder = scratch("replace");
  const std::string path = folder + "circuit.400m.txt";
  PerfEngine e;
  e.samplesTest = PerfTest::Distance400;
  // The result is set by hand instead of driven, so the exact bytes of the file are known.
  e.hasResult = true;
  e.resultTime = 1360;
  e.resultMaxSpeed = 228;
  e.samples = {sample(1, 2, 0, 100)};
  ASSERT_TRUE(savePerfRun(e, path));
  e.resultTime = 1350;
  ASSERT_TRUE(savePerfRun(e, path));
  EXPECT_EQ(readFile(path), "1350;228\r\n1.000000;2.000000;0.000000;1.00\r\n");
  // A folder that cannot be written: the old file stays, no temporary file is left.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  // Root ignores the permission bits, so the save would succeed and the check would mean nothing.
  if (::geteuid() != 0) {
    e.resultTime = 1;
    EXPECT_FALSE(savePerfRun(e, path));
    EXPECT_EQ(readFile(path), "1350;228\r\n1.000000;2.000000;0.000000;1.00\r\n");
  }
  ::chmod(folder.c_str(), 0700);
  // Write permission is back by now, so this save fails because the folder does not exist.
  EXPECT_FALSE(savePerfRun(e, folder + "missing/circuit.400m.txt"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  // Only the result file may remain after two good saves and the failed ones; a leftover temporary
  // file would raise the count.
  EXPECT_EQ(files, 1);
  PerfEngine untouched;
  EXPECT_FALSE(loadPerfRun(untouched, PerfTest::ZeroTo100, folder + "none.0-100kmh.txt"));
}

// French writes a decimal comma, so number functions that follow the locale would break both the
// writing and the reading of these files.
TEST(PerfFile, NumbersStayLocaleFreeUnderAFrenchLocale) {
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  const std::string text = formatPerfFile(PerfTest::ZeroTo100, 734, 42, {sample(1.5, 2.25, 57.34, 3781534)});
  const PerfFile back = parsePerfFile(PerfTest::ZeroTo100, text);
  // The locale is reset before the checks because a failed ASSERT returns at once and would leave
  // later tests running in French.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "734;42\r\n1.500000;2.250000;57.340000;37815.34\r\n");
  ASSERT_EQ(back.samples.size(), 1u);
  EXPECT_EQ(back.samples[0].speed, 57.34);
}

}  // namespace
