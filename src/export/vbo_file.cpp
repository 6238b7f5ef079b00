/*
 * Turns the text of a VBO recording into samples, gates and a day, and writes that result back out
 * as NMEA sentences, trajectory log lines or a track line. Reading goes from whole file to lines
 * to tokens. The current bracketed section decides how a line is read, and the column names must
 * come before the data rows that use them. Units and gate layout are settled only after the last
 * line, because they are judged from the collected values. The three writers depend on the parsed
 * result alone, so they can be called in any order.
 */
#include "export/vbo_file.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/numtext.h"
#include "geometry/geometry.h"
#include "timing/trajectory_log.h"

namespace kartivo::exporting {

namespace {

// The views point into the caller's bytes and are valid only as long as those are. Trailing blanks
// and carriage returns are cut, so CRLF files compare equal to LF ones. Blank lines stay in as
// empty views, which callers must test before using front() or line[0]. A last line without a
// newline still counts.
std::vector<std::string_view> splitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Runs of spaces and tabs count as one separator, so columns padded for alignment keep their
// index.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Plain decimals with an optional sign. At least one digit is required, so an empty field, "-" or
// "." fails, as do exponents and words such as "nan".
bool isNumber(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digit = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') digit = true;
    else if (text[i] != '.') return false;
  }
  return digit;
}

// HHMMSS.SS into hundredths since midnight; nullopt when it is no such time.
std::optional<std::uint32_t> clockOf(std::string_view text) {
  // A sign is refused here although isNumber allows it, since a time of day has none.
  if (!isNumber(text) || text[0] == '-' || text[0] == '+') return std::nullopt;
  const double value = textToDouble(text);
  if (!(value >= 0 && value < 240000)) return std::nullopt;
  // The small addend keeps a value that lies a hair under a whole second from being floored to the
  // second before. 101530.25 gives whole 101530, so 10, 15, 30 and 25 hundredths, and the result
  // is 3693025.
  const auto whole = static_cast<long>(std::floor(value + 1e-9));
  const long hh = whole / 10000, mm = whole / 100 % 100, ss = whole % 100;
  const long cc = std::lround((value - static_cast<double>(whole)) * 100);
  // The hundredths can round up to 100, as for 101530.996; such a time is refused, not carried
  // into the next second.
  if (hh > 23 || mm > 59 || ss > 59 || cc > 99) return std::nullopt;
  return static_cast<std::uint32_t>(((hh * 60 + mm) * 60 + ss) * 100 + cc);
}

// The sats column: a count with flags added (64 brake, 128 DGPS); 0 when it is no such number.
int satellitesOf(std::string_view text) {
  const double value = isNumber(text) ? textToDouble(text) : 0;
  return value >= 0 && value <= 255 ? static_cast<int>(value) : 0;
}

// One gate line as written: v[0] and v[1] are the first end, v[2] and v[3] the second. Which of
// each pair is latitude is left open until GateReading is chosen.
struct RawGate {
  std::string kind;
  double v[4];
};

// In squared degrees, with the longitude difference shrunk by the cosine of the first latitude. It
// serves to compare candidates, so no root or conversion to metres is needed.
double squaredDistance(double lat1, double lon1, double lat2, double lon2) {
  const double dx = (lon1 - lon2) * std::cos(lat1 * 3.14159265358979323846 / 180);
  return dx * dx + (lat1 - lat2) * (lat1 - lat2);
}

// A gate's reading: which pair is latitude, the unit, the longitude's sign.
struct GateReading {
  bool longitudeFirst = true, minutes = true, westPositive = true;
  GeodeticLine line(const RawGate& g) const {
    // The result is in degrees with east positive. A longitude of 90 read as minutes, west
    // positive, becomes -1.5.
    const double scale = minutes ? 1.0 / 60 : 1.0, sign = westPositive ? -1.0 : 1.0;
    GeodeticLine out;
    const int lo = longitudeFirst ? 0 : 1, la = longitudeFirst ? 1 : 0;
    out.longitudeA = sign * g.v[lo] * scale;
    out.latitudeA = g.v[la] * scale;
    out.longitudeB = sign * g.v[lo + 2] * scale;
    out.latitudeB = g.v[la + 2] * scale;
    return out;
  }
};

// The checksum is the XOR of the characters between "$" and "*", so the body must be passed
// without either.
std::string nmeaSentence(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFFu);
  return "$" + body + tail;
}

