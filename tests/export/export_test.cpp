// Exports of a recording written by the timing presenter: each format's layout and numbers,
// the Lap column and the clock across midnight, the C locale, and kartivo-export with xmllint.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "../viewer/viewer_rig.h"
#include "common/numtext.h"
#include "export/session_export.h"
#include "export/vbo_file.h"
#include "support/tool_run.h"
#include "viewer/recording_log.h"

namespace ex = kartivo::exporting;

namespace {

constexpr std::int64_t Christmas2026 = 20812;  // 2026-12-25

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == separator) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Every text between `open` and `close`, in order.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    at += open.size();
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

int run(const std::string& command) { return testsupport::runShell(command).status; }

// A four-lap session logged by the timing screen with engine speed and throttle, in a folder,
// with a split line half way round.
class Export : public ::testing::Test {
 protected:
  void SetUp() override { record({}); }

  void record(nmeatest::StreamOptions options) {
    options.rateHz = 10;
    viewertest::LoggingScreen screen(folder, "run");
    screen.obd.pairs = {{0x0C, 4321.5}, {0x11, 37.25}};
    timed = screen.run({nmeatest::fourLapRun().stream(options)});
    viewer = std::make_unique<viewertest::Viewer>(folder, "run");
    session = ex::sessionFromViewer(viewer->model, "run", Christmas2026);
  }

  std::string folder = viewertest::scratchFolder("export");
  std::vector<LapRow> timed;  // newest first
  std::unique_ptr<viewertest::Viewer> viewer;
  ex::ExportSession session;
};

TEST_F(Export, CsvHeaderAndLapSteps) {
  ASSERT_GE(timed.size(), 3u);
  const auto rows = lines(ex::exportCsv(session));
  ASSERT_EQ(rows.size(), session.slot.sampleCount() + 1);
  EXPECT_EQ(rows[0],
            "\"Time\",\"UTC Time\",\"Lap\",\"Latitude\",\"Longitude\",\"Altitude (m)\",\"Speed (Km/h)\",\"Heading\","
            "\"RPM\",\"Throttle\",\"Gear\"");
  // Lap steps by one exactly where each timed lap begins, never elsewhere.
  std::vector<std::size_t> steps;
  long previous = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto f = fields(rows[i], ',');
    ASSERT_EQ(f.size(), 11u) << rows[i];
    const long lap = std::stol(f[2]);
    EXPECT_TRUE(lap == previous || lap == previous + 1) << rows[i];
    if (lap != previous) steps.push_back(i - 1);
    previous = lap;
    EXPECT_EQ(f[8], "4321.50");
    EXPECT_EQ(f[9], "37.25");
    EXPECT_EQ(f[10], "0");  // the engaged gear the viewer derives: none without gear speeds
  }
  ASSERT_GE(steps.size(), timed.size());
  for (std::size_t n = 0; n < session.detection.laps.size(); ++n)
    EXPECT_EQ(steps[n], session.detection.laps[n].firstSample + 1u) << "lap " << n + 1;
  // Time from the first sample, UTC as Unix seconds of the session's day.
  const auto first = fields(rows[1], ',');
  EXPECT_EQ(first[0], "0.00");
  EXPECT_EQ(kartivo::textToDouble(first[1].c_str()),
            static_cast<double>(Christmas2026 * 86400) + session.slot.sampleTime[0] / 100.0);
}

TEST_F(Export, GpxPointsTimesAndSpeeds) {
  const std::string gpx = ex::exportGpx(session);
  const auto points = between(gpx, "<trkpt ", "</trkpt>");
  ASSERT_EQ(points.size(), session.slot.sampleCount());
  const auto speeds = between(gpx, "<gpxtpx:speed>", "</gpxtpx:speed>");
  ASSERT_EQ(speeds.size(), points.size());
  for (std::size_t i = 0; i < speeds.size(); ++i)
    EXPECT_NEAR(kartivo::textToDouble(speeds[i].c_str()), session.slot.seriesValue[GpsSpeedSeries][i] / 3.6, 0.01);
  const auto times = between(gpx, "<time>", "</time>");
  ASSERT_EQ(times.size(), points.size() + 1);  // the metadata's, then one per point
  EXPECT_EQ(times[1].substr(0, 11), "2026-12-25T");
  EXPECT_EQ(times[1].size(), 24u);  // milliseconds and Z
  EXPECT_EQ(between(gpx, "<trkseg>", "</trkseg>").size(), std::max<std::size_t>(1, session.detection.runs.size()));
}

