/*
 * Turns fixes and timing-line ends into the text lines of a trajectory log, reads them back, and
 * appends records to the file. Reading has two layers: readLogLine sorts one line into a record
 * kind under a set of rules and keeps views into its text, and parseLogRecord copies the result
 * into a typed record that owns its data. LogPairReader walks the OBD fields that readLogLine
 * leaves unsplit. The writer is separate: it holds one descriptor between open and close, and its
 * write call tries to leave no partial record behind.
 */
#include "timing/trajectory_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/numtext.h"
#include "common/text_records.h"
#include "common/write_all.h"
#include "gps/clock_time.h"
#include "gps/timing_sample.h"

using kartivo::formatFixed;

namespace {

// The writer puts these texts in field 4 and the default rules compare them whole, so changing one
// makes existing logs unreadable as line records.
constexpr const char* StartMarker = "ligne depart";
constexpr const char* FinishMarker = "ligne arrive";
constexpr std::size_t FixFields = 7;

// A line record's ends as fields 5 and 6.
void readLineEnd(std::string_view line, LogLine& out) {
  // A line with fewer than six fields leaves the missing texts as empty views; nothing here
  // rejects it.
  kartivo::TextFieldCursor f(line);
  std::string_view field;
  for (int i = 0; i < 6 && f.next(field); ++i) {
    if (i == 4) out.xText = field;
    if (i == 5) out.yText = field;
  }
  out.x = kartivo::textToDouble(out.xText);
  out.y = kartivo::textToDouble(out.yText);
}

// Gives two answers. The result is true only when the kind is known, while isLine also reports a
// line that carries the marker but names neither kind. With markerInLine, "?;?;?;ligne;1;2;0" sets
// isLine and returns false, so readLogLine skips it instead of trying it as a fix.
bool lineRecordKind(std::string_view line, const LogReadRules& rules, bool& isLine, LineKind& kind) {
  if (rules.markerInLine) {
    const std::size_t marker = line.find("ligne");
    // Only the first occurrence counts: a line that begins with "ligne" has marker 0, is no line
    // record and goes on to be tried as a fix.
    isLine = marker != std::string_view::npos && marker > 0;
    if (!isLine) return false;
    if (line.find("depart") != std::string_view::npos) {
      kind = LineKind::Start;
    } else if (line.find("arrive") != std::string_view::npos) {
      kind = LineKind::Finish;
    } else {
      return false;  // neither kind: skipped
    }
    return true;
  }
  kartivo::TextFieldCursor f(line);
  std::string_view field;
  // Leaves the fourth field in `field`. A shorter line ends with an empty one, which matches
  // neither marker.
  for (int i = 0; i < 4; ++i)
    if (!f.next(field)) field = {};
  isLine = field == StartMarker || field == FinishMarker;
  // Any field other than the start marker gives Finish here, so kind means something only when the
  // function returns true.
  kind = field == StartMarker ? LineKind::Start : LineKind::Finish;
  return isLine;
}

}  // namespace

// The kind stays None until every check has passed, so an early return may leave numbers filled in
// that are not to be used. The texts in the result are views and must not outlive `line`.
LogLine readLogLine(std::string_view line, bool cut, const LogReadRules& rules) {
  LogLine out;
  out.cut = cut;
  bool isLine = false;
  if (lineRecordKind(line, rules, isLine, out.lineKind)) {
    out.kind = LogLine::Kind::Line;
    readLineEnd(line, out);
    return out;
  }
  if (isLine) return out;

  kartivo::TextFieldCursor f(line);
  std::string_view field[FixFields];
  for (auto& v : field)
    if (!f.next(v)) return out;
  // Reaching the end right after field 7 means the cut fell in or just behind the speed: "123.4"
  // may have arrived as "12", which still reads as a number.
  if (rules.dropCutField && cut && f.atEnd()) return out;  // the speed itself was cut
  out.latitude = kartivo::textToDouble(field[0]);
  out.longitude = kartivo::textToDouble(field[1]);
  out.altitude = kartivo::textToDouble(field[2]);
  out.clockText = field[3];
  out.xText = field[4];
  out.yText = field[5];
  out.x = kartivo::textToDouble(field[4]);
  out.y = kartivo::textToDouble(field[5]);
  out.speedText = field[6];
  out.speedKmh = kartivo::textToDouble(field[6]);
  if (rules.onEarthOnly) {
    // The clock text is converted only under this rule; otherwise out.clock stays 0 and callers
    // work from clockText.
    const std::optional<std::uint32_t> clock = clockTextHundredths(out.clockText);
    if (!clock || !isOnEarth(out.latitude, out.longitude, out.altitude) || !isPlanarOnEarth(out.x, out.y) ||
        !isCarSpeed(out.speedKmh))
      return out;
    out.clock = *clock;
  }
  out.hasPairs = !f.atEnd();
  out.pairs = f.rest();
  out.kind = LogLine::Kind::Fix;
  return out;
}