// ddmm.mmmmmm / dddmm.mmmmmm and the hemisphere letter.
std::string nmeaAngle(double degrees, bool latitude) {
  const double magnitude = std::fabs(degrees);
  int whole = static_cast<int>(magnitude);
  double minutes = (magnitude - whole) * 60;
  // The test is made on the rounded text. 59.9999999 minutes would print as 60.000000, so it is
  // carried into the next whole degree instead.
  if (textToDouble(kartivo::formatFixed(minutes, 6).c_str()) >= 60) {
    ++whole;
    minutes = 0;
  }
  char head[16];
  std::snprintf(head, sizeof head, latitude ? "%02d" : "%03d", whole);
  std::string m = kartivo::formatFixed(minutes, 6);
  // Minutes need two digits before the point: "5.500000" has 8 characters and becomes "05.500000".
  if (m.size() < 9) m.insert(0, 9 - m.size(), '0');
  return std::string(head) + m + "," + (latitude ? (degrees < 0 ? "S" : "N") : (degrees < 0 ? "W" : "E"));
}

// The reverse of clockOf: 3693025 becomes "101530.25".
std::string nmeaClock(std::uint32_t t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%02u.%02u", t / 360000u, t / 6000u % 60u, t / 100u % 60u, t % 100u);
  return text;
}

}  // namespace

// Judges the first 4096 bytes only. The first telling line decides: a VBO opening or section name
// accepts, a line starting with "$" (an NMEA sentence) refuses. Other lines are passed over.
bool looksLikeVbo(std::string_view bytes) {
  for (std::string_view line : splitLines(bytes.substr(0, 4096))) {
    if (line.empty()) continue;
    if (line.rfind("File created", 0) == 0) return true;
    const std::string l = lower(line);
    if (l == "[header]" || l == "[column names]") return true;
    if (line[0] == '$') return false;
  }
  return false;
}

