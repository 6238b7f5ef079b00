/*
 * Turns the parser's latest fix into a timed run, one timingStep call at a time. A usable fix is
 * appended to the path, the path yields the start line, and the newest path segment is then tested
 * against the line that is due, the start line before a lap and the finish line during it. The
 * crossing time is interpolated between the two fixes, and completeLap turns it into a table row
 * and trims the path. The path vectors are parallel, so they must grow and shrink together.
 * Recording needs startRun after resetRun, because resetRun leaves the run stopped.
 */
#include "timing/timing_model.h"

#include <cmath>
#include <cstdio>

#include "common/numtext.h"
#include "timing/lap_time.h"
#include "timing/timing_texts.h"

namespace {

constexpr double KnotsToKmh = 1.852;

// Hundredths since midnight: 01:02:03 and 45 hundredths gives 360000 + 12000 + 300 + 45 = 372345.
std::uint32_t timeOfDay(const GpsFix& fix) {
  return fix.ggaHour * 360000u + fix.ggaMinute * 6000u + fix.ggaSecond * 100u + fix.ggaHundredths;
}

// Later minus earlier time of day; a difference below minus half a day crossed midnight.
long dayDifference(long later, long earlier) {
  long d = later - earlier;
  // The cast to long comes before the minus sign because negating the unsigned constant would wrap
  // to a large positive bound. From 8639990 to 10 the difference is -8639980, which becomes 20.
  if (d < -static_cast<long>(CTimingModel::DayHundredths) / 2) d += CTimingModel::DayHundredths;
  return d;
}

std::string formatClock(const ClockTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", t.hour, t.minute, t.second, t.hundredths);
  return text;
}

}  // namespace

// Each part is what remains after the larger ones are taken off: 372345 leaves 12345 after 1 hour,
// 345 after 2 minutes and 45 after 3 seconds.
ClockTime splitTimeOfDay(std::uint32_t hundredths) {
  ClockTime t;
  t.hour = static_cast<std::uint16_t>(hundredths / 360000);
  t.minute = static_cast<std::uint16_t>((hundredths - t.hour * 360000u) / 6000);
  t.second = static_cast<std::uint16_t>((hundredths - t.hour * 360000u - t.minute * 6000u) / 100);
  t.hundredths = static_cast<std::uint16_t>(hundredths - t.hour * 360000u - t.minute * 6000u - t.second * 100u);
  return t;
}

// Without a screen, calls go to the built-in nullScreen_, so the rest of the class needs no null
// test. nullScreen_ must stay declared before screen_, which may bind to it.
CTimingModel::CTimingModel(CNmeaParser& parser, platform::MessageBoxService& messages, TimingScreen* screen)
    : parser_(parser), messages_(messages), screen_(screen ? *screen : nullScreen_) {
  statusText = timing_text::WaitingForSignal.in(frenchUi);
}

CTimingModel::~CTimingModel() { closeLog(); }

// Drops path, lines, laps and log, and stops the run. The settings are loaded last, for the run to
// come.
void CTimingModel::resetRun() {
  parser_.reset();
  pathX.clear();
  pathY.clear();
  pathSpeed.clear();
  pathTime.clear();
  pathPoints.clear();
  // No path size equals -1, so the first segment of the new run is not taken for one already
  // tested.
  processedCount = -1;
  startLineDefined = false;
  stopped = true;
  closeLog();

  waitingForStart = true;
  finishLineDefined = false;
  lapMaxSpeed = 0;
  lapDistance = 0;
  startLine = TrackLine();
  finishLine = TrackLine();
  nextLapNumber = 1;
  bestLapTenths = NoBestLap;
  lapTable.clear();

  screen_.enableButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Start, true);
  screen_.enableButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Finish, false);

  statusText = timing_text::WaitingForSignal.in(frenchUi);
  unsavedResults = false;
  lastLapText = "-";
  bestLapText = "-";
  lapStartIndex = -1;
  lastLapColour = 0;
  screen_.refresh();

  screen_.loadSettings(settings);
}

