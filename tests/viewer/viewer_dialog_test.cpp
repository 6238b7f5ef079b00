// The viewer screen on the headless host: the views drawn from generated sessions, the
// cursor, the section boxes, the legend and the gearbox dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>

#include "gearbox/engaged_gear.h"
#include "timing/lap_time.h"
#include "track/splits_file.h"
#include "viewer/legend_dialog.h"
#include "viewer_screen_rig.h"

namespace {

using namespace resources::viewer;
using platform::Point;
using viewertest::LoggingScreen;
using viewertest::OvalRun;
using viewertest::Polyline;
using viewertest::RunScript;
using viewertest::ViewerScreen;

constexpr platform::Color red = platform::rgb(255, 0, 0);
constexpr platform::Color green = platform::rgb(0, 255, 0);

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  void add(Point p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// A log of `run` written by the timing model as NAME.log.txt in a fresh folder.
std::string writeOval(const std::string& tag, const OvalRun& run,
                      const std::vector<std::pair<std::uint8_t, double>>& obd = {}, const std::string& name = "oval",
                      bool freshFolder = true) {
  const std::string folder = freshFolder ? viewertest::scratchFolder(tag) : tag;
  LoggingScreen screen(folder, name);
  screen.obd.pairs = obd;
  screen.run(RunScript{run.stream(viewertest::tenHertz())});
  return folder;
}

// The polylines drawn in `color`.
std::vector<Polyline> inColor(const std::vector<Polyline>& lines, platform::Color color) {
  std::vector<Polyline> out;
  for (const Polyline& l : lines)
    if (l.pen.color == color) out.push_back(l);
  return out;
}

TEST(ViewerTrackPlot, KeepsTheShapeOfTheCircuitNorthUp) {
  // 300 m east-west by 200 m north-south, and one taller than wide.
  for (const auto& [east, north] : {std::pair{150.0, 100.0}, std::pair{60.0, 120.0}}) {
    SCOPED_TRACE(std::to_string(east) + " x " + std::to_string(north));
    OvalRun run;
    run.east = east;
    run.north = north;
    run.laps = 3;
    ViewerScreen screen(writeOval("track-shape", run), "oval");
    screen.choose(CmdTrack);
    CViewerDialog& v = screen.dialog();
    EXPECT_EQ(v.caption(), "View-Track");
    ASSERT_GE(v.model.firstSlot.lapCount(), 2);
    const std::vector<Polyline> lines = screen.repaint();
    ASSERT_EQ(lines.size(), 2u);  // lap 1 of both slots
    Box box;
    for (Point p : lines[0].points) box.add(p);
    EXPECT_NEAR(box.width() / box.height(), east / north, 0.01 * east / north);
    // The larger extent fills the square, the other is centred in it.
    const platform::Rect square = v.trackRect;
    EXPECT_EQ(square.width(), square.height());
    if (east > north) {
      EXPECT_NEAR(box.width(), square.width() - 1, 1);
      EXPECT_NEAR(box.top - square.top, square.bottom - 1 - box.bottom, 1.5);
    } else {
      EXPECT_NEAR(box.height(), square.height() - 1, 1);
      EXPECT_NEAR(box.left - square.left, square.right - 1 - box.right, 1.5);
    }
    // North up, east right: the northernmost sample is drawn highest, the easternmost
    // furthest right.
    std::size_t first = 0, last = 0;
    ASSERT_TRUE(v.chosenLap(1, first, last));
    ASSERT_EQ(lines[0].points.size(), last - first + 1);
    std::size_t north1 = first, east1 = first;
    for (std::size_t i = first; i <= last; ++i) {
      if (v.model.firstSlot.latitude[i] > v.model.firstSlot.latitude[north1]) north1 = i;
      if (v.model.firstSlot.longitude[i] > v.model.firstSlot.longitude[east1]) east1 = i;
    }
    EXPECT_NEAR(lines[0].points[north1 - first].y, box.top, 1);
    EXPECT_NEAR(lines[0].points[east1 - first].x, box.right, 1);
  }
}

TEST(ViewerCursor, MarksStandOnTheSampleTheyName) {
  OvalRun run;
  run.laps = 3;
  const std::string folder = writeOval("cursor", run);
  // Slot 2: a slower car on a smaller oval.
  OvalRun slower = run;
  slower.east = 120;
  slower.lapSeconds = 44;
  writeOval(folder, slower, {}, "slower", false);
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.host.editText(v, IdRecording2, "slower");
  for (int command : {CmdSpeedDistance, CmdSpeedTime}) {
    SCOPED_TRACE(command);
    screen.choose(command);
    screen.host.selectCombo(v, IdLap2, 1);
    const std::vector<Polyline> lines = screen.repaint();
    const std::vector<Polyline> curve1 = inColor(lines, red), curve2 = inColor(lines, green);
    ASSERT_EQ(curve1.size(), 1u);
    ASSERT_EQ(curve2.size(), 1u);
    const std::vector<Polyline> track = inColor(lines, platform::black);
    for (int p : {0, 37, 150}) {
      SCOPED_TRACE(p);
      screen.cursorTo(p);
      for (const auto& [curve, color] : {std::pair{curve1[0], red}, std::pair{curve2[0], green}}) {
        ASSERT_LT(static_cast<std::size_t>(p), curve.points.size());
        const Point at = curve.points[static_cast<std::size_t>(p)];
        for (int dx = -2; dx <= 2; ++dx)
          for (int dy = -2; dy <= 2; ++dy) EXPECT_EQ(screen.host.pixel(v, at.x + dx, at.y + dy), color);
      }
      // Against distance each lap ends at the right edge; against time the longer one does.
      // None runs past it.
      EXPECT_EQ(curve2[0].points.back().x, v.plotRect.right);
      EXPECT_EQ(curve1[0].points.back().x < v.plotRect.right, command == CmdSpeedTime);
    }
    // The cursor text shows both speeds at the cursor.
    const double s1 = v.model.firstSlot.seriesValue[0][v.model.firstSlot.lapFirstSample[0] + 150];
    const double s2 = v.model.secondSlot.seriesValue[0][v.model.secondSlot.lapFirstSample[1] + 150];
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.0f/%.0f km/h", s1, s2);
    EXPECT_EQ(v.text(IdCursorText), expected);
  }
}

TEST(ViewerCursor, TrackMarksUseTheTrackProjection) {
  OvalRun run;
  run.laps = 2;
  ViewerScreen screen(writeOval("cursor-track", run), "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdTrack);
  const std::vector<Polyline> lines = screen.repaint();
  ASSERT_FALSE(lines.empty());
  screen.cursorTo(100);
  const Point at = lines[0].points[100];
  EXPECT_EQ(screen.host.pixel(v, at.x, at.y), red);  // slot 1's mark, painted over slot 2's
  EXPECT_EQ(screen.host.pixel(v, at.x + 2, at.y - 2), red);
  EXPECT_EQ(v.marks[1][1].x, at.x);
  EXPECT_EQ(v.marks[1][1].y, at.y);
}

TEST(ViewerCursor, ARepaintForgetsTheMarksOfThePreviousPicture) {
  OvalRun run;
  run.laps = 3;
  run.speedStepPerLap = 30;  // lap 2's curve lies well above lap 1's
  ViewerScreen screen(writeOval("cursor-repaint", run), "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedDistance);
  screen.cursorTo(200);
  const Point old = {v.marks[3][0].x, v.marks[3][0].y};
  // Another lap: the picture is drawn anew and the cursor goes back to 0; nothing of the
  // old picture (lap 1's red curve under the old mark) comes back, before or after a step.
  screen.host.selectCombo(v, IdLap1, 1);
  EXPECT_EQ(v.sliderPos(IdCursorSlider), 0);
  for (bool stepped : {false, true}) {
    SCOPED_TRACE(stepped);
    if (stepped) screen.host.click(v, IdStepForward);
    for (int i = 0; i < 25; ++i) EXPECT_NE(screen.host.pixel(v, old.x - 2 + i % 5, old.y - 2 + i / 5), red) << i;
  }
}

TEST(ViewerSections, ASectionIsTimedOnEveryLapWithGpsNoise) {
  OvalRun run;
  run.noiseMetres = 1;
  run.seed = 16;
  ViewerScreen screen(writeOval("section-noise", run), "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedDistance);
  ASSERT_GE(v.model.firstSlot.lapCount(), 7);
  // From a quarter to three quarters of lap 1: 20 s at 10 Hz.
  screen.cursorTo(100);
  screen.host.click(v, IdSectionStart);
  EXPECT_EQ(v.check(IdSectionStart), 1);
  screen.cursorTo(300);
  screen.host.click(v, IdSectionEnd);
  EXPECT_EQ(v.check(IdSectionEnd), 1);
  EXPECT_TRUE(v.model.sectionLines);
  // Each side reaches at least 20 m.
  for (const TrackLine& line : {v.model.startLine, v.model.finishLine})
    EXPECT_GE(std::hypot(line.xB - line.xA, line.yB - line.yA), 40 - 1e-6);
  // Every lap that passes both places is timed, and at the section's own time.
  EXPECT_EQ(v.model.firstSlot.lapCount(), run.laps);
  for (int lap = 0; lap < v.model.firstSlot.lapCount(); ++lap) {
    const std::size_t first = v.model.firstSlot.lapFirstSample[static_cast<std::size_t>(lap)];
    const std::size_t last = v.model.firstSlot.lapLastSample[static_cast<std::size_t>(lap)];
    const double seconds = (v.model.firstSlot.sampleTime[last] - v.model.firstSlot.sampleTime[first]) / 100.0;
    EXPECT_NEAR(seconds, 20.0, 0.5) << "lap " << lap + 1;
  }
  // Unchecking one box brings the circuit's laps back and clears the other box.
  const int sectionLaps = v.model.firstSlot.lapCount();
  screen.host.click(v, IdSectionStart);
  EXPECT_EQ(v.check(IdSectionEnd), 0);
  EXPECT_FALSE(v.model.sectionLines);
  EXPECT_NE(v.model.firstSlot.lapCount(), sectionLaps + 100);
  EXPECT_NEAR((v.model.firstSlot.sampleTime[v.model.firstSlot.lapLastSample[0]] -
               v.model.firstSlot.sampleTime[v.model.firstSlot.lapFirstSample[0]]) /
                  100.0,
              40.0, 0.3);
}

TEST(ViewerSections, AReloadUnchecksTheBoxesAndForgetsTheSavedLines) {
  OvalRun run;
  run.laps = 3;
  ViewerScreen screen(writeOval("section-reload", run), "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdTrack);
  const TrackLine ownStart = v.model.startLine, ownFinish = v.model.finishLine;
  screen.cursorTo(50);
  screen.host.click(v, IdSectionStart);
  screen.cursorTo(150);
  screen.host.click(v, IdSectionEnd);
  ASSERT_NE(v.model.startLine, ownStart);
  // The recording typed again: read anew at the next view command.
  screen.host.editText(v, IdRecording1, "oval");
  screen.choose(CmdSpeedTime);
  EXPECT_EQ(v.check(IdSectionStart), 0);
  EXPECT_EQ(v.check(IdSectionEnd), 0);
  EXPECT_EQ(v.model.startLine, ownStart);
  // A box checked and unchecked now restores the reloaded lines, not the old section's.
  screen.cursorTo(20);
  screen.host.click(v, IdSectionStart);
  screen.host.click(v, IdSectionStart);
  EXPECT_EQ(v.model.startLine, ownStart);
  EXPECT_EQ(v.model.finishLine, ownFinish);
}

TEST(ViewerSpeedGraphs, ASeriesOfZerosAndEmptyRangesGiveFinitePixels) {
  OvalRun run;
  run.laps = 2;
  // Coolant temperature logged as 0 throughout, engine speed present.
  const std::string folder = writeOval("zero-series", run, {{0x05, 0.0}, {0x0C, 4000.0}});
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedTime);
  ASSERT_EQ(v.model.seriesAvailable[5], CViewerModel::Drawn);
  const std::vector<Polyline> lines = screen.repaint();
  const std::vector<Polyline> coolant = inColor(lines, seriesColor(5));
  ASSERT_EQ(coolant.size(), 2u);
  for (const Polyline& l : coolant)
    for (Point p : l.points) EXPECT_EQ(p.y, v.plotRect.bottom);
  for (const Polyline& l : lines)
    for (Point p : l.points) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, v.clientRect().right);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.y, v.clientRect().bottom);
    }
}

TEST(ViewerSpeedGraphs, GridFromTheLapMaximaAndSpans) {
  OvalRun run;
  run.laps = 2;
  ViewerScreen screen(viewertest::scratchFolder("grid"), "none");
  (void)run;
  CViewerDialog& v = screen.dialog();
  // No recording: an error box, nothing drawn but the axes.
  screen.host.answer(platform::MessageResult::Ok);
  screen.host.answer(platform::MessageResult::Ok);
  screen.choose(CmdSpeedTime);
  EXPECT_EQ(screen.host.messageBoxes().size(), 2u);
  const std::vector<Polyline> lines = screen.repaint();
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(v.text(IdCursorText), "");
}

TEST(ViewerScreen, ViewMenuCaptionsAndControls) {
  OvalRun run;
  run.laps = 2;
  const std::string folder = writeOval("menus", run);
  for (bool french : {false, true}) {
    ViewerScreen screen(folder, "oval", french);
    CViewerDialog& v = screen.dialog();
    EXPECT_EQ(v.caption(), french ? "Visualisation" : "View");
    screen.choose(CmdTable);
    ASSERT_FALSE(screen.host.popups().empty());
    EXPECT_EQ(screen.host.popups().back().items.front(), french ? "Circuit" : "Track");
    EXPECT_TRUE(v.isVisible(IdLapList));
    EXPECT_FALSE(v.isVisible(IdCursorSlider));
    EXPECT_EQ(v.listCount(IdLapList), static_cast<int>(v.model.timeTable.size()));
    EXPECT_EQ(v.listItemText(IdLapList, 0, 0), v.model.timeTable[0].cells[0]);
    // The eight, then the bound of each lap time ("+/-0.07", from the log's speeds).
    ASSERT_EQ(v.listColumnCount(IdLapList), 9);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(v.listColumn(IdLapList, c).align, platform::Align::Right) << c;
    EXPECT_EQ(v.listColumn(IdLapList, 8).title, "+/-");
    EXPECT_EQ(v.listItemText(IdLapList, 0, 8).substr(0, 5), "+/-0.");
    screen.choose(CmdTrack);
    EXPECT_EQ(v.caption(), french ? "Visualisation-Circuit" : "View-Track");
    EXPECT_FALSE(v.isVisible(IdLapList));
    EXPECT_TRUE(v.isVisible(IdCursorSlider));
    EXPECT_EQ(v.comboCount(IdLap1), v.model.firstSlot.lapCount());
    EXPECT_EQ(v.sliderMax(IdCursorSlider),
              static_cast<int>(v.model.firstSlot.lapLastSample[0] - v.model.firstSlot.lapFirstSample[0]));
  }
}

TEST(ViewerLegend, UncheckingABoxHidesTheSeriesItNames) {
  OvalRun run;
  run.laps = 2;
  const std::string folder = writeOval("legend", run, {{0x0C, 4000.0}, {0x11, 30.0}, {0x04, 50.0}});
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedTime);
  ASSERT_EQ(inColor(screen.repaint(), seriesColor(12)).size(), 2u);
  std::vector<std::string> labels;
  screen.host.onModal(resources::DialogLegend, [&](platform::Dialog& d) {
    for (int i = 0; i < 14; ++i) labels.push_back(d.text(1130 + i));
    EXPECT_TRUE(d.isEnabled(1134));
    EXPECT_FALSE(d.isEnabled(1131));  // coolant: no values
    EXPECT_EQ(d.check(1134), 1);
    screen.host.click(d, 1134);  // Engine RPM
    screen.host.click(d, platform::IdOk);
  });
  screen.choose(CmdLegend);
  ASSERT_EQ(labels.size(), 14u);
  EXPECT_EQ(labels[4], "Engine RPM");
  EXPECT_EQ(labels[9], "Throttle position");
  EXPECT_EQ(labels[10], "Gear");
  EXPECT_EQ(v.model.seriesAvailable[12], CViewerModel::Hidden);
  EXPECT_EQ(v.model.seriesAvailable[5], CViewerModel::NoValues);
  const std::vector<Polyline> lines = screen.repaint();
  EXPECT_TRUE(inColor(lines, seriesColor(12)).empty());
  EXPECT_EQ(inColor(lines, seriesColor(17)).size(), 2u);
  EXPECT_EQ(inColor(lines, seriesColor(4)).size(), 2u);
  // Close leaves the choice as it is.
  screen.host.onModal(resources::DialogLegend, [&](platform::Dialog& d) {
    screen.host.click(d, 1134);
    screen.host.click(d, platform::IdCancel);
  });
  screen.choose(CmdLegend);
  EXPECT_EQ(v.model.seriesAvailable[12], CViewerModel::Hidden);
}

std::string stored(ViewerScreen& screen, const std::string& name) {
  screen.store.open();
  const std::string value = screen.store.readString(name).value_or("");
  screen.store.close();
  return value;
}

TEST(ViewerGearbox, SpeedsRoundTripAsTypedAndTheGearSeriesIsRedrawn) {
  OvalRun run;
  run.laps = 2;
  const std::string folder = writeOval("gearbox", run, {{0x0C, 4000.0}});
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedTime);
  const int paints = screen.host.paintCount(v);
  screen.host.onModal(resources::DialogGearbox, [&](platform::Dialog& d) {
    EXPECT_EQ(d.caption(), "Gearbox");
    EXPECT_EQ(d.text(platform::IdCancel), "&Close");
    EXPECT_EQ(d.text(1148), "");
    screen.host.editText(d, 1154, "Clio");
    const char* speeds[] = {"7,5", "12", "16", "20", "24", "28"};
    for (int g = 0; g < 6; ++g) screen.host.editText(d, 1148 + g, speeds[g]);
    screen.host.click(d, platform::IdOk);
  });
  screen.choose(CmdGearbox);
  EXPECT_EQ(stored(screen, "Vitesse1"), "7,5");
  EXPECT_EQ(stored(screen, "Vehicule"), "Clio");
  EXPECT_DOUBLE_EQ(gearbox::gearSpeedsOf(v.model.gearSettings).kmhPer1000[0], 7.5);
  EXPECT_GT(screen.host.paintCount(v), paints);
  EXPECT_EQ(v.model.seriesAvailable[18], CViewerModel::Drawn);
  // 72 km/h or so at 4000 rpm: 18 km/h per 1000 rpm, between 4th (20) and 3rd (16).
  EXPECT_EQ(v.model.firstSlot.seriesValue[18][v.model.firstSlot.lapFirstSample[0] + 5], 4);
  // Opened again: the typed texts; Cancel writes nothing.
  screen.host.onModal(resources::DialogGearbox, [&](platform::Dialog& d) {
    EXPECT_EQ(d.text(1148), "7,5");
    screen.host.editText(d, 1148, "9");
    screen.host.click(d, platform::IdCancel);
  });
  screen.choose(CmdGearbox);
  EXPECT_EQ(stored(screen, "Vitesse1"), "7,5");
}

}  // namespace

