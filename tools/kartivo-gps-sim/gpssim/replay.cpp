/*
 * Turns a recorded NMEA stream into timed writes. replaySchedule walks the data line by line, asks
 * sentenceTime for a time of day, and unwraps those times across midnight into seconds since the
 * first timed line. replay hands the resulting chunks to the writer in order and stops at the
 * first write that fails.
 */
#include "gpssim/replay.h"

namespace gpssim {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

bool sentenceTime(std::string_view line, double& secondsOfDay) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // $ttGGA,hhmmss[.ss],...
  if (line.size() < 14 || line[0] != '$' || line[6] != ',') return false;
  const std::string_view kind = line.substr(3, 3);
  if (kind != "GGA" && kind != "RMC") return false;
  const std::size_t star = line.find('*');
  std::string_view body = line.substr(1, star == std::string_view::npos ? std::string_view::npos : star - 1);
  if (star != std::string_view::npos) {
    if (line.size() < star + 3) return false;
    const int hi = hexDigit(line[star + 1]), lo = hexDigit(line[star + 2]);
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    if (hi < 0 || lo < 0 || sum != hi * 16 + lo) return false;
  }
  std::string_view time = body.substr(6);
  time = time.substr(0, time.find(','));
  if (time.size() < 6 || !digits(time.substr(0, 6))) return false;
  const int h = (time[0] - '0') * 10 + (time[1] - '0');
  const int m = (time[2] - '0') * 10 + (time[3] - '0');
  const int s = (time[4] - '0') * 10 + (time[5] - '0');
  // Second 60 is let through because UTC has leap seconds.
  if (h > 23 || m > 59 || s > 60) return false;
  double fraction = 0;
  if (time.size() > 6) {
    if (time[6] != '.' || (time.size() > 7 && !digits(time.substr(7)))) return false;
    double scale = 0.1;
    // Nine decimals at most are added up, though all were checked as digits: ".25" gives 2 * 0.1 +
    // 5 * 0.01.
    for (std::size_t i = 7; i < time.size() && i < 16; ++i, scale /= 10) fraction += (time[i] - '0') * scale;
  }
  secondsOfDay = h * 3600.0 + m * 60.0 + s + fraction;
  return true;
}

std::vector<ReplayChunk> replaySchedule(std::string_view data) {
  std::vector<ReplayChunk> chunks;
  bool timed = false;
  double first = 0, latest = 0, dayOffset = 0, due = 0;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    end = end == std::string_view::npos ? data.size() : end + 1;
    double t;
    if (sentenceTime(data.substr(pos, end - pos), t)) {
      t += dayOffset;
      // With latest at 86399, a line stamped 0 lies below 43199, so it becomes 86400 and is due
      // one second later.
      if (timed && t < latest - 43200.0) {
        dayOffset += 86400.0;
        t += 86400.0;
      } else if (timed && t > latest + 43200.0) {
        // dayOffset stays as it is, so the lines after this one still count as the new day.
        t -= 86400.0;  // a late line from before midnight
      }
      if (!timed) {
        timed = true;
        first = latest = t;
      }
      if (t > latest) latest = t;
      due = latest - first;
    }
    // Exact comparison is enough, as due keeps its very value until latest grows.
    if (!chunks.empty() && chunks.back().dueSeconds == due)
      chunks.back().end = end;
    else
      chunks.push_back({due, pos, end});
    pos = end;
  }
  return chunks;
}

bool replay(std::string_view data, PacedWriter& out, std::string& error) {
  for (const ReplayChunk& c : replaySchedule(data))
    if (!out.writeAt(c.dueSeconds, data.substr(c.begin, c.end - c.begin), error)) return false;
  return true;
}

}  // namespace gpssim
