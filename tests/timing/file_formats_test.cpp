// The trajectory log and the results file as typed records: what is formatted parses back to
// the same records, and what is not a record is told apart.
#include <gtest/gtest.h>

#include <clocale>

#include "timing/lap_timer.h"
#include "timing/results_file.h"
#include "timing/trajectory_log.h"

namespace {

// Values that six (or two) decimals keep exactly, so a round trip compares with ==.
FixRecord fix(std::vector<ObdPair> obd = {}) {
  FixRecord f;
  f.latitude = 47.123456;
  f.longitude = -0.5;
  f.altitude = 101.25;
  f.hour = 23;
  f.minute = 59;
  f.second = 7;
  f.hundredths = 90;
  f.x = 4347016.125;
  f.y = -37928.5;
  f.speedKmh = 131.75;
  f.obd = std::move(obd);
  return f;
}

TEST(TrajectoryLogFormat, RecordsParseBackToThemselves) {
  struct Case {
    const char* label;
    LogRecord record;
    std::size_t fields;
  };
  const Case cases[] = {
      {"fix without OBD", fix(), 7},
      {"fix with three OBD pairs", fix({{12, 4500.25}, {13, 87}, {5, 90.5}}), 13},
      {"start line end", LineRecord{LineKind::Start, 4347016.5, -37928.25}, 7},
      {"finish line end", LineRecord{LineKind::Finish, -1.5, 2.75}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = std::holds_alternative<FixRecord>(c.record)
                                 ? formatFixRecord(std::get<FixRecord>(c.record))
                                 : formatLineRecord(std::get<LineRecord>(c.record));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::string line = text.substr(0, text.size() - 2);
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1, c.fields);
    const auto parsed = parseLogRecord(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.record);
  }
}

TEST(TrajectoryLogFormat, ExactTexts) {
  EXPECT_EQ(formatFixRecord(fix({{12, 4500.25}})),
            "47.123456;-0.500000;101.250000;23:59:07:90;4347016.125000;-37928.500000;131.750000;12;4500.25\r\n");
  TrackLine line;
  line.xA = 1;
  line.yA = 2;
  line.xB = 3;
  line.yB = -4;
  EXPECT_EQ(formatLineRecords(line, LineKind::Start),
            "?;?;?;ligne depart;1.000000;2.000000;0\r\n?;?;?;ligne depart;3.000000;-4.000000;0\r\n");
  EXPECT_EQ(formatLineRecords(line, LineKind::Finish).substr(0, 19), "?;?;?;ligne arrive;");
}

TEST(TrajectoryLogFormat, WholeFileWithTwoRunsAndOddLines) {
  const std::string file = formatFixRecord(fix()) + formatLineRecords(TrackLine{1, 3, 2, 4}, LineKind::Start) +
                           "\r\n" +                                               // an empty line: no record
                           "1;2;3\r\n" +                                          // too few fields
                           "47.0;1.0;2.0;10:00:00:00;1.0;2.0;3.0;12;1.00;13\n" +  // unpaired field, LF only
                           formatFixRecord(fix());                                // a second run
  const std::vector<LogRecord> records = parseTrajectoryLog(file);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], LogRecord(fix()));
  EXPECT_EQ(records[1], LogRecord(LineRecord{LineKind::Start, 1, 2}));
  EXPECT_EQ(records[2], LogRecord(LineRecord{LineKind::Start, 3, 4}));
  ASSERT_TRUE(std::holds_alternative<FixRecord>(records[3]));
  EXPECT_EQ(std::get<FixRecord>(records[3]).obd, (std::vector<ObdPair>{{12, 1}}));
  EXPECT_EQ(records[4], LogRecord(fix()));
}