// The log is opened before the run is released, so the first fix recorded can already be written
// to it.
void CTimingModel::startRun() {
  if (settings.recordTracks) openLog();
  waitingForStart = true;
  stopped = false;
  screen_.clearStatus();
  screen_.showButton(TimingButton::Start, false);
}

// Derives the finish line from the path driven so far. On failure finishLine keeps its value but
// finishLineDefined is false, so a run with a separate finish tests no crossing until a later call
// succeeds.
bool CTimingModel::placeFinishLine() {
  TrackLine line;
  finishLineDefined = findFinishLine(pathPoints, line);
  if (!finishLineDefined) return false;
  finishLine = line;
  unsavedResults = true;
  screen_.showButton(TimingButton::Finish, false);
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  if (settings.recordTracks) writeRecord(lineRecords(finishLine, false));
  statusText = timing_text::ReadyForTiming.in(frenchUi);
  screen_.refresh();
  return true;
}

// Only the flag changes: path and lap start stay, so a lap resumed after a stop includes the
// stopped time.
void CTimingModel::toggleStop() { stopped = !stopped; }

void CTimingModel::timingStep() {
  const GpsFix& fix = parser_.fix;
  // 1. One step per RMC sentence.
  if (fix.rmcCount == lastRmcCount) return;
  // Noted before the signal test, so a sentence whose fix is rejected is not looked at again.
  lastRmcCount = fix.rmcCount;

  // 2. The fix as the path holds it.
  const PlanarPosition planar = geodeticToPlanar(fix.latitude, fix.longitude, fix.altitude);
  const double speedKmh = fix.speedKnots * KnotsToKmh;

  // 3, 4. Signal.
  const bool usable = fix.satellitesUsed > 4 || (!settings.checkSignal && planar.Z > 0);
  if (usable) {
    if (!startLineDefined) {
      screen_.enableButton(TimingButton::Start, true);
      statusText = timing_text::GoToStartLine.in(frenchUi);
    } else if (finishLineDefined && statusText == timing_text::WaitingForSignal.in(frenchUi)) {
      statusText = timing_text::ReadyForTiming.in(frenchUi);
    }
    screen_.refresh();
  }

  // 5.
  if (stopped || !usable) return;

  // 6. Record the fix unless it repeats the previous position.
  std::string xText = kartivo::formatFixed(planar.X, 6);
  std::string yText = kartivo::formatFixed(planar.Y, 6);
  // Compared as six-decimal text, so a smaller movement counts as standing still and adds no
  // zero-length segment for the crossing test.
  if (pathX.empty() || xText != pathX.back() || yText != pathY.back()) {
    pathPoints.push_back({kartivo::textToDouble(xText.c_str(), xText.size()),
                          kartivo::textToDouble(yText.c_str(), yText.size())});
    pathX.push_back(std::move(xText));
    pathY.push_back(std::move(yText));
    pathSpeed.push_back(kartivo::formatFixed(speedKmh, 2));
    pathTime.push_back(timeOfDay(fix));
    if (settings.recordTracks && logIsOpen()) writeRecord(fixRecord(planar));
  }

  // 7. Start line, once the vehicle is more than 20 m from the first fix.
  if (!startLineDefined) {
    TrackLine line;
    if (findStartLine(pathPoints, line)) {
      startLine = line;
      startLineDefined = true;
      unsavedResults = true;
      if (settings.separateFinish) {
        screen_.enableButton(TimingButton::Finish, true);
        screen_.showButton(TimingButton::Finish, true);
        statusText = timing_text::GoToFinishLine.in(frenchUi);
      } else {
        // finishLineDefined stays false when both lines are the same; the crossing test below
        // accepts that through separateFinish.
        finishLine = startLine;
        statusText = timing_text::ReadyForTiming.in(frenchUi);
        screen_.showButton(TimingButton::Stop, true);
        screen_.enableButton(TimingButton::Stop, true);
      }
      if (settings.recordTracks) writeRecord(lineRecords(startLine, true));
      screen_.refresh();
    }
  }

  // 8. Crossing test on the newest segment.
  const int n = static_cast<int>(pathPoints.size());
  // A repeated position leaves n unchanged, so the same segment cannot count as a second crossing.
  // With a separate finish, even the start crossing waits until that line is placed.
  if (n != processedCount && startLineDefined && (finishLineDefined || !settings.separateFinish) && n > 1) {
    processedCount = n;
    double fraction = 0, remainder = 0;
    const TrackLine& line = waitingForStart ? startLine : finishLine;
    if (crossTimingLine(line, pathPoints[n - 1], pathPoints[n - 2], fraction, lapDistance, remainder)) {
      statusText = timing_text::TimingInProgress.in(frenchUi);
      screen_.refresh();
      const long older = pathTime[n - 2];
      const long span = dayDifference(pathTime[n - 1], older);
      // Adding 0.01 keeps a product just under a whole hundredth from losing one when truncated.
      // With fixes at 8639990 and 10 and a fraction of 0.5, the span is 20 and t is 8640000, which
      // the modulo below turns into 0, midnight.
      long t = older + static_cast<long>(std::trunc(static_cast<double>(span) * fraction + 0.01));
      t %= static_cast<long>(DayHundredths);
      if (t < 0) t += DayHundredths;
      const ClockTime crossing = splitTimeOfDay(static_cast<std::uint32_t>(t));
      if (waitingForStart) {
        lapStartTime = crossing;
        // The part of the segment beyond the line already belongs to the new lap.
        lapDistance = remainder;
        waitingForStart = false;
        lapMaxSpeed = 0;
        lapStartIndex = n - 2;
      } else {
        completeLap(crossing, remainder);
      }
    }
    screen_.showRunningDisplay();
  }

  // 9. The fix that ends a lap already counts for the next one.
  if (lapMaxSpeed <= speedKmh) lapMaxSpeed = speedKmh;
}