TEST_F(Export, VboColumnsInMinutesWestPositive) {
  const auto text = ex::exportVbo(session);
  const auto rows = lines(text);
  ASSERT_GE(rows.size(), 20u);
  EXPECT_EQ(rows[0].rfind("File created on 25/12/2026 at ", 0), 0u) << rows[0];
  EXPECT_NE(text.find("\r\n[header]\r\nsatellites\r\ntime\r\nlatitude\r\nlongitude\r\nvelocity kmh\r\nheading\r\n"
                      "height\r\nRPM\r\nThrottle\r\nGear\r\n\r\n[channel units]\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Log Rate (Hz) : 10.00\r\n"), std::string::npos);
  EXPECT_NE(text.find("[laptiming]\r\nStart "), std::string::npos);
  const auto names = std::find(rows.begin(), rows.end(), "[column names]");
  ASSERT_NE(names, rows.end());
  EXPECT_EQ(*(names + 1), "sats time lat long velocity heading height RPM Throttle Gear");
  const auto data = std::find(rows.begin(), rows.end(), "[data]");
  ASSERT_NE(data, rows.end());
  ASSERT_EQ(static_cast<std::size_t>(rows.end() - data - 1), session.slot.sampleCount());
  const auto f = fields(*(data + 1), ' ');
  ASSERT_EQ(f.size(), 10u);
  const std::uint32_t t = session.slot.sampleTime[0];
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02u%02u%02u.%02u", t / 360000, t / 6000 % 60, t / 100 % 60, t % 100);
  EXPECT_EQ(f[1], clock);
  EXPECT_NEAR(kartivo::textToDouble(f[2].c_str()), session.slot.latitude[0] * 60, 1e-5);
  EXPECT_NEAR(kartivo::textToDouble(f[3].c_str()), -session.slot.longitude[0] * 60, 1e-5);  // 1.5 E: negative
  EXPECT_EQ(f[3][0], '-');
  EXPECT_EQ(f[7], "4321.50");
}

TEST_F(Export, KmlTrackPerLapAndLines) {
  const std::string kml = ex::exportKml(session);
  EXPECT_EQ(between(kml, "<gx:Track>", "</gx:Track>").size(), static_cast<std::size_t>(session.slot.lapCount()));
  const auto tracks = between(kml, "<gx:Track>", "</gx:Track>");
  ASSERT_FALSE(tracks.empty());
  EXPECT_EQ(between(tracks[0], "<when>", "</when>").size(), between(tracks[0], "<gx:coord>", "</gx:coord>").size());
  EXPECT_NE(kml.find("<name>Start / Finish</name>"), std::string::npos);
  EXPECT_EQ(between(kml, "<LineString>", "</LineString>").size(), 2u);  // the session and the start line
}

TEST_F(Export, LapsRowsAreTheTimedLaps) {
  const auto rows = lines(ex::exportLaps(session));
  ASSERT_EQ(rows.size(), timed.size() + 2);
  EXPECT_EQ(rows[0], "lap;time s;max km/h;average km/h;distance m;start;finish;valid");
  for (std::size_t n = 0; n < timed.size(); ++n) {
    const LapRow& row = timed[timed.size() - 1 - n];
    const auto f = fields(rows[n + 1], ';');
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], std::to_string(n + 1));
    EXPECT_EQ(f[1], kartivo::formatFixed(row.lap.hundredths / 100.0, 2));
    EXPECT_EQ(f[5], row.cells[6]);
    EXPECT_EQ(f[6], row.cells[7]);
    EXPECT_EQ(f[7], row.lap.suspect ? "0" : "1");
  }
  EXPECT_EQ(rows.back(), "ideal;");  // no splits
  session.lap = 2;
  EXPECT_EQ(lines(ex::exportLaps(session)).size(), 3u);
}

// A lap chosen: only its samples, from the one before its start crossing.
TEST_F(Export, OneLap) {
  session.lap = 2;
  const auto rows = lines(ex::exportCsv(session));
  const std::size_t first = session.slot.lapFirstSample[1], last = session.slot.lapLastSample[1];
  ASSERT_EQ(rows.size(), last - first + 2);
  EXPECT_EQ(fields(rows[1], ',')[0], "0.00");
  EXPECT_EQ(fields(rows[1], ',')[2], "1");
  EXPECT_EQ(fields(rows[2], ',')[2], "2");
}