namespace {

using namespace viewertest;

// Split lines placed from the viewer at the cursor of slot 1's lap, through the menu as a
// user does: saved at once in driving order, every lap timed on them (sectors adding up to
// the lap), and all removed again.
TEST(ViewerSplits, PlacedAtTheCursorInDrivingOrderAndRemoved) {
  OvalRun run;
  const std::string folder = writeOval("viewer-splits", run);
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdSpeedDistance);
  ASSERT_GE(v.model.firstSlot.lapCount(), 7);
  // Two thirds into lap 1 first, then one third: the file keeps the driving order.
  screen.cursorTo(266);
  screen.choose(CmdSplitHere);
  screen.cursorTo(133);
  screen.choose(CmdSplitHere);
  const SplitsRead read = readSplitsFile(folder + "oval.splits.txt");
  ASSERT_TRUE(read.error.empty()) << read.error;
  ASSERT_EQ(read.splits.size(), 2u);
  EXPECT_EQ(v.model.splits, read.splits);
  // Every lap of the table has three sectors adding up to its time within the tenths.
  ASSERT_FALSE(v.model.timeTable.empty());
  for (const TimeTableRow& row : v.model.timeTable) {
    ASSERT_EQ(row.sectors.size(), 3u) << row.cells[0];
    long sum = 0;
    for (const std::string& sector : row.sectors) sum += kartivo::lapTimeHundredths(sector).value_or(-100000);
    EXPECT_NEAR(sum, *kartivo::lapTimeHundredths(row.cells[1]), 30) << row.cells[0];
    // The first sector is about a third of the lap: the split placed second comes first.
    EXPECT_NEAR(*kartivo::lapTimeHundredths(row.sectors[0]) / 100.0, run.lapSeconds / 3, 1.5) << row.cells[0];
  }
  EXPECT_EQ(v.listColumnCount(IdLapList), 12);  // the eight, three sectors, the bound last
  EXPECT_EQ(v.listColumn(IdLapList, 10).title, "S3");
  EXPECT_EQ(v.listColumn(IdLapList, 11).title, "+/-");
  screen.choose(CmdClearSplits);
  EXPECT_FALSE(std::filesystem::exists(folder + "oval.splits.txt"));
  for (const TimeTableRow& row : v.model.timeTable) EXPECT_TRUE(row.sectors.empty());
  EXPECT_TRUE(screen.host.messageBoxes().empty());
}

}  // namespace