// Closes the lap at the crossing and prepares the next one. The row's delta cell stays empty until
// recomputeLapTable fills it, so that call must follow both the update of the best lap and the
// insertion.
void CTimingModel::completeLap(const ClockTime& crossing, double remainder) {
  lapEndTime = crossing;
  LapRow row;
  row.cells[0] = std::to_string(nextLapNumber);
  ++nextLapNumber;
  unsavedResults = true;

  const ClockTime& s = lapStartTime;
  const ClockTime& e = lapEndTime;
  // From 23:59:50:00 to 00:00:10:50 this gives -8637950; the added day makes it 2050 hundredths,
  // or 205 tenths.
  long d = ((((static_cast<long>(e.hour) - s.hour) * 60 - s.minute + e.minute) * 60 - s.second + e.second) * 100 -
            s.hundredths + e.hundredths);
  if (d < -static_cast<long>(DayHundredths) / 2) d += DayHundredths;
  const long p = static_cast<long>(std::trunc(d * 0.1 + 0.5));

  row.cells[1] = kartivo::formatLapTime(p);
  lastLapText = row.cells[1];
  // A lap equal to the best is not a new best and gets colour 2.
  if (p < bestLapTenths) {
    bestLapTenths = static_cast<int>(p);
    bestLapText = row.cells[1];
    lastLapColour = 1;
  } else {
    lastLapColour = 2;
  }
  // Both speeds are whole km/h. The average is metres per tenth of a second times 36: 1000 m in
  // 400 tenths gives 2.5 * 36 = 90.
  row.cells[3] = kartivo::formatFixed(lapMaxSpeed, 0);
  // Two crossings within one tenth of a second: no average speed.
  row.cells[4] = p == 0 ? "-" : kartivo::formatFixed((lapDistance / static_cast<double>(p)) * 36.0, 0);
  row.cells[5] = kartivo::formatFixed(lapDistance, 0);
  row.cells[6] = formatClock(lapStartTime);
  row.cells[7] = formatClock(lapEndTime);
  lapTable.insert(lapTable.begin(), std::move(row));

  lapStartTime = lapEndTime;
  lapDistance = remainder;
  lapMaxSpeed = 0;
  recomputeLapTable();
  screen_.showLapFigures();

  // With separate lines the next lap waits for the start line, and no running time shows
  // meanwhile. With one line the crossing also starts the next lap, and index 0 is the fix that
  // trimPath keeps.
  if (!sameLine(startLine, finishLine)) {
    lapStartIndex = -1;
    waitingForStart = true;
  } else {
    lapStartIndex = 0;
  }
  trimPath();
}

