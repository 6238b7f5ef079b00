// The results file: line 1 the two timing lines, then one line per lap, newest first.
#include <fcntl.h>
#include <unistd.h>

#include "common/numtext.h"
#include "timing/file_replace.h"
#include "timing/lap_time.h"
#include "timing/text_records.h"
#include "timing/timing_model.h"
#include "timing/timing_texts.h"

namespace {
// A lap line must fit the 499-byte buffer readers convert it into (terminating zero included).
constexpr std::size_t LapLineCapacity = 499;

// The cells a lap line stores, in file order (the Delta cell is not stored).
constexpr int StoredCells[7] = {0, 1, 3, 4, 5, 6, 7};
}  // namespace

std::string CTimingModel::resultsFileName() const {
  if (!settings.resultsPath.empty()) return settings.resultsPath;
  return settings.programFolder + settings.trackName + ".resultat.txt";
}

bool CTimingModel::resultsFileExists() const {
  if (settings.resultsPath.empty() && settings.trackName.empty()) return false;
  const int fd = ::open(resultsFileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string CTimingModel::lapLine(const LapRow& row) const {
  std::string line;
  for (int i = 0; i < 7; ++i) {
    if (i > 0) line += ';';
    line += row.cells[static_cast<std::size_t>(StoredCells[i])];
  }
  line += "\r\n";
  return line;
}

bool CTimingModel::saveResults() {
  const bool wasUnsaved = unsavedResults;
  unsavedResults = false;
  if (lapTable.empty() && resultsFileExists()) {
    const auto answer = messages_.show(timing_text::QuestionCaption.in(frenchUi),
                                       timing_text::EraseResultsQuestion.in(frenchUi),
                                       platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    if (answer != platform::MessageResult::Yes) return true;
  }

  using kartivo::formatFixed;
  std::string content;
  const double lines[8] = {startLine.xA,  startLine.yA,  startLine.xB,  startLine.yB,
                           finishLine.xA, finishLine.yA, finishLine.xB, finishLine.yB};
  for (int i = 0; i < 8; ++i) {
    if (i > 0) content += ';';
    content += formatFixed(lines[i], 6);
  }
  content += "\r\n";
  for (const LapRow& row : lapTable) {
    const std::string line = lapLine(row);
    if (line.size() >= LapLineCapacity) {
      messages_.beep(platform::MessageIcon::Warning);
      continue;
    }
    content += line;
  }
  if (!kartivo::replaceFile(resultsFileName(), content)) {
    unsavedResults = wasUnsaved;
    return false;
  }
  return true;
}

bool CTimingModel::loadResults() {
  kartivo::TextLineReader reader;
  if (!reader.open(resultsFileName())) {
    messages_.show(timing_text::ErrorCaption.in(frenchUi), timing_text::NoResultFile.in(frenchUi),
                   platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  }
  resetRun();

  std::string line;
  bool ended = reader.readLine(line);
  bool readLaps = false;
  if (ended || !line.empty()) {
    const kartivo::TextFields f(line);
    startLine.xA = f.number(0);
    startLine.yA = f.number(1);
    startLine.xB = f.number(2);
    startLine.yB = f.number(3);
    finishLine.xA = f.number(4);
    finishLine.yA = f.number(5);
    finishLine.xB = f.number(6);
    finishLine.yB = f.number(7);
    ended = reader.readLine(line);
    readLaps = true;
  }

  nextLapNumber = 1;
  long bestHundredths = NoBestLap;
  lapTable.clear();
  // Lap lines up to the end of the file or the first empty line.
  while (readLaps && !line.empty()) {
    const kartivo::TextFields f(line);
    LapRow row;
    for (int i = 0; i < 7; ++i) row.cells[static_cast<std::size_t>(StoredCells[i])] = std::string(f[static_cast<std::size_t>(i)]);
    const auto hundredths = kartivo::lapTimeHundredths(row.cells[1]);
    if (hundredths && *hundredths < bestHundredths) bestHundredths = *hundredths;
    lapTable.push_back(std::move(row));
    ++nextLapNumber;
    if (!ended) break;
    ended = reader.readLine(line);
  }
  bestLapTenths = static_cast<int>(kartivo::hundredthsToTenths(bestHundredths));

  recomputeLapTable();
  screen_.refresh();
  reader.close();

  screen_.showButton(TimingButton::Start, false);
  screen_.showButton(TimingButton::Finish, false);
  startLineDefined = true;
  finishLineDefined = true;
  if (settings.recordTracks) openLog();
  stopped = false;
  screen_.showLapFigures();
  screen_.showButton(TimingButton::Stop, true);
  screen_.enableButton(TimingButton::Stop, true);
  return true;
}
