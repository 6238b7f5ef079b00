// The trajectory log: every recorded fix and the timing lines placed, one record per line.
// Each record goes to the file with one write(2), so a crash loses nothing recorded.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/numtext.h"
#include "timing/timing_model.h"
#include "timing/timing_texts.h"

using kartivo::formatFixed;

std::string CTimingModel::logFileName() const {
  if (!settings.logPath.empty()) return settings.logPath;
  return settings.programFolder + settings.trackName + ".log.txt";
}

void CTimingModel::openLog() {
  closeLog();
  const std::string name = logFileName();
  bool append = settings.appendLog;
  if (!append) {
    const auto answer = messages_.show(timing_text::QuestionCaption.in(frenchUi),
                                       timing_text::DeleteRecordsQuestion.in(frenchUi),
                                       platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    append = answer != platform::MessageResult::Yes;
  }
  if (append) {
    logFd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  } else {
    logFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  }
  if (logFd < 0) logFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (logFd < 0) {
    messages_.show(timing_text::InformationCaption.in(frenchUi), timing_text::CannotRecord.in(frenchUi),
                   platform::MessageButtons::Ok, platform::MessageIcon::Information);
    settings.recordTracks = false;  // for this run only; the stored setting is unchanged
  }
}

void CTimingModel::closeLog() {
  if (logFd >= 0) ::close(logFd);
  logFd = -1;
}

void CTimingModel::writeRecord(const std::string& record) {
  if (!settings.recordTracks || logFd < 0) return;
  const char* p = record.data();
  std::size_t left = record.size();
  while (left > 0) {  // write errors are ignored, as on a full card
    const ssize_t n = ::write(logFd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// "%f;%f;%f;%02d:%02d:%02d:%02d;%f;%f;%f" then ";%ld;%.2lf" per OBD pair, CR LF.
std::string CTimingModel::fixRecord(const PlanarPosition& planar) const {
  const GpsFix& fix = parser_.fix;
  std::string r;
  r.reserve(160);
  r += formatFixed(fix.latitude, 6);
  r += ';';
  r += formatFixed(fix.longitude, 6);
  r += ';';
  r += formatFixed(fix.altitude, 6);
  char time[40];
  std::snprintf(time, sizeof time, ";%02d:%02d:%02d:%02d;", fix.ggaHour, fix.ggaMinute, fix.ggaSecond,
                fix.ggaHundredths);
  r += time;
  r += formatFixed(planar.X, 6);
  r += ';';
  r += formatFixed(planar.Y, 6);
  r += ';';
  r += formatFixed(fix.speedKnots * 1.852, 6);
  if (settings.obdEnabled && obdSource && obdSource->pairsAvailable()) {
    const int count = obdSource->pairCount();
    for (int i = 0; i < count; ++i) {
      r += ';';
      r += std::to_string(static_cast<long>(obdSource->pairCode(i)));
      r += ';';
      r += formatFixed(obdSource->pairValue(i), 2);
    }
  }
  r += "\r\n";
  return r;
}

// "?;?;?;ligne depart;%f;%f;0" for end A then end B ("ligne arrive" for the finish line).
std::string CTimingModel::lineRecords(const TrackLine& line, bool start) {
  const std::string head = start ? "?;?;?;ligne depart;" : "?;?;?;ligne arrive;";
  return head + formatFixed(line.xA, 6) + ';' + formatFixed(line.yA, 6) + ";0\r\n" + head + formatFixed(line.xB, 6) +
         ';' + formatFixed(line.yB, 6) + ";0\r\n";
}