// One reader, two sets of rules: the records as written, and the viewer's.
TEST(TrajectoryLogFormat, TheViewersRulesTakeAway) {
  using K = LogLine::Kind;
  const std::string fix = "47.0;1.0;2.0;10:00:00:00;1.0;2.0;3.0";
  const struct {
    const char* label;
    std::string line;
    bool cut;
    K plain, viewer;
  } cases[] = {
      {"a fix", fix, false, K::Fix, K::Fix},
      {"six fields", "47.0;1.0;2.0;10:00:00:00;1.0;2.0", false, K::None, K::None},
      {"marker in field 4", "?;?;?;ligne depart;1;2;0", false, K::Line, K::Line},
      {"marker elsewhere", "?;x ligne depart;?;?;1;2;0", false, K::Fix, K::Line},
      {"'ligne' of neither kind", "?;?;?;ligne autre;1;2;0", false, K::Fix, K::None},
      {"'ligne' first", "ligne depart;1.0;2.0;10:00:00:00;1.0;2.0;3.0", false, K::Fix, K::Fix},
      {"off the Earth", "95.0;1.0;2.0;10:00:00:00;1.0;2.0;3.0", false, K::Fix, K::None},
      {"a clock beyond the day", "47.0;1.0;2.0;24:00:00:00;1.0;2.0;3.0", false, K::Fix, K::None},
      {"the speed cut", fix, true, K::Fix, K::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(readLogLine(c.line, c.cut, LogReadRules{}).kind, c.plain);
    EXPECT_EQ(readLogLine(c.line, c.cut, ViewerLogRules).kind, c.viewer);
  }
  // Pairs: the plain rules read every pair, empty ones too; the viewer's stop at an empty one
  // and drop the pair whose value was cut.
  const auto pairs = [&](const std::string& tail, bool cut, const LogReadRules& rules) {
    const std::string line = fix + tail;  // the record's views point into it
    const LogLine l = readLogLine(line, cut, rules);
    LogPairReader reader(l, rules);
    std::vector<std::pair<long, std::string>> out;
    long code = 0;
    std::string_view value;
    while (reader.next(code, value)) out.emplace_back(code, std::string(value));
    return out;
  };
  using Pairs = std::vector<std::pair<long, std::string>>;
  EXPECT_EQ(pairs(";12;1.5;;;13;2", false, LogReadRules{}), (Pairs{{12, "1.5"}, {0, ""}, {13, "2"}}));
  EXPECT_EQ(pairs(";12;1.5;;;13;2", false, ViewerLogRules), (Pairs{{12, "1.5"}}));
  EXPECT_EQ(pairs(";12;1.5;13;2", true, LogReadRules{}), (Pairs{{12, "1.5"}, {13, "2"}}));
  EXPECT_EQ(pairs(";12;1.5;13;2", true, ViewerLogRules), (Pairs{{12, "1.5"}}));
  EXPECT_EQ(pairs(";12;1.5;13", false, ViewerLogRules), (Pairs{{12, "1.5"}}));
  EXPECT_EQ(pairs(";", false, LogReadRules{}), Pairs{});
}

TEST(TrajectoryLogFormat, ParsesUnderAFrenchLocale) {
  const char* previous = std::setlocale(LC_ALL, "fr_FR.UTF-8");
  if (!previous) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
  const auto parsed = parseLogRecord("47.5;-0.25;10.5;10:00:01:50;1.5;2.5;3.5;12;4500.50");
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<FixRecord>(*parsed).latitude, 47.5);
  EXPECT_EQ(std::get<FixRecord>(*parsed).obd.at(0).value, 4500.5);
}

LapRow stored(std::string number, std::string time) {
  LapRow r;
  r.cells = {number, time, "", "130", "83", "1175", "14:09:17:74", "14:10:08:89"};
  r.lap = lapResultOf(r.cells);
  return r;
}

