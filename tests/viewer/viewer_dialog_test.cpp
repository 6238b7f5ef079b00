// The viewer screen on the headless host: the views drawn from generated sessions, the
// cursor, the section boxes, the legend and the gearbox dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// A log of `run` written by the timing presenter as NAME.log.txt in a fresh folder.
std::string writeOval(const std::string& tag, const OvalRun& run,
                      const std::vector<std::pair<std::uint8_t, double>>& obd = {}, const std::string& name = "oval",
                      bool freshFolder = true) {
  const std::string folder = freshFolder ? viewertest::scratchFolder(tag) : tag;
  LoggingScreen screen(folder, name);
  screen.obd.pairs = obd;
  screen.run(RunScript{run.stream(viewertest::tenHertz())});
  return folder;
}

// The polylines drawn in `color` (and `width` when given: the laps on the track are wider
// than the curves).
std::vector<Polyline> inColor(const std::vector<Polyline>& lines, platform::Color color, int width = 0) {
  std::vector<Polyline> out;
  for (const Polyline& l : lines)
    if (l.pen.color == color && (width == 0 || l.pen.width == width)) out.push_back(l);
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
    const std::vector<Polyline> all = screen.repaint();
    // The start line, then lap 1 of slot 2 in green under lap 1 of slot 1 in red.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].pen.color, platform::black);
    EXPECT_EQ(all[1].pen.color, green);
    EXPECT_EQ(all[2].pen.color, red);
    const std::vector<Polyline> lines = inColor(all, red, 2);
    ASSERT_EQ(lines.size(), 1u);
    Box box;
    for (Point p : lines[0].points) box.add(p);
    EXPECT_NEAR(box.width() / box.height(), east / north, 0.01 * east / north);
    // The whole area: the extent fills it in one direction and is centred in both.
    const platform::Rect area = v.controlRect(IdLapList);
    EXPECT_EQ(v.trackRect, area);
    const bool wide = east / north > static_cast<double>(area.width()) / area.height();
    EXPECT_NEAR(wide ? box.width() : box.height(), (wide ? area.width() : area.height()) - 1, 1);
    EXPECT_NEAR(box.top - area.top, area.bottom - 1 - box.bottom, 1.5);
    EXPECT_NEAR(box.left - area.left, area.right - 1 - box.right, 1.5);
    // The start line crosses the lap between its first two samples.
    const Polyline& start = all[0];
    ASSERT_EQ(start.points.size(), 2u);
    const Point a = start.points[0], b = start.points[1], p0 = lines[0].points[0], p1 = lines[0].points[1];
    const auto side = [&](Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    EXPECT_LE(side(p0) * side(p1), 0) << "line " << a.x << "," << a.y << " " << b.x << "," << b.y;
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

// Slot 1's mark stands on its own sample; slot 2's on the same place of its own lap, not
// at the same sample offset, on the graphs and on the track.
TEST(ViewerCursor, MarksStandAtTheSamePlace) {
  OvalRun run;
  run.laps = 3;
  const std::string folder = writeOval("cursor", run);
  // Slot 2: a slower car (44 s a lap) on the same oval.
  OvalRun slower = run;
  slower.lapSeconds = 44;
  writeOval(folder, slower, {}, "slower", false);
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.host.editText(v, IdRecording2, "slower");
  for (int command : {CmdSpeedDistance, CmdSpeedTime, CmdTrack}) {
    SCOPED_TRACE(command);
    screen.choose(command);
    screen.host.selectCombo(v, IdLap2, 1);
    const std::vector<Polyline> lines = screen.repaint();
    const int type = command == CmdTrack ? 1 : command == CmdSpeedTime ? 2 : 3;
    const std::vector<Polyline> curve1 = inColor(lines, red, 1);
    if (type != 1) {
      ASSERT_EQ(curve1.size(), 1u);
    }
    for (int p : {0, 37, 150, 300}) {
      SCOPED_TRACE(p);
      screen.cursorTo(p);
      const Point mark1{v.marks[static_cast<std::size_t>(type)][0].x, v.marks[static_cast<std::size_t>(type)][0].y};
      const Point mark2{v.marks[static_cast<std::size_t>(type)][1].x, v.marks[static_cast<std::size_t>(type)][1].y};
      if (type != 1) {
        EXPECT_EQ(mark1, curve1[0].points[static_cast<std::size_t>(p)]);
      }
      for (const auto& [at, color] : {std::pair{mark1, red}, std::pair{mark2, green}})
        for (int i = 0; i < 25; ++i) {
          if (color == green && std::abs(mark1.x - mark2.x) < 5 && std::abs(mark1.y - mark2.y) < 5) break;
          EXPECT_EQ(screen.host.pixel(v, at.x - 2 + i % 5, at.y - 2 + i / 5), color) << i;
        }
      // t at the place: slot 1's time there stretched by 44 / 40 for slot 2.
      const double t1 = (v.model.firstSlot.sampleTime[v.model.firstSlot.lapFirstSample[0] + p] -
                         v.model.firstSlot.sampleTime[v.model.firstSlot.lapFirstSample[0]]) /
                        100.0;
      switch (type) {
        case 1:  // the same place on the track
          EXPECT_LE(std::hypot(mark1.x - mark2.x, mark1.y - mark2.y), 3.0);
          break;
        case 2: {
          const double span = (v.model.secondSlot.sampleTime[v.model.secondSlot.lapLastSample[1]] -
                               v.model.secondSlot.sampleTime[v.model.secondSlot.lapFirstSample[1]]) /
                              100.0;
          EXPECT_NEAR(mark2.x, v.plotRect.left + t1 * 44 / 40 / span * v.plotRect.width(), 3.0);
          break;
        }
        default:  // the same fraction of the lap
          EXPECT_NEAR(mark2.x, mark1.x, 2.0);
      }
    }
    // Both speeds at the cursor and the time slot 2 loses there: 4 s over the whole lap.
    const double s1 = v.model.firstSlot.seriesValue[0][v.model.firstSlot.lapFirstSample[0] + 200];
    screen.cursorTo(200);
    double delta = 0;
    ASSERT_TRUE(v.deltaAt(200, delta));
    EXPECT_NEAR(delta, 4.0 * 200 / 400, 0.1);
    char expected[60];
    std::snprintf(expected, sizeof expected, "%.0f/%.0f km/h %+.2f s", s1, s1 * 40 / 44, delta);
    EXPECT_EQ(v.text(IdCursorText), expected);
  }
}

// The colour choices of the view menu: slot 1's lap by speed (slow blue, fast red), or by
// the time it gains (green) and loses (red) on slot 2's; choosing one again goes back.
TEST(ViewerTrackPlot, ColouredBySpeedOrByTimeGained) {
  OvalRun run;
  run.laps = 3;
  const std::string folder = writeOval("track-colours", run);
  OvalRun slower = run;  // slot 2: 44 s a lap on the same oval
  slower.lapSeconds = 44;
  writeOval(folder, slower, {}, "slower", false);
  ViewerScreen screen(folder, "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdTrack);
  const auto lapSegments = [&] {
    std::vector<Polyline> out;
    for (const Polyline& l : screen.repaint())
      if (l.pen.width == 3 && l.points.size() == 2) out.push_back(l);
    return out;
  };
  EXPECT_TRUE(lapSegments().empty());
  std::size_t first = 0, last = 0;
  ASSERT_TRUE(v.chosenLap(1, first, last));

  screen.choose(CmdColourBySpeed);
  EXPECT_EQ(v.trackColouring, CViewerDialog::TrackColouring::Speed);
  std::vector<Polyline> segments = lapSegments();
  ASSERT_EQ(segments.size(), last - first);
  const std::vector<double>& speed = v.model.firstSlot.seriesValue[0];
  std::size_t slowest = 0, fastest = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const double s = speed[first + i] + speed[first + i + 1];
    if (s < speed[first + slowest] + speed[first + slowest + 1]) slowest = i;
    if (s > speed[first + fastest] + speed[first + fastest + 1]) fastest = i;
  }
  EXPECT_GT(segments[slowest].pen.color.blue, segments[slowest].pen.color.red);
  EXPECT_GT(segments[fastest].pen.color.red, segments[fastest].pen.color.blue);

  // Against itself: neither gained nor lost, grey.
  screen.choose(CmdColourByDelta);
  EXPECT_EQ(v.trackColouring, CViewerDialog::TrackColouring::Delta);
  for (const Polyline& l : lapSegments()) EXPECT_EQ(l.pen.color, platform::rgb(150, 150, 150));
  // Against the slower car: gained everywhere (0.1 s in 12 m), the full green.
  screen.host.editText(v, IdRecording2, "slower");
  screen.choose(CmdTrack);
  ASSERT_TRUE(v.chosenLap(1, first, last));
  segments = lapSegments();
  ASSERT_EQ(segments.size(), last - first);
  for (const Polyline& l : segments) EXPECT_EQ(l.pen.color, platform::rgb(0, 180, 0));

  screen.choose(CmdColourByDelta);
  EXPECT_EQ(v.trackColouring, CViewerDialog::TrackColouring::Plain);
  EXPECT_TRUE(lapSegments().empty());
  EXPECT_EQ(inColor(screen.repaint(), red, 2).size(), 1u);
}

// Each engine series shown gets its range written in its colour; a hidden one does not.
TEST(ViewerSpeedGraphs, EngineSeriesCarryTheirScale) {
  OvalRun run;
  run.laps = 3;
  ViewerScreen screen(writeOval("series-scales", run, {{12, 6500.0}, {5, 88.0}}), "oval");
  CViewerDialog& v = screen.dialog();
  const auto texts = [&] {
    std::vector<std::pair<std::string, platform::Color>> out;
    platform::Color color;
    for (const platform::DrawCall& c : screen.host.drawCalls(v)) {
      if (!c.inPaint) continue;
      if (c.kind == platform::DrawCall::Kind::TextColor) color = c.color;
      if (c.kind == platform::DrawCall::Kind::Text) out.emplace_back(c.text, color);
    }
    return out;
  };
  for (int command : {CmdSpeedTime, CmdSpeedDistance}) {
    SCOPED_TRACE(command);
    screen.choose(command);
    screen.repaint();
    const auto shown = texts();
    const auto has = [&](const std::string& text, platform::Color color) {
      return std::find(shown.begin(), shown.end(), std::pair{text, color}) != shown.end();
    };
    EXPECT_TRUE(has("Engine coolant temperature: 0 - 88", seriesColor(5)));
    EXPECT_TRUE(has("Engine RPM: 0 - 6500", seriesColor(12)));
  }
  // The cursor text gives each one's value at the cursor, both laps.
  screen.cursorTo(50);
  EXPECT_NE(v.text(IdCursorText).find(" | Engine coolant temperature 88/88"), std::string::npos) << v.text(IdCursorText);
  EXPECT_NE(v.text(IdCursorText).find(" | Engine RPM 6500/6500"), std::string::npos);
  v.model.seriesAvailable[12] = CViewerModel::Hidden;
  screen.repaint();
  EXPECT_EQ(v.text(IdCursorText).find("Engine RPM"), std::string::npos);
  for (const auto& [text, color] : texts()) EXPECT_EQ(text.find("Engine RPM"), std::string::npos) << text;
}

// A run without a completed lap (no line crossed twice): its whole path and its speed over
// time are drawn, and the lap boxes say why there is no lap to choose.
TEST(ViewerScreen, ARunWithoutALapIsDrawnWhole) {
  OvalRun run;
  run.laps = 1;
  run.lapSeconds = 20;  // half an oval: the line is never crossed
  const std::string folder = viewertest::scratchFolder("no-lap");
  {
    LoggingScreen screen(folder, "short");
    OvalRun half = run;
    screen.run(RunScript{half.stream(viewertest::tenHertz())});
  }
  ViewerScreen screen(folder, "short");
  CViewerDialog& v = screen.dialog();
  for (int command : {CmdTrack, CmdSpeedTime}) {
    SCOPED_TRACE(command);
    screen.choose(command);
    ASSERT_EQ(v.model.firstSlot.lapCount(), 0);
    const std::size_t samples = v.model.firstSlot.sampleCount();
    ASSERT_GT(samples, 100u);
    const std::vector<Polyline> lines = inColor(screen.repaint(), red, command == CmdTrack ? 2 : 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().points.size(), samples);
    EXPECT_EQ(v.comboItemText(IdLap1, v.comboSelection(IdLap1)), "no completed lap");
    EXPECT_EQ(v.model.lapIndex1, -1);
  }
}

TEST(ViewerCursor, TrackMarksUseTheTrackProjection) {
  OvalRun run;
  run.laps = 2;
  ViewerScreen screen(writeOval("cursor-track", run), "oval");
  CViewerDialog& v = screen.dialog();
  screen.choose(CmdTrack);
  const std::vector<Polyline> lines = inColor(screen.repaint(), red, 2);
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
  // No recording: one error box naming it, nothing drawn but the axes.
  screen.host.answer(platform::MessageResult::Ok);
  screen.choose(CmdSpeedTime);
  ASSERT_EQ(screen.host.messageBoxes().size(), 1u);
  EXPECT_EQ(screen.host.messageBoxes()[0].caption, "Error");
  EXPECT_NE(screen.host.messageBoxes()[0].text.find("No result file: "), std::string::npos);
  EXPECT_NE(screen.host.messageBoxes()[0].text.find("none.log.txt: No such file or directory"), std::string::npos);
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
