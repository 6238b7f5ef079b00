#include "timing/trajectory_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/numtext.h"
#include "common/text_records.h"
#include "common/write_all.h"

using kartivo::formatFixed;

namespace {

constexpr const char* StartMarker = "ligne depart";
constexpr const char* FinishMarker = "ligne arrive";
constexpr std::size_t FixFields = 7;

// "hh:mm:ss:cc" into its four numbers; missing parts are 0.
void parseClock(std::string_view text, FixRecord& r) {
  int* parts[4] = {&r.hour, &r.minute, &r.second, &r.hundredths};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t colon = text.find(':', start);
    const std::string_view part = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    *parts[i] = static_cast<int>(kartivo::textToLong(part.data(), part.size()));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
}

}  // namespace

std::string formatFixRecord(const FixRecord& f) {
  std::string r;
  r.reserve(160);
  r += formatFixed(f.latitude, 6);
  r += ';';
  r += formatFixed(f.longitude, 6);
  r += ';';
  r += formatFixed(f.altitude, 6);
  char time[64];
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
    r += formatFixed(pair.value, 2);
  }
  r += "\r\n";
  return r;
}

std::string formatLineRecord(const LineRecord& l) {
  return std::string("?;?;?;") + (l.kind == LineKind::Start ? StartMarker : FinishMarker) + ';' + formatFixed(l.x, 6) +
         ';' + formatFixed(l.y, 6) + ";0\r\n";
}

std::string formatLineRecords(const TrackLine& line, LineKind kind) {
  return formatLineRecord({kind, line.xA, line.yA}) + formatLineRecord({kind, line.xB, line.yB});
}

std::optional<LogRecord> parseLogRecord(std::string_view line) {
  const kartivo::TextFields f(line);
  if (f[3] == StartMarker || f[3] == FinishMarker) {
    return LineRecord{f[3] == StartMarker ? LineKind::Start : LineKind::Finish, f.number(4), f.number(5)};
  }
  if (f.size() < FixFields) return std::nullopt;
  FixRecord r;
  r.latitude = f.number(0);
  r.longitude = f.number(1);
  r.altitude = f.number(2);
  parseClock(f[3], r);
  r.x = f.number(4);
  r.y = f.number(5);
  r.speedKmh = f.number(6);
  for (std::size_t i = FixFields; i + 1 < f.size(); i += 2) r.obd.push_back({f.integer(i), f.number(i + 1)});
  return r;
}

namespace {

std::vector<LogRecord> readRecords(kartivo::TextLineReader& reader) {
  std::vector<LogRecord> records;
  std::string line;
  for (;;) {
    const bool ended = reader.readLine(line);
    if (auto record = parseLogRecord(line)) records.push_back(std::move(*record));
    if (!ended) break;
  }
  return records;
}

}  // namespace

std::vector<LogRecord> parseTrajectoryLog(std::string_view bytes) {
  kartivo::TextLineReader reader(bytes);
  return readRecords(reader);
}

std::optional<std::vector<LogRecord>> readTrajectoryLog(const std::string& path) {
  kartivo::TextLineReader reader;
  if (!reader.open(path)) return std::nullopt;
  return readRecords(reader);
}

bool TrajectoryLogWriter::open(const std::string& path, bool append) {
  close();
  // Never through a symbolic link planted in the data folder.
  constexpr int Create = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  fd_ =
      append ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW) : ::open(path.c_str(), Create, 0666);
  if (fd_ < 0) fd_ = ::open(path.c_str(), Create, 0666);
  error_ = fd_ >= 0 ? 0 : errno;
  return fd_ >= 0;
}

void TrajectoryLogWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  torn_ = false;
  failed_ = false;
}

bool TrajectoryLogWriter::write(std::string_view record) {
  if (fd_ < 0) return false;
  if (torn_) {
    if (!kartivo::writeAll(fd_, "\r\n")) return false;
    torn_ = false;
  }
  std::size_t written = 0;
  if (kartivo::writeAll(fd_, record, &written)) return true;
  error_ = errno;
  failed_ = true;
  if (written == 0) return false;
  // The part that went out is taken back, so every record in the file is whole or absent:
  // the file ends where the cut record began (appending, the offset is the end).
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end >= static_cast<off_t>(written) && ::ftruncate(fd_, end - static_cast<off_t>(written)) == 0) return false;
  // Failing that, it is ended now if there is room, else before the next record.
  torn_ = !kartivo::writeAll(fd_, "\r\n");
  return false;
}