// Keeps only the newest fix, as the older end of the next segment. processedCount matches the one
// point left, so the next recorded fix makes two and is tested.
void CTimingModel::trimPath() {
  if (pathPoints.empty()) return;
  const std::size_t last = pathPoints.size() - 1;
  pathX.erase(pathX.begin(), pathX.begin() + static_cast<long>(last));
  pathY.erase(pathY.begin(), pathY.begin() + static_cast<long>(last));
  pathSpeed.erase(pathSpeed.begin(), pathSpeed.begin() + static_cast<long>(last));
  pathTime.erase(pathTime.begin(), pathTime.begin() + static_cast<long>(last));
  pathPoints.erase(pathPoints.begin(), pathPoints.begin() + static_cast<long>(last));
  processedCount = 1;
}

// Rebuilds every delta, since a new best changes them all. Times are read back from the cell text;
// one that cannot be read gets "-".
void CTimingModel::recomputeLapTable() {
  for (LapRow& row : lapTable) {
    const auto hundredths = kartivo::lapTimeHundredths(row.cells[1]);
    row.cells[2] = hundredths ? kartivo::formatLapTime(kartivo::hundredthsToTenths(*hundredths) - bestLapTenths) : "-";
  }
  // NoBestLap lies above this limit, so "-" shows while there is no best lap.
  bestLapText = bestLapTenths >= 300001 ? "-" : kartivo::formatLapTime(bestLapTenths);
}

void CTimingModel::askSaveResults() {
  if (!unsavedResults) return;
  const auto answer = messages_.show(timing_text::QuestionCaption.in(frenchUi), timing_text::SaveQuestion.in(frenchUi),
                                     platform::MessageButtons::YesNo, platform::MessageIcon::Question);
  if (answer == platform::MessageResult::Yes) saveResults();
}

void CTimingModel::askReloadResults() {
  if (!resultsFileExists()) return;
  std::string text = timing_text::ReloadQuestion.in(frenchUi);
  const std::size_t at = text.find("%s");
  // The name is inserted as plain text, so a percent sign in it has no effect.
  if (at != std::string::npos) text.replace(at, 2, settings.trackName);
  const auto answer = messages_.show(timing_text::QuestionCaption.in(frenchUi), text, platform::MessageButtons::YesNo,
                                     platform::MessageIcon::Question);
  if (answer == platform::MessageResult::Yes) loadResults();
}

// Measured up to the last recorded fix, so the figure stands still while the position does not
// change.
std::string CTimingModel::runningLapText() const {
  if (lapStartIndex < 0 || pathTime.empty() || lapStartIndex >= static_cast<int>(pathTime.size())) return "-";
  const long elapsed = dayDifference(pathTime.back(), pathTime[static_cast<std::size_t>(lapStartIndex)]);
  const long s = elapsed / 100;
  char text[48];
  // 7350 hundredths are 73 whole seconds, shown as 1'13.
  if (s >= 59) {
    std::snprintf(text, sizeof text, "%ld'%02ld", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld''", s);
  }
  return text;
}