// Copies the view and the flags but not the characters, so the text behind the line must live as
// long as the reader.
LogPairReader::LogPairReader(const LogLine& line, const LogReadRules& rules)
    : rest_(line.pairs), more_(line.hasPairs), cut_(line.cut), rules_(rules) {}

// Each call starts a new cursor on what the last one left. From "12;50.00;13;800.00" the first
// call gives 12 and "50.00" and keeps "13;800.00"; the second gives 13 and clears more_; the third
// returns false. On false, code and value are left untouched.
bool LogPairReader::next(long& code, std::string_view& value) {
  if (!more_) return false;
  kartivo::TextFieldCursor f(rest_);
  std::string_view c, v;
  f.next(c);
  // The order matters: the value must be fetched before it can be tested for empty and before
  // atEnd can tell whether it was the last field of a cut line.
  if ((rules_.pairsEndAtEmpty && c.empty()) || !f.next(v) || (rules_.pairsEndAtEmpty && v.empty()) ||
      (rules_.dropCutField && cut_ && f.atEnd())) {
    more_ = false;
    return false;
  }
  more_ = !f.atEnd();
  rest_ = f.rest();
  code = kartivo::textToLong(c);
  value = v;
  return true;
}

std::string formatFixRecord(const FixRecord& f) {
  std::string r;
  r.reserve(160);
  r += formatFixed(f.latitude, 6);
  r += ';';
  r += formatFixed(f.longitude, 6);
  r += ';';
  r += formatFixed(f.altitude, 6);
  char time[64];
  // Four ints of up to 11 characters, five separators and the terminator make 50 bytes, so the
  // buffer holds any values. 9 h 5 min 3 s 7 gives ";09:05:03:07;", with the separators to both
  // neighbours included.
  std::snprintf(time, sizeof time, ";%02d:%02d:%02d:%02d;", f.hour, f.minute, f.second, f.hundredths);
  r += time;
  r += formatFixed(f.x, 6);
  r += ';';
  r += formatFixed(f.y, 6);
  r += ';';
  r += formatFixed(f.speedKmh, 6);
  for (const ObdPair& pair : f.obd) {
    r += ';';
    r += std::to_string(pair.code);
    r += ';';
    // Two decimals only: a value of 3.14159 is written as 3.14 and reads back as that, so a record
    // with finer values does not compare equal after a round trip.
    r += formatFixed(pair.value, 2);
  }
  r += "\r\n";
  return r;
}

// A start end at 1.5, -2 becomes "?;?;?;ligne depart;1.500000;-2.000000;0". The marker takes the
// clock's place and X and Y keep the positions they have in a fix record.
std::string formatLineRecord(const LineRecord& l) {
  return std::string("?;?;?;") + (l.kind == LineKind::Start ? StartMarker : FinishMarker) + ';' + formatFixed(l.x, 6) +
         ';' + formatFixed(l.y, 6) + ";0\r\n";
}

std::string formatLineRecords(const TrackLine& line, LineKind kind) {
  return formatLineRecord({kind, line.xA, line.yA}) + formatLineRecord({kind, line.xB, line.yB});
}