TEST(ResultsFileFormat, FormatThenParseGivesTheSameFile) {
  TrackLine start{4347016.5, 4347030.25, -37928.5, -37910.125};
  TrackLine finish{1, 3, 2, 4};
  struct Case {
    const char* label;
    std::vector<LapRow> laps;
  };
  const Case cases[] = {
      {"without laps", {}},
      {"with laps, newest first", {stored("3", "51''2"), stored("2", "1'05''3"), stored("1", "50''7")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = formatResultsFile(start, finish, c.laps);
    const ResultsFile parsed = parseResultsFile(text);
    ResultsFile expected;
    expected.hasLines = true;
    expected.lines.start = start;
    expected.lines.finish = finish;
    expected.laps = c.laps;
    EXPECT_EQ(parsed, expected);
  }
  EXPECT_EQ(bestLapHundredths({stored("2", "1'05''3"), stored("1", "50''7")}), 5070);
  EXPECT_EQ(bestLapHundredths({}), std::nullopt);
}

TEST(ResultsFileFormat, TooLongRowsAreLeftOutAndCounted) {
  LapRow huge = stored("2", "50''0");
  huge.cells[3] = std::string(LapLineCapacity, '9');
  int skipped = -1;
  const std::string text = formatResultsFile({}, {}, {stored("3", "51''0"), huge, stored("1", "52''0")}, &skipped);
  EXPECT_EQ(skipped, 1);
  const ResultsFile parsed = parseResultsFile(text);
  ASSERT_EQ(parsed.laps.size(), 2u);
  EXPECT_EQ(parsed.laps[1].cells[0], "1");
}

TEST(ResultsFileFormat, ReadingRules) {
  // Nothing at all: no line 1.
  EXPECT_FALSE(parseResultsFile(std::string_view()).hasLines);
  // A track dialog's 20 fields: the definition too, and no laps.
  const ResultsFile track =
      parseResultsFile("1;2;3;4;1;2;3;4;47.1;-0.2;100;47.2;-0.3;100;47.1;-0.2;100;47.2;-0.3;100\r\n");
  ASSERT_TRUE(track.lines.definition);
  EXPECT_FALSE(track.lines.definition->finish);
  EXPECT_TRUE(track.laps.empty());
  // Lap lines end at the first empty line; a last line without its line end counts.
  EXPECT_EQ(parseResultsFile("0;0;0;0;0;0;0;0\r\n1;50''0\r\n\r\n2;51''0\r\n").laps.size(), 1u);
  EXPECT_EQ(parseResultsFile("0;0;0;0;0;0;0;0\r\n1;50''0\r\n2;51''0").laps.size(), 2u);
}

}  // namespace

// Honest laps: a lap far from the median distance (a missed line doubles it, a cut or a pit
// lane shortens it) is flagged "?" and is never the best lap, even when its time is lower.
TEST(HonestLaps, LapsFarFromTheMedianDistanceAreFlaggedAndNeverBest) {
  struct Lap {
    const char* time;
    const char* metres;
    bool suspect;
  };
  const Lap laps[] = {{"51''3", "1292", false}, {"51''9", "1301", false}, {"1'43''0", "2590", true},
                      {"52''4", "1288", false}, {"12''0", "300", true},   {"51''6", "1930", false}};
  ResultsFile file;
  file.hasLines = true;
  for (const Lap& l : laps) {
    LapRow r;
    r.cells = {"1", l.time, "", "130", "90", l.metres, "10:00:00:00", "10:00:51:30"};
    r.lap = lapResultOf(r.cells);
    file.laps.push_back(r);
  }
  CLapTimer timer;
  timer.load(file);
  for (std::size_t i = 0; i < std::size(laps); ++i) {
    SCOPED_TRACE(laps[i].time);
    EXPECT_EQ(timer.lapTable()[i].lap.suspect, laps[i].suspect);
    EXPECT_EQ(timer.lapTable()[i].cells[2] == "?", laps[i].suspect);
  }
  EXPECT_EQ(timer.bestLapText(), "51''3");
  EXPECT_EQ(timer.lapTable()[1].cells[2], "0''6");
}

// A receiver glitch: one fix 600 m from the path is not recorded; the lap goes on.
TEST(HonestLaps, AFixThatJumpsFarIsNotRecorded) {
  CLapTimer timer;
  timer.start();
  const LocalPlane plane = LocalPlane::at(47.0, 1.5);
  const auto sample = [&](double east, std::uint32_t time) {
    TimingSample s;
    plane.toGeodetic({east, 0}, s.latitude, s.longitude);
    s.timeOfDay = time;
    s.speedKmh = 36;
    s.satellitesUsed = 8;
    return s;
  };
  EXPECT_TRUE(timer.record(sample(0, 100), false).recorded);
  EXPECT_TRUE(timer.record(sample(10, 200), false).recorded);
  const LapStep glitch = timer.record(sample(610, 300), false);
  EXPECT_TRUE(glitch.jumped);
  EXPECT_FALSE(glitch.recorded);
  EXPECT_TRUE(timer.record(sample(30, 400), false).recorded);
  EXPECT_EQ(timer.pathPoints().size(), 3u);
}