// Numbers are written with a point whatever the C library's locale.
TEST_F(Export, NoDecimalCommaUnderFrench) {
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "no fr_FR locale";
  const std::string csv = ex::exportCsv(session), gpx = ex::exportGpx(session), vbo = ex::exportVbo(session),
                    laps = ex::exportLaps(session), kml = ex::exportKml(session);
  std::setlocale(LC_ALL, "C");
  for (const std::string& line : lines(csv)) EXPECT_EQ(fields(line, ',').size(), 11u) << line;
  for (const std::string* text : {&gpx, &vbo, &laps, &kml}) {
    for (const std::string& line : lines(*text)) {
      for (std::size_t at = line.find(','); at != std::string::npos; at = line.find(',', at + 1)) {
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1]));
        const bool digitAfter = at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1]));
        // KML coordinates separate numbers with commas: never a decimal comma in the middle of one.
        if (text == &kml) continue;
        EXPECT_FALSE(digitBefore && digitAfter) << line;
      }
    }
  }
  EXPECT_EQ(csv, ex::exportCsv(session));
}

// Slot-level rules on a small fixture: the day steps at midnight, the date from the file.
TEST(ExportClock, MidnightAndDates) {
  RecordingSlot slot;
  slot.sampleTime = {DayHundredths - 150, DayHundredths - 50, 50};
  slot.latitude = {47, 47.0001, 47.0002};
  slot.longitude = {-1.5, -1.5, -1.5};
  const auto seconds = ex::sampleUnixSeconds(slot, Christmas2026);
  EXPECT_DOUBLE_EQ(seconds[2] - seconds[1], 1.0);
  EXPECT_DOUBLE_EQ(seconds[2], static_cast<double>((Christmas2026 + 1) * 86400) + 0.5);
  // Written a few seconds after its last fix, the next day: the first fix was the day before.
  EXPECT_EQ(ex::firstDayFromModified(slot, (Christmas2026 + 1) * 86400 + 5), Christmas2026);
  // Written hours later (copied): still the day whose clock comes nearest before.
  EXPECT_EQ(ex::firstDayFromModified(slot, (Christmas2026 + 1) * 86400 + 7200), Christmas2026);
  const auto headings = ex::sampleHeadings(slot);
  EXPECT_NEAR(headings[0], 0.0, 1e-6);  // due north
  EXPECT_EQ(ex::parseIsoDate("2026-12-25"), Christmas2026);
  EXPECT_EQ(ex::parseIsoDate("1970-01-01"), 0);
  for (const char* bad : {"2026-02-30", "2026-12-5", "20261225", "2026-1a-25", ""})
    EXPECT_FALSE(ex::parseIsoDate(bad)) << bad;
}

// A session west of Greenwich: VBO longitudes positive.
TEST_F(Export, VboWestIsPositive) {
  nmeatest::StreamOptions west;
  west.longitude = -1.5;
  folder = viewertest::scratchFolder("export-west");
  record(west);
  const auto rows = lines(ex::exportVbo(session));
  const auto data = std::find(rows.begin(), rows.end(), "[data]");
  ASSERT_NE(data, rows.end());
  ASSERT_NE(data + 1, rows.end());
  EXPECT_EQ(fields(*(data + 1), ' ')[3][0], '+');
  EXPECT_NEAR(kartivo::textToDouble(fields(*(data + 1), ' ')[3].c_str()), 90.0, 1.0);
}

