// Reading a trajectory log into a recording slot: samples, series, line marks, the records
// that are skipped, long lines and line ends; the recordings of a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/text_records.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_log.h"

namespace {

// Each call fills a slot of its own, so nothing carries over between cases and two results can be
// compared whole, as LineEnds does.
RecordingSlot parsed(const std::string& text) {
  RecordingSlot slot;
  parseRecording(text, slot);
  return slot;
}

// Latitude, longitude, altitude, clock, X, Y and GPS speed: seven fields, the fewest that make a
// sample. It has no closing semicolon or line end, so a test can append parameter pairs or the
// line end it wants.
const char* const Fix = "47.000000;1.500000;100.000000;10:00:01:20;4355000.123456;114033.654321;54.200000";

TEST(RecordingLog, FixRecordFields) {
  const RecordingSlot s = parsed(std::string(Fix) + ";12;4000.00;13;52.00\r\n");
  ASSERT_EQ(s.sampleCount(), 1u);
  // The clock is hours:minutes:seconds:hundredths, kept as hundredths since midnight: 10:00:01:20
  // gives 3600000 + 100 + 20 = 3600120.
  EXPECT_EQ(s.sampleTime[0], 10u * 360000 + 1 * 100 + 20);
  EXPECT_EQ(s.latitude[0], 47.0);
  EXPECT_EQ(s.longitude[0], 1.5);
  EXPECT_EQ(s.altitude[0], 100.0);
  // X and Y are kept twice, as the logged text and as a number, and the text must keep its digits
  // unchanged.
  EXPECT_EQ(s.xText[0], "4355000.123456");
  EXPECT_EQ(s.yText[0], "114033.654321");
  EXPECT_EQ(s.x[0], 4355000.123456);
  EXPECT_EQ(s.seriesText[GpsSpeedSeries][0], "54.200000");
  EXPECT_EQ(s.seriesValue[GpsSpeedSeries][0], 54.2);
  // After the seven fixed fields come pairs of parameter number and value; the number is the index
  // of the series, so 12;4000.00 lands in EngineSpeedSeries.
  EXPECT_EQ(s.seriesText[EngineSpeedSeries].toStrings(), std::vector<std::string>{"4000.00"});
  EXPECT_EQ(s.seriesValue[VehicleSpeedSeries], std::vector<double>{52.0});
  for (int k : {1, 11, 14, 18, 21}) EXPECT_FALSE(s.hasSeries(k)) << k;
}

TEST(RecordingLog, ParameterFirstSeenOnTheTenthLine) {
  std::string text;
  // Samples 0 to 8 lack parameter 12, sample 9 has it and sample 10 lacks it again, which shows
  // how gaps before and after a value are treated.
  for (int i = 0; i < 9; ++i) text += std::string(Fix) + "\r\n";
  text += std::string(Fix) + ";12;3000.00\r\n" + Fix + "\r\n";
  const RecordingSlot s = parsed(text);
  ASSERT_EQ(s.sampleCount(), 11u);
  const auto series = s.seriesText[EngineSpeedSeries].toStrings();
  ASSERT_EQ(series.size(), 10u);  // up to its last value
  // A series is indexed by sample number, so the nine samples before the first value must be
  // filled with empty texts; otherwise 3000.00 would belong to sample 0. Nothing is filled in
  // behind the last value, so check the size before indexing with a sample number.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(series[static_cast<std::size_t>(i)], "") << i;
  EXPECT_EQ(series[9], "3000.00");
  EXPECT_EQ(s.seriesValue[EngineSpeedSeries].size(), 10u);
  // A gap reads as 0.0 among the numbers; only the empty text tells it from a logged zero.
  EXPECT_EQ(s.seriesValue[EngineSpeedSeries][0], 0.0);
}

TEST(RecordingLog, PairsAndTheirLimits) {
  const struct {
    const char* label;
    std::string pairs;
    // The series expected to hold a value, the GPS speed left out because Fix fills it in every
    // case.
    std::vector<std::pair<int, std::string>> stored;
  } cases[] = {
      {"numbers outside 1-21 are skipped", ";0;99.00;22;1.00;-3;2.00;5;80.00;99999999999;7.00", {{5, "80.00"}}},
      {"0 does not overwrite the GPS speed", ";0;12.00", {}},
      {"an empty field ends the pairs", ";5;80.00;;;11;3.00", {{5, "80.00"}}},
      {"an empty value ends them too", ";5;;11;3.00", {}},
      {"an unpaired last code is dropped", ";5;80.00;11", {{5, "80.00"}}},
      {"the same code twice: the later value", ";5;80.00;5;81.00", {{5, "81.00"}}},
      {"every parameter number", ";1;1.00;21;21.00", {{1, "1.00"}, {21, "21.00"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RecordingSlot s = parsed(std::string(Fix) + c.pairs + "\r\n");
    ASSERT_EQ(s.sampleCount(), 1u);
    // The GPS speed is series 0, so a pair numbered 0 would overwrite it if the reader let it
    // through.
    EXPECT_EQ(s.seriesText[GpsSpeedSeries][0], "54.200000");
    int filled = 0;
    // Counting the filled series also catches a value stored under a number the case does not
    // list. The loop starts at 1 to pass over the GPS speed.
    for (int k = 1; k < SeriesCount; ++k) filled += s.hasSeries(k);
    EXPECT_EQ(filled, static_cast<int>(c.stored.size()));
    for (const auto& [k, text] : c.stored) {
      ASSERT_TRUE(s.hasSeries(k)) << k;
      EXPECT_EQ(s.seriesText[static_cast<std::size_t>(k)][0], text);
    }
  }
}

TEST(RecordingLog, LineMarks) {
  // A marker has its kind in the fourth field and X and Y in the next two. The second fix record
  // stands between the start and finish marks, so the two kinds differ in the number of samples
  // before them.
  const std::string text = std::string(Fix) +
                           "\r\n"
                           "?;?;?;ligne depart;4355010.5;114030.25;0\r\n"
                           "?;?;?;ligne depart;4354990.5;114036.75;0\r\n" +
                           Fix +
                           "\r\n"
                           "?;?;?;ligne arrive;1;2;0\r\n"
                           "?;?;?;ligne arrive;3;4;0\r\n"
                           "?;?;?;ligne autre;5;6;0\r\n"       // neither kind: skipped
                           "ligne depart;7;8;9;10;11;12\r\n";  // "ligne" first: no marker, a sample
  const RecordingSlot s = parsed(text);
  // Two fix records and the last line, which has seven fields; its text in the latitude field does
  // not get it skipped, unlike the "nan" of RecordsOffTheEarthAreSkipped.
  EXPECT_EQ(s.sampleCount(), 3u);
  // Repeated marks of one kind are all kept, in log order; a later one does not replace an earlier
  // one.
  ASSERT_EQ(s.lineMarks.size(), 4u);
  // The last member is the number of samples read before the mark, which keeps its place in the
  // drive: 1 for both start marks, 2 for the finish marks.
  EXPECT_EQ(s.lineMarks[0], (LineMark{LineKind::Start, 4355010.5, 114030.25, "4355010.5", "114030.25", 1}));
  EXPECT_EQ(s.lineMarks[1].samplesBefore, 1u);
  EXPECT_EQ(s.lineMarks[1].y, 114036.75);
  EXPECT_EQ(s.lineMarks[2], (LineMark{LineKind::Finish, 1, 2, "1", "2", 2}));
  EXPECT_EQ(s.lineMarks[3].kind, LineKind::Finish);
}

TEST(RecordingLog, RecordsThatAreSkipped) {
  const std::string text = std::string(Fix) +
                           "\r\n"
                           "\r\n"             // empty line
                           "1;2;3;4;5;6\r\n"  // six fields: no fix record
                           "garbage\r\n" +
                           Fix;  // the last line without its line end still counts
  const RecordingSlot s = parsed(text);
  EXPECT_EQ(s.sampleCount(), 2u);
  // The columns must stay equally long. A skipped record that had already stored one of its fields
  // would shift all later values against their samples.
  EXPECT_EQ(s.xText.size(), 2u);
  EXPECT_EQ(s.seriesText[GpsSpeedSeries].size(), 2u);
}

// Records no car on the Earth gives (a damaged or edited log) are no samples.
TEST(RecordingLog, RecordsOffTheEarthAreSkipped) {
  // Each record differs from a good one in a single field, so only the check of that field can
  // reject it. The last clock has a seconds value too large for a 32-bit integer.
  const char* const bad[] = {
      "95.000000;1.500000;100.000000;10:00:01:20;4355000.1;114033.6;54.2",       // latitude
      "nan;1.500000;100.000000;10:00:01:20;4355000.1;114033.6;54.2",             // latitude
      "47.000000;181.000000;100.000000;10:00:01:20;4355000.1;114033.6;54.2",     // longitude
      "47.000000;1.500000;1e150;10:00:01:20;4355000.1;114033.6;54.2",            // altitude
      "47.000000;1.500000;100.000000;10:00:01:20;1e300;114033.6;54.2",           // X
      "47.000000;1.500000;100.000000;10:00:01:20;4355000.1;-7000001;54.2",       // Y
      "47.000000;1.500000;100.000000;10:00:01:20;4355000.1;114033.6;1e308",      // speed
      "47.000000;1.500000;100.000000;10:00:01:20;4355000.1;114033.6;-3",         // speed
      "47.000000;1.500000;100.000000;24:00:00:00;4355000.1;114033.6;54.2",       // clock
      "47.000000;1.500000;100.000000;-1:00:00:00;4355000.1;114033.6;54.2",       // clock
      "47.000000;1.500000;100.000000;10:00:99999999999:00;4355000.1;114033.6;54.2",  // clock
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    // The bad record stands between two good ones: a count of 2 shows that it alone is dropped and
    // that reading goes on after it.
    const RecordingSlot s = parsed(std::string(Fix) + "\r\n" + line + "\r\n" + Fix + "\r\n");
    EXPECT_EQ(s.sampleCount(), 2u);
  }
}

TEST(RecordingLog, LineEnds) {
  const std::string crlf = std::string(Fix) + "\r\n" + Fix + "\r\n";
  const std::string lf = std::string(Fix) + "\n" + Fix + "\n";
  const std::string cr = std::string(Fix) + "\r" + Fix + "\r";
  // Comparing whole slots also finds a line end left in the last field, such as a speed text
  // ending in a carriage return.
  EXPECT_EQ(parsed(lf), parsed(crlf));
  EXPECT_EQ(parsed(cr), parsed(crlf));
  // Without this count the comparisons above would also hold if all three texts gave empty slots.
  EXPECT_EQ(parsed(crlf).sampleCount(), 2u);
}

// A line longer than the reader's limit is used up to the cut; the pair the cut falls in
// is dropped, never stored with a value cut short.
TEST(RecordingLog, LongLineUsedUpToTheCut) {
  const std::size_t limit = kartivo::TextLineReader::MaxLineLength;
  // The head ends inside the value of parameter 7, so the zeros put behind it lengthen that one
  // value and add no pairs.
  const std::string head = std::string(Fix) + ";12;4000.00;13;52.00;7;1";
  const std::string tail = ";5;12345.67;11;2.00";
  // With 11 characters kept, ";5;12345.67" is complete, but no semicolon proves it, so the pair is
  // dropped. The 12th character is that semicolon and pair 5 counts. The 13th is the first digit
  // of code 11, which must not be stored as anything.
  for (std::size_t kept = 1; kept <= 13; ++kept) {
    SCOPED_TRACE(kept);
    // The cut keeps the first `kept` characters of the tail.
    std::string line = head + std::string(limit - kept - head.size(), '0') + tail;
    const RecordingSlot s = parsed(line + "\r\n" + Fix + "\r\n");
    ASSERT_EQ(s.sampleCount(), 2u);  // the next line reads as usual
    EXPECT_EQ(s.seriesText[EngineSpeedSeries][0], "4000.00");
    EXPECT_EQ(s.seriesText[VehicleSpeedSeries][0], "52.00");
    // The value of parameter 7 is the "1" of the head and all the zeros; its length shows that no
    // character before the cut was lost.
    EXPECT_EQ(s.seriesText[7][0].size(), limit - kept - head.size() + 1);
    EXPECT_FALSE(s.hasSeries(11));
    EXPECT_EQ(s.hasSeries(5), kept >= 12);
    if (s.hasSeries(5)) {
      EXPECT_EQ(s.seriesText[5][0], "12345.67");
    }
  }
}

// Slot 2 showing slot 1's recording is a copy that shares the sample columns: a change to
// either one (a log read again, the engaged gears computed) leaves the other as it was.
TEST(RecordingLog, CopiesShareUntilOneChanges) {
  const RecordingSlot original = parsed(std::string(Fix) + ";12;4000.00\r\n" + Fix + ";12;4100.00\r\n");
  RecordingSlot copy = original;
  // Equal addresses prove that the column is shared; equal contents would hold for a full copy
  // too.
  EXPECT_EQ(&copy.x.values(), &original.x.values());
  EXPECT_EQ(copy, original);

  // Four ways to write to a shared column: append a number, edit in place, replace the last text,
  // append a text. Each must separate the copy's column before it writes.
  copy.x.push_back(1);
  copy.seriesValue[EngineSpeedSeries].edit()[0] = 5;
  copy.seriesText[EngineSpeedSeries].replaceBack("9.00");
  copy.xText.push_back("1");
  EXPECT_EQ(original.x.values(), (std::vector<double>{4355000.123456, 4355000.123456}));
  EXPECT_EQ(original.seriesValue[EngineSpeedSeries], (std::vector<double>{4000, 4100}));
  EXPECT_EQ(original.seriesText[EngineSpeedSeries].toStrings(), (std::vector<std::string>{"4000.00", "4100.00"}));
  EXPECT_EQ(original.xText.size(), 2u);
  EXPECT_EQ(copy.x.size(), 3u);
  EXPECT_EQ(copy.seriesValue[EngineSpeedSeries][0], 5);
  EXPECT_EQ(copy.seriesText[EngineSpeedSeries][1], "9.00");

  RecordingSlot reread = original;
  // Parsing into a slot that is already filled replaces its recording: one sample is left instead
  // of three, and the engine speed is gone. The columns still shared with the original must be let
  // go, not cleared in place.
  parseRecording(Fix, reread);
  EXPECT_EQ(reread.sampleCount(), 1u);
  EXPECT_EQ(original.sampleCount(), 2u);
  EXPECT_EQ(original.seriesText[EngineSpeedSeries].size(), 2u);
  EXPECT_FALSE(reread.hasSeries(EngineSpeedSeries));
}

// A folder of its own for each test, with the process id in its name so that test processes
// running at once do not meet. SetUp removes it first, in case an earlier process with the same id
// left one behind.
class RecordingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("kartivo-viewer-list-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sub.log.txt");  // a folder: not a recording
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The file holds one fix record, so a listed name can also be read as a recording. The temporary
  // stream closes at the end of the statement, which puts the text on disk before the next step.
  void touch(const std::string& name) { std::ofstream(folder / name) << Fix << "\r\n"; }
  std::filesystem::path folder;
};

TEST_F(RecordingFolder, ListsTheLogsSortedWithoutCase) {
  // Only names that end in .log.txt with something before it count. Just the last ending is taken
  // off, so two.log.txt.log.txt is listed as two.log.txt.
  for (const char* name : {"genets.log.txt", "Beta.log.txt", "alpha.log.txt", "genets.resultat.txt", "x.log.txt.bak",
                           ".log.txt", "two.log.txt.log.txt"})
    touch(name);
  // Plain byte order would put Beta before alpha, as capitals sort first.
  EXPECT_EQ(listRecordings(folder.string() + "/"),
            (std::vector<std::string>{"alpha", "Beta", "genets", "two.log.txt"}));
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_EQ(listRecordings(folder.string() + "/none/"), std::vector<std::string>{});

  RecordingSlot slot;
  ASSERT_TRUE(readRecording(recordingLogPath(folder.string() + "/", "two.log.txt"), slot));
  EXPECT_EQ(slot.sampleCount(), 1u);
  // The slot still holds the recording read above; a failed read must empty it, so that old
  // samples do not pass for the new recording.
  EXPECT_FALSE(readRecording(recordingLogPath(folder.string() + "/", "none"), slot));
  EXPECT_EQ(slot.sampleCount(), 0u);
}

}  // namespace

namespace {

// Any content reads and times to a defined result: pieces of records, markers, numbers that
// are no positions, in random order.
TEST(RecordingLog, AnyContent) {
  using namespace std::literals;
  // The views carry their length, which the piece made of one zero byte needs: as a C string it
  // would be empty.
  const std::string_view pieces[] = {
      Fix,
      ";",
      "\r\n",
      "\n",
      "\r",
      "?;?;?;ligne depart;",
      "?;?;?;ligne arrive;",
      "4355000.5;114033.5;0",
      "nan",
      "inf",
      "-1e308",
      "1e400",
      ";12;",
      ";13;",
      "99:99:99:99",
      "23:59:59:90",
      "00:00:00:00",
      "\0"sv,
      "\xff",
      "47.000000;1.500000;100.000000;10:00:00:00;4355000.0;114033.0;0.0",
      "-90.5;181;-7000",
      "ligne",
      "depart",
  };
  // The seed is fixed and the numbers are taken with %, not with a library distribution, so a
  // failing round can be repeated everywhere.
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    RecordingSlot slot;
    parseRecording(text, slot);
    const std::size_t n = slot.sampleCount();
    ASSERT_EQ(slot.xText.size(), n);
    ASSERT_EQ(slot.seriesText[GpsSpeedSeries].size(), n);
    for (const auto& series : slot.seriesText) ASSERT_LE(series.size(), n);
    // The start line lies at Y 114033 from X 4354990 to 4355010, right by the positions among the
    // pieces, so that the lap search has something to work on.
    const LapLines lines{TrackLine{4354990, 4355010, 114033, 114033}, TrackLine(), std::nullopt, {}};
    for (bool sharedOnly : {false, true}) {
      const LapDetection d = findLaps(slot, lines, sharedOnly);
      storeLaps(slot, d);
      // A lap that was begun but not finished has a first sample and no last one, so the first
      // list may be longer by one. A longer second list would wrap the unsigned difference and
      // fail as well.
      ASSERT_EQ(slot.lapFirstSample.size() - slot.lapLastSample.size(), d.unfinishedFirst ? 1u : 0u);
      for (int lap = 0; lap < slot.lapCount(); ++lap) {
        // A lap spans at least two samples; with the check of its last sample below, both indexes
        // are inside the columns.
        ASSERT_LT(slot.lapFirstSample[static_cast<std::size_t>(lap)],
                  slot.lapLastSample[static_cast<std::size_t>(lap)]);
        ASSERT_LT(slot.lapLastSample[static_cast<std::size_t>(lap)], n);
      }
    }
  }
}

}  // namespace