// On failure returns nullopt with the reason in error; on success error is left untouched. Rows
// that cannot be read are skipped, and it fails only when the needed columns are absent or no
// sample remains.
std::optional<VboFile> parseVbo(std::string_view bytes, std::string& error) {
  VboFile file;
  std::string section;
  bool knots = false;
  std::vector<std::string> columns;
  std::vector<RawGate> gates;
  struct Raw {
    std::uint32_t t;
    double lat, lon, speed, heading, height;
    int sats;
  };
  std::vector<Raw> raws;
  int iSats = -1, iTime = -1, iLat = -1, iLong = -1, iVelocity = -1, iHeading = -1, iHeight = -1;
  for (std::string_view line : splitLines(bytes)) {
    if (line.rfind("File created on ", 0) == 0) {
      const std::string_view date = line.substr(16);
      int d = 0, m = 0, y = 0;
      if (date.size() >= 10 && std::sscanf(std::string(date.substr(0, 10)).c_str(), "%2d/%2d/%4d", &d, &m, &y) == 3) {
        // Days from the civil date (1970-01-01 is day 0).
        const int yy = y - (m <= 2 ? 1 : 0);
        // Years are counted from March, which puts the leap day last, in eras of 400 years or
        // 146097 days. For 01/03/2024, era is 5, yoe 24, doy 0 and doe 8766, so the day is 730485
        // + 8766 - 719468 = 19783.
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        if (m >= 1 && m <= 12 && d >= 1 && d <= 31) file.day = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
      }
      continue;
    }
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      section = lower(line);
      continue;
    }
    if (line.empty()) continue;
    if (section == "[header]") {
      const std::string l = lower(line);
      if (l.rfind("velocity", 0) == 0 && l.find("knot") != std::string::npos) knots = true;
    } else if (section == "[column names]") {
      columns.clear();
      for (std::string_view t : tokens(line)) columns.push_back(lower(t));
      for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const std::string& c = columns[static_cast<std::size_t>(i)];
        // When a name is repeated, the first column with it is kept. An index of -1 means the
        // column is absent.
        if (c == "sats" && iSats < 0) iSats = i;
        else if (c == "time" && iTime < 0) iTime = i;
        else if (c == "lat" && iLat < 0) iLat = i;
        else if ((c == "long" || c == "lon") && iLong < 0) iLong = i;
        else if (c == "velocity" && iVelocity < 0) iVelocity = i;
        else if (c == "heading" && iHeading < 0) iHeading = i;
        else if (c == "height" && iHeight < 0) iHeight = i;
      }
    } else if (section == "[laptiming]") {
      const auto t = tokens(line);
      if (t.size() >= 5 && isNumber(t[1]) && isNumber(t[2]) && isNumber(t[3]) && isNumber(t[4])) {
        const std::string kind = lower(t[0]);
        if (kind == "start" || kind == "finish" || kind == "split")
          gates.push_back({kind, {textToDouble(t[1]), textToDouble(t[2]), textToDouble(t[3]), textToDouble(t[4])}});
      }
    } else if (section == "[data]") {
      if (iTime < 0 || iLat < 0 || iLong < 0) continue;
      const auto t = tokens(line);
      // A short row or an absent column yields an empty view, which isNumber refuses. Optional
      // fields then become 0, while a missing time, latitude or longitude drops the row.
      const auto at = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < t.size() ? t[static_cast<std::size_t>(i)] : std::string_view(); };
      const auto clock = clockOf(at(iTime));
      if (!clock || !isNumber(at(iLat)) || !isNumber(at(iLong))) continue;
      Raw r{*clock,
            textToDouble(at(iLat)),
            textToDouble(at(iLong)),
            isNumber(at(iVelocity)) ? textToDouble(at(iVelocity)) : 0,
            isNumber(at(iHeading)) ? textToDouble(at(iHeading)) : 0,
            isNumber(at(iHeight)) ? textToDouble(at(iHeight)) : 0,
            satellitesOf(at(iSats))};
      if (!std::isfinite(r.lat) || !std::isfinite(r.lon)) continue;
      raws.push_back(r);
    }
  }
  if (iTime < 0 || iLat < 0 || iLong < 0) {
    error = "no [column names] with time, lat and long";
    return std::nullopt;
  }
  if (raws.empty()) {
    error = "no sample in [data]";
    return std::nullopt;
  }
  // The unit is decided for the file as a whole: one value beyond the range of degrees means
  // minutes, with longitude positive to the west. Latitude 3120 then becomes 52, and longitude 60
  // becomes -1.
  bool minutes = false;
  for (const Raw& r : raws)
    if (std::fabs(r.lat) > 90 || std::fabs(r.lon) > 180) minutes = true;
  for (const Raw& r : raws) {
    VboSample s;
    s.hundredths = r.t;
    s.latitude = minutes ? r.lat / 60 : r.lat;
    s.longitude = minutes ? -r.lon / 60 : r.lon;
    // Checked after conversion, so rows may be lost here too; hence the second test for an empty
    // list below.
    if (std::fabs(s.latitude) > 90 || std::fabs(s.longitude) > 180) continue;
    s.speedKmh = knots ? r.speed * 1.852 : r.speed;
    s.heading = r.heading;
    s.height = r.height;
    s.satellites = r.sats & 63;  // +64 brake trigger, +128 DGPS
    file.samples.push_back(s);
  }
  if (file.samples.empty()) {
    error = "no sample on the Earth in [data]";
    return std::nullopt;
  }
  // The reading of the gates that puts the first start gate (or any gate) nearest the first sample.
  if (!gates.empty()) {
    // One gate is enough to choose the reading, which then applies to all gates of the file.
    const RawGate* probe = &gates.front();
    for (const RawGate& g : gates)
      if (g.kind == "start") {
        probe = &g;
        break;
      }
    GateReading best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // The three bits of k run through the eight combinations of order, unit and sign. The
    // comparison is strict, so on a tie the earlier one stays, and if none qualifies the defaults
    // of GateReading hold.
    for (int k = 0; k < 8; ++k) {
      GateReading reading{(k & 1) != 0, (k & 2) != 0, (k & 4) != 0};
      const GeodeticLine l = reading.line(*probe);
      const double d = squaredDistance((l.latitudeA + l.latitudeB) / 2, (l.longitudeA + l.longitudeB) / 2,
                                       file.samples.front().latitude, file.samples.front().longitude);
      if (std::fabs(l.latitudeA) <= 90 && std::fabs(l.longitudeA) <= 180 && d < bestDistance) {
        bestDistance = d;
        best = reading;
      }
    }
    for (const RawGate& g : gates) {
      GeodeticLine l = best.line(g);
      l.altitude = file.samples.front().height;  // planar lines are taken at the fixes' height
      // The first start and the first finish are kept and later ones ignored; splits are all kept,
      // in file order.
      if (g.kind == "start" && !file.start) file.start = l;
      else if (g.kind == "finish" && !file.finish) file.finish = l;
      else if (g.kind == "split") file.splits.push_back(l);
    }
  }
  return file;
}