std::optional<LogRecord> parseLogRecord(std::string_view line) {
  constexpr LogReadRules Rules;
  const LogLine l = readLogLine(line, false, Rules);
  if (l.kind == LogLine::Kind::Line) return LineRecord{l.lineKind, l.x, l.y};
  if (l.kind != LogLine::Kind::Fix) return std::nullopt;
  FixRecord r;
  r.latitude = l.latitude;
  r.longitude = l.longitude;
  r.altitude = l.altitude;
  // The default rules make no range check, so the clock parts are taken over as read.
  const ClockTextParts clock = readClockText(l.clockText);
  r.hour = static_cast<int>(clock.part[0]);
  r.minute = static_cast<int>(clock.part[1]);
  r.second = static_cast<int>(clock.part[2]);
  r.hundredths = static_cast<int>(clock.part[3]);
  r.x = l.x;
  r.y = l.y;
  r.speedKmh = l.speedKmh;
  LogPairReader pairs(l, Rules);
  long code = 0;
  std::string_view value;
  while (pairs.next(code, value)) r.obd.push_back({code, kartivo::textToDouble(value)});
  return r;
}

// Lines that are no record are dropped silently, so an index in the result is not a line number in
// the log.
std::vector<LogRecord> parseTrajectoryLog(std::string_view bytes) {
  std::vector<LogRecord> records;
  kartivo::forEachTextLine(bytes, [&](std::string_view line, bool) {
    if (auto record = parseLogRecord(line)) records.push_back(std::move(*record));
  });
  return records;
}

// An empty vector means the file opened but held no record; only a failed open gives nullopt.
std::optional<std::vector<LogRecord>> readTrajectoryLog(const std::string& path) {
  kartivo::TextFileLines file;
  if (!file.open(path)) return std::nullopt;
  std::vector<LogRecord> records;
  file.forEachLine([&](std::string_view line, bool) {
    if (auto record = parseLogRecord(line)) records.push_back(std::move(*record));
  });
  return records;
}

// Closing first releases a file still open and clears the torn and failed state, so that failed()
// speaks of the new file only.
bool TrajectoryLogWriter::open(const std::string& path, bool append) {
  close();
  // Never through a symbolic link planted in the data folder.
  constexpr int Create = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  fd_ =
      append ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW) : ::open(path.c_str(), Create, 0666);
  if (fd_ < 0) fd_ = ::open(path.c_str(), Create, 0666);
  // When both tries fail, errno is that of the second one.
  error_ = fd_ >= 0 ? 0 : errno;
  return fd_ >= 0;
}

// error_ is kept, so the reason for a failure can still be read after closing. Setting fd_ to -1
// makes a second close, or the destructor after one, do nothing.
void TrajectoryLogWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  torn_ = false;
  failed_ = false;
}

bool TrajectoryLogWriter::write(std::string_view record) {
  if (fd_ < 0) return false;
  // The owed line end goes out before the record; if it cannot be written the record is not tried,
  // since it would join the cut one.
  if (torn_) {
    if (!kartivo::writeAll(fd_, "\r\n")) return false;
    torn_ = false;
  }
  std::size_t written = 0;
  if (kartivo::writeAll(fd_, record, &written)) return true;
  // Saved before lseek and ftruncate below, which can overwrite errno.
  error_ = errno;
  failed_ = true;
  if (written == 0) return false;
  // The part that went out is taken back, so every record in the file is whole or absent:
  // the file ends where the cut record began (appending, the offset is the end).
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  // If 30 bytes of a record went out after 1000, the offset is 1030 and the file is cut back to
  // 1000. O_APPEND puts the next write at the new end, so no seek back is needed. A failed lseek
  // gives -1, which is less than written, and falls through to the line end.
  if (end >= static_cast<off_t>(written) && ::ftruncate(fd_, end - static_cast<off_t>(written)) == 0) return false;
  // Failing that, it is ended now if there is room, else before the next record.
  torn_ = !kartivo::writeAll(fd_, "\r\n");
  return false;
}