// The program: options, files written, and the XML formats checked by xmllint where it is.
TEST_F(Export, Program) {
  const std::string tool = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-export/kartivo-export";
  const std::string base = tool + " --folder " + folder + " --date 2026-12-25 ";
  for (const char* format : {"vbo", "csv", "gpx", "kml", "laps"}) {
    SCOPED_TRACE(format);
    const std::string out = folder + "out." + format;
    ASSERT_EQ(run(base + "--format " + format + " --out " + out + " run"), 0);
    EXPECT_EQ(viewertest::readFile(out), ex::exportSession(session, *ex::parseFormat(format)));
  }
  ASSERT_EQ(run(base + "--format=csv --lap 2 run >" + folder + "lap2.csv"), 0);
  session.lap = 2;
  EXPECT_EQ(viewertest::readFile(folder + "lap2.csv"), ex::exportCsv(session));
  EXPECT_EQ(run(base + "--format csv --lap 99 run 2>/dev/null"), 1);
  EXPECT_EQ(run(base + "--format csv absent 2>/dev/null"), 1);
  EXPECT_EQ(run(base + "--format csv --out /nonexistent/x.csv run 2>/dev/null"), 1);
  EXPECT_EQ(run(base + "--format svg run 2>/dev/null"), 2);
  EXPECT_EQ(run(base + "run 2>/dev/null"), 2);
  EXPECT_EQ(run(tool + " --date 2026-13-01 --format csv run 2>/dev/null"), 2);
  EXPECT_EQ(run(tool + " --help >/dev/null"), 0);

  if (run("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  // Valid against the GPX 1.1 schema (extensions of other namespaces are checked laxly, as it says).
  const std::string schema = std::string(KARTIVO_SOURCE_DIR) + "/tests/export/gpx-1.1.xsd";
  EXPECT_EQ(run("xmllint --noout --schema " + schema + " " + folder + "out.gpx 2>" + folder + "schema.log"), 0)
      << viewertest::readFile(folder + "schema.log");
  // The schema refuses what breaks it: a point without its longitude.
  std::string broken = viewertest::readFile(folder + "out.gpx");
  const auto lon = broken.find(" lon=\"");
  ASSERT_NE(lon, std::string::npos);
  broken.replace(lon, 5, " lng=");
  viewertest::writeFile(folder + "broken.gpx", broken);
  EXPECT_NE(run("xmllint --noout --schema " + schema + " " + folder + "broken.gpx 2>/dev/null"), 0);
  EXPECT_EQ(run("xmllint --noout " + folder + "out.kml"), 0);
  // The GPX 1.1 structure: gpx/trk/trkseg/trkpt, each point with ele, time and extensions in order.
  const std::string count = "xmllint --xpath \"count(/*[local-name()='gpx']/*[local-name()='trk']/"
                            "*[local-name()='trkseg']/*[local-name()='trkpt'][*[1][local-name()='ele']]"
                            "[*[2][local-name()='time']][*[3][local-name()='extensions']])\" " +
                            folder + "out.gpx >" + folder + "count";
  ASSERT_EQ(run(count), 0);
  EXPECT_EQ(viewertest::readFile(folder + "count"), std::to_string(session.slot.sampleCount()) + "\n");
}

}  // namespace

namespace {

// Another logger's VBO of the session: 'degrees' lat/long in degrees east positive (else
// minutes, west positive), 'latitudeFirst' [laptiming] pairs, speeds in knots, and columns
// this system does not use.
std::string foreignVbo(const ex::ExportSession& s, bool degrees, bool latitudeFirst, bool knots) {
  std::string out = "File created on 25/12/2026 @ 10:00\r\n\r\n[header]\r\nsatellites\r\ntime\r\nlatitude\r\n"
                    "longitude\r\nvelocity " + std::string(knots ? "knots" : "kmh") +
                    "\r\nheading\r\nheight\r\nvertical velocity kmh\r\n\r\n[laptiming]\r\n";
  const GeodeticLine& g = *s.startGate;
  const auto lat = [&](double v) { return kartivo::formatFixed(degrees ? v : v * 60, 7); };
  const auto lon = [&](double v) { return kartivo::formatFixed(degrees ? v : -v * 60, 7); };
  out += "Start " + (latitudeFirst ? lat(g.latitudeA) + " " + lon(g.longitudeA) + " " + lat(g.latitudeB) + " " + lon(g.longitudeB)
                                   : lon(g.longitudeA) + " " + lat(g.latitudeA) + " " + lon(g.longitudeB) + " " + lat(g.latitudeB));
  out += " \xC2\xAC Start/Finish\r\n\r\n[column names]\r\nsats time lat long velocity heading height vert-vel\r\n\r\n[data]\r\n";
  const auto headings = ex::sampleHeadings(s.slot);
  for (std::size_t i = 0; i < s.slot.sampleCount(); ++i) {
    const std::uint32_t t = s.slot.sampleTime[i];
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02u%02u%02u.%02u", t / 360000, t / 6000 % 60, t / 100 % 60, t % 100);
    const double kmh = s.slot.seriesValue[GpsSpeedSeries][i];
    out += "137 " + std::string(clock) + " " + lat(s.slot.latitude[i]) + " " + lon(s.slot.longitude[i]) + " " +
           kartivo::formatFixed(knots ? kmh / 1.852 : kmh, 4) + " " + kartivo::formatFixed(headings[i], 2) + " " +
           kartivo::formatFixed(s.slot.altitude[i], 2) + " +000.000\r\n";
  }
  return out;
}

std::string toolOutput(const std::string& tool, const std::string& arguments, const std::string& folder) {
  const std::string command = std::string(KARTIVO_BINARY_DIR) + "/tools/" + tool + "/" + tool + " " + arguments +
                              " >" + folder + "tool.out 2>" + folder + "tool.err";
  EXPECT_EQ(run(command), 0) << viewertest::readFile(folder + "tool.err");
  return viewertest::readFile(folder + "tool.out");
}

// Each output row's start and finish clocks (cells 6 and 7): the laps to the hundredth.
std::vector<std::string> lapClocks(const std::string& out) {
  std::vector<std::string> clocks;
  for (const std::string& line : lines(out)) {
    const auto f = fields(line, ';');
    if (f.size() >= 8) clocks.push_back(f[6] + " " + f[7]);
  }
  return clocks;
}

// Our own export, then other loggers' layouts of the same session, read by kartivo-laps and
// kartivo-view on their [laptiming] lines: the laps the timing screen timed, to 0.01 s.
TEST_F(Export, VboReadBackGivesTheTimedLaps) {
  ASSERT_TRUE(session.startGate);
  std::vector<std::string> expected;
  for (const LapRow& row : timed) expected.push_back(row.cells[6] + " " + row.cells[7]);
  struct Case {
    const char* name;
    std::function<std::string()> make;
  };
  const Case cases[] = {
      {"own", [&] { return ex::exportVbo(session); }},
      {"minutes", [&] { return foreignVbo(session, false, false, false); }},
      {"latitude-first", [&] { return foreignVbo(session, false, true, false); }},
      {"degrees-knots", [&] { return foreignVbo(session, true, false, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string other = viewertest::scratchFolder(std::string("vbo-") + c.name);
    viewertest::writeFile(other + "other.vbo", c.make());
    // Start placed the line through the first fix, so the recording did not time the lap
    // from there; on the VBO's line that fix is the first crossing, and that lap is timed too.
    std::vector<std::string> withFirst = expected;
    withFirst.push_back(formatClockTime(splitTimeOfDay(session.slot.sampleTime[0])) + " " +
                        timed.back().cells[6]);
    EXPECT_EQ(lapClocks(toolOutput("kartivo-laps", other + "other.vbo", other)), withFirst);
    EXPECT_EQ(lapClocks(toolOutput("kartivo-view", "--folder " + other + " other", other)), withFirst);
  }
}

TEST(VboFile, LayoutsAndErrors) {
  std::string error;
  // Minutes west positive; a brake flag and DGPS added to the satellites; unknown columns.
  const std::string minutes =
      "File created on 07/12/2014 at 09:02:23\r\n\r\n[header]\r\nsatellites\r\ntime\r\n\r\n[column names]\r\n"
      "sats time lat long velocity heading height event1\r\n\r\n[data]\r\n"
      "201 090223.40 +02820.000000 +00060.000000 100.5 090.00 +00120.00 00000\r\n"
      "201 090223.45 +02820.000600 +00060.000000 100.5 090.00 +00120.00 00000\r\n";
  ASSERT_TRUE(ex::looksLikeVbo(minutes));
  const auto file = ex::parseVbo(minutes, error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->samples.size(), 2u);
  EXPECT_EQ(file->samples[0].hundredths, (9 * 3600 + 2 * 60 + 23) * 100u + 40u);
  EXPECT_DOUBLE_EQ(file->samples[0].latitude, 47.0);
  EXPECT_DOUBLE_EQ(file->samples[0].longitude, -1.0);  // 60 minutes west
  EXPECT_EQ(file->samples[0].satellites, 9);
  EXPECT_EQ(file->day, ex::parseIsoDate("2014-12-07"));
  EXPECT_FALSE(file->start);
  // The log it gives reads back as the fixes.
  RecordingSlot slot;
  parseRecording(ex::vboAsTrajectoryLog(*file), slot);
  ASSERT_EQ(slot.sampleCount(), 2u);
  EXPECT_NEAR(slot.longitude[0], -1.0, 1e-6);
  EXPECT_EQ(slot.seriesText[GpsSpeedSeries][0], "100.500000");

  EXPECT_FALSE(ex::looksLikeVbo("$GPGGA,140500.0,4650.529364,N,00033.205276,E,1,08,0.9,118.0,M,48.0,M,,*55\r\n"));
  EXPECT_FALSE(ex::parseVbo("File created on 01/01/2020\r\n[data]\r\n1 2 3\r\n", error));
  EXPECT_NE(error.find("column names"), std::string::npos);
  EXPECT_FALSE(ex::parseVbo("[column names]\r\nsats time lat long\r\n[data]\r\n008 999999.00 +1 +2\r\n", error));
  EXPECT_NE(error.find("no sample"), std::string::npos);
}

}  // namespace