// Each sample becomes a GGA and an RMC sentence with the same clock and position. Height and
// satellite count travel in the first; speed, heading and date in the second.
std::string vboAsNmea(const VboFile& file) {
  std::string out;
  std::string date = "010100";
  if (file.day) {
    // Undoes the day count made in parseVbo: 19783 gives era 5, doe 8766, yoe 24 and doy 0, so 1
    // March 2024, written "010324". Without a day the date stays "010100".
    const std::int64_t z = *file.day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[24];
    std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(d), static_cast<int>(m), static_cast<int>(y % 100));
    date = text;
  }
  for (const VboSample& s : file.samples) {
    const std::string clock = nmeaClock(s.hundredths);
    const std::string lat = nmeaAngle(s.latitude, true), lon = nmeaAngle(s.longitude, false);
    char sats[16];
    // A count of 0, which also stands for a missing or unreadable one, is written as 08.
    std::snprintf(sats, sizeof sats, "%02d", s.satellites > 0 ? s.satellites % 64 : 8);
    out += nmeaSentence("GPGGA," + clock + "," + lat + "," + lon + ",1," + sats + ",1.0," +
                        kartivo::formatFixed(s.height, 2) + ",M,0.0,M,,");
    // RMC takes speed in knots: 100 km/h is written as 53.996.
    out += nmeaSentence("GPRMC," + clock + ",A," + lat + "," + lon + "," + kartivo::formatFixed(s.speedKmh / 1.852, 3) +
                        "," + kartivo::formatFixed(s.heading, 2) + "," + date + ",,,A");
  }
  return out;
}

// The planar x and y are computed here from each sample's position and height, since a VBO sample
// has none. Heading, satellites and the file's day are not passed on.
std::string vboAsTrajectoryLog(const VboFile& file) {
  std::string out;
  for (const VboSample& s : file.samples) {
    FixRecord r;
    r.latitude = s.latitude;
    r.longitude = s.longitude;
    r.altitude = s.height;
    r.hour = static_cast<int>(s.hundredths / 360000u);
    r.minute = static_cast<int>(s.hundredths / 6000u % 60u);
    r.second = static_cast<int>(s.hundredths / 100u % 60u);
    r.hundredths = static_cast<int>(s.hundredths % 100u);
    const PlanarPosition p = geodeticToPlanar(s.latitude, s.longitude, s.height);
    r.x = p.X;
    r.y = p.Y;
    r.speedKmh = s.speedKmh;
    out += formatFixRecord(r);
  }
  return out;
}

// Empty when there is no start gate. A missing finish is handed on as missing, and splits are not
// included.
std::string vboTrackFile(const VboFile& file) {
  if (!file.start) return {};
  TrackDefinition track;
  track.start = *file.start;
  track.finish = file.finish;
  return trackFileLine(track);
}

// The quick look at the opening comes before the full parse, so another kind of file gets its own
// message. Each error names the path.
std::optional<VboFile> readVboFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!looksLikeVbo(bytes)) {
    error = path + " is no VBO file";
    return std::nullopt;
  }
  auto file = parseVbo(bytes, error);
  if (!file) error = path + ": " + error;
  return file;
}

}  // namespace kartivo::exporting
