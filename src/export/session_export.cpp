#include "export/session_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/file_replace.h"
#include "common/numtext.h"
#include "geometry/geometry.h"
#include "obd/obd_param.h"
#include "viewer/recording_log.h"
#include "viewer/viewer_model.h"

namespace kartivo::exporting {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr std::int64_t DaySeconds = 86400;

std::string fixed(double value, int decimals) { return kartivo::formatFixed(value, decimals); }

// A number with a sign and zero padding to `width` characters in all, as VBO columns are.
std::string signedPadded(double value, int width, int decimals) {
  std::string digits = fixed(std::fabs(value), decimals);
  const std::size_t wanted = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
  return (value < 0 ? "-" : "+") + digits;
}

std::string padded(double value, int width, int decimals) {
  std::string digits = fixed(value, decimals);
  if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

std::string two(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

struct Civil {
  int year, month, day;
};

Civil civilOf(std::int64_t days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// "YYYY-MM-DDTHH:MM:SS.sssZ", milliseconds (hundredths are exact in it).
std::string isoTime(double unixSeconds) {
  const auto hundredths = static_cast<std::int64_t>(std::llround(unixSeconds * 100.0));
  std::int64_t days = hundredths / (DaySeconds * 100);
  std::int64_t rest = hundredths % (DaySeconds * 100);
  if (rest < 0) {
    rest += DaySeconds * 100;
    --days;
  }
  const Civil c = civilOf(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day,
                static_cast<int>(rest / 360000), static_cast<int>(rest / 6000 % 60), static_cast<int>(rest / 100 % 60),
                static_cast<int>(rest % 100) * 10);
  return text;
}

// The samples exported: the whole slot, or the chosen lap.
struct Range {
  std::size_t begin = 0, end = 0;
};

Range exportedRange(const ExportSession& s) {
  if (s.lap > 0 && s.slot.designatesLap(s.lap - 1)) {
    const auto index = static_cast<std::size_t>(s.lap - 1);
    return {s.slot.lapFirstSample[index], std::min<std::size_t>(s.slot.lapLastSample[index] + 1, s.slot.sampleCount())};
  }
  if (s.lap > 0) return {0, 0};
  return {0, s.slot.sampleCount()};
}

double seriesAt(const RecordingSlot& slot, int series, std::size_t sample) {
  const auto& values = slot.seriesValue[static_cast<std::size_t>(series)];
  if (values.empty()) return 0;
  return sample < values.size() ? values[sample] : values.back();  // a series past its end keeps its last value
}

struct Channel {
  int series;
  std::string label;  // as the user reads it
};

// The OBD series of the slot, with names other tools recognise where they have one.
std::vector<Channel> obdChannels(const RecordingSlot& slot) {
  std::vector<Channel> channels;
  for (int series = 1; series < SeriesCount; ++series) {
    if (!slot.hasSeries(series)) continue;
    std::string label;
    if (series == EngineSpeedSeries) {
      label = "RPM";
    } else if (series == EngagedGearSeries) {
      label = "Gear";
    } else if (series == 0x11) {
      label = "Throttle";
    } else if (!obdParamLabel(static_cast<std::uint8_t>(series), label, false) || label.empty()) {
      label = "OBD " + std::to_string(series);
    }
    channels.push_back({series, label});
  }
  return channels;
}

// A gate's name after the '¬' of its [laptiming] line: the label without spaces or '/'.
std::string gateName(const std::string& label) {
  std::string out;
  for (char c : label)
    if (c != ' ' && c != '/') out += c;
  return out;
}

// The gear as a whole number, the other channels to the hundredth.
std::string channelValue(const RecordingSlot& slot, const Channel& c, std::size_t sample) {
  return fixed(seriesAt(slot, c.series, sample), c.series == EngagedGearSeries ? 0 : 2);
}

// A label as one VBO token: no spaces.
std::string token(const std::string& label) {
  std::string out;
  for (char c : label) out += (c == ' ' || c == '\t') ? '_' : c;
  return out;
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string csvQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The samples just after each start crossing, in order.
std::vector<std::size_t> crossingSamples(const ExportSession& s) {
  std::vector<std::size_t> crossings;
  for (const FoundLap& lap : s.detection.laps) crossings.push_back(lap.firstSample + 1u);
  if (s.detection.unfinishedFirst) crossings.push_back(*s.detection.unfinishedFirst + 1u);
  std::sort(crossings.begin(), crossings.end());
  crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
  return crossings;
}

// The sample rate: the median interval between samples.
double logRateHz(const std::vector<double>& seconds) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < seconds.size(); ++i)
    if (seconds[i] > seconds[i - 1]) steps.push_back(seconds[i] - seconds[i - 1]);
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  const double median = steps[steps.size() / 2];
  return median > 0 ? 1.0 / median : 0;
}

// The first sample's planar hemisphere, for lines stored in the plane.
bool northern(const RecordingSlot& slot) { return slot.latitude.empty() || slot.latitude.front() >= 0; }

// A planar line on the Earth: X and Y depend on the height they were taken at, that of the
// fixes the line was placed among.
std::optional<GeodeticLine> geodeticOf(const TrackLine& line, bool north, double altitude) {
  if (line.isUndefined()) return std::nullopt;
  GeodeticLine out;
  out.altitude = altitude;
  if (!planarToGeodetic(line.xA, line.yA, altitude, north, out.latitudeA, out.longitudeA) ||
      !planarToGeodetic(line.xB, line.yB, altitude, north, out.latitudeB, out.longitudeB))
    return std::nullopt;
  return out;
}

std::vector<std::pair<std::string, GeodeticLine>> namedLines(const ExportSession& s) {
  std::vector<std::pair<std::string, GeodeticLine>> lines;
  if (s.startGate) lines.emplace_back(s.finishGate ? "Start" : "Start / Finish", *s.startGate);
  for (std::size_t i = 0; i < s.splits.size(); ++i) lines.emplace_back("Split " + std::to_string(i + 1), s.splits[i]);
  if (s.finishGate) lines.emplace_back("Finish", *s.finishGate);
  return lines;
}

std::string lapSeconds(long hundredths) { return fixed(static_cast<double>(hundredths) / 100.0, 2); }

}  // namespace

ExportSession sessionFromViewer(const CViewerModel& viewer, const std::string& name, std::int64_t firstDay) {
  ExportSession s;
  s.name = name;
  s.slot = viewer.firstSlot;
  s.detection = viewer.detection(1);
  s.splits = viewer.splits;
  const bool north = northern(s.slot);
  if (viewer.lineDefinition && !viewer.sectionLines) {
    s.startGate = viewer.lineDefinition->start;
    s.finishGate = viewer.lineDefinition->finish;
  } else {
    const auto& runs = s.detection.runs;
    const std::size_t at = runs.empty() ? 0 : runs.back().firstSample;
    const double altitude = at < s.slot.altitude.size() ? s.slot.altitude[at] : 0;
    s.startGate = geodeticOf(viewer.startLine, north, altitude);
    if (!sameLine(viewer.startLine, viewer.finishLine)) s.finishGate = geodeticOf(viewer.finishLine, north, altitude);
  }
  s.firstDay = firstDay;
  return s;
}

std::int64_t firstDayFromModified(const RecordingSlot& slot, std::int64_t modifiedUnixSeconds) {
  if (slot.sampleTime.empty()) return modifiedUnixSeconds / DaySeconds;
  std::int64_t crossed = 0;
  for (std::size_t i = 1; i < slot.sampleTime.size(); ++i)
    if (static_cast<long>(slot.sampleTime[i]) - static_cast<long>(slot.sampleTime[i - 1]) < -static_cast<long>(DayHundredths / 2))
      ++crossed;
  const std::int64_t last = slot.sampleTime.back() / 100;
  // The day whose clock `last` is the nearest at or before the modification (a minute's grace).
  const std::int64_t lastDay = (modifiedUnixSeconds + 60 - last) >= 0 ? (modifiedUnixSeconds + 60 - last) / DaySeconds
                                                                       : -((last - modifiedUnixSeconds - 60 + DaySeconds - 1) / DaySeconds);
  return lastDay - crossed;
}

std::optional<std::int64_t> parseIsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{std::stoi(text.substr(0, 4))},
                                         std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                                         std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::optional<Format> parseFormat(const std::string& name) {
  if (name == "vbo") return Format::Vbo;
  if (name == "csv") return Format::Csv;
  if (name == "gpx") return Format::Gpx;
  if (name == "kml") return Format::Kml;
  if (name == "laps") return Format::Laps;
  return std::nullopt;
}

const char* fileExtension(Format format) {
  switch (format) {
    case Format::Vbo: return ".vbo";
    case Format::Csv: return ".csv";
    case Format::Gpx: return ".gpx";
    case Format::Kml: return ".kml";
    case Format::Laps: return ".laps.csv";
  }
  return "";
}

std::vector<double> sampleUnixSeconds(const RecordingSlot& slot, std::int64_t firstDay) {
  std::vector<double> out;
  out.reserve(slot.sampleCount());
  std::int64_t day = firstDay;
  for (std::size_t i = 0; i < slot.sampleTime.size(); ++i) {
    if (i > 0 && static_cast<long>(slot.sampleTime[i]) - static_cast<long>(slot.sampleTime[i - 1]) <
                     -static_cast<long>(DayHundredths / 2))
      ++day;
    out.push_back(static_cast<double>(day * DaySeconds * 100 + slot.sampleTime[i]) / 100.0);
  }
  return out;
}

std::vector<double> sampleHeadings(const RecordingSlot& slot) {
  // The initial great-circle bearing towards the next sample (from the previous one for the
  // last); a sample standing on its neighbour keeps the heading before it.
  const std::size_t n = slot.sampleCount();
  std::vector<double> out(n, 0.0);
  double previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i + 1 < n ? i : (i > 0 ? i - 1 : i);
    const std::size_t to = i + 1 < n ? i + 1 : i;
    const double lat1 = slot.latitude[from] * Pi / 180, lat2 = slot.latitude[to] * Pi / 180;
    const double dLon = (slot.longitude[to] - slot.longitude[from]) * Pi / 180;
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    if (from == to || (x == 0 && y == 0)) {
      out[i] = previous;
      continue;
    }
    double degrees = std::atan2(y, x) * 180 / Pi;
    if (degrees < 0) degrees += 360;
    if (degrees >= 360) degrees -= 360;
    out[i] = previous = degrees;
  }
  return out;
}

// VBO as the VBOX loggers write it (Racelogic's published VBO file structure): sections
// separated by blank lines, CR LF, space-separated data; latitude and longitude in minutes,
// north and west positive; [laptiming] gates "Start long lat long lat" in those minutes.
std::string exportVbo(const ExportSession& s) {
  const Range range = exportedRange(s);
  const std::vector<double> seconds = sampleUnixSeconds(s.slot, s.firstDay);
  const std::vector<double> headings = sampleHeadings(s.slot);
  const std::vector<Channel> channels = obdChannels(s.slot);
  const char* eol = "\r\n";
  std::string out;
  {
    const double first = range.begin < range.end ? seconds[range.begin] : static_cast<double>(s.firstDay * DaySeconds);
    const auto whole = static_cast<std::int64_t>(std::floor(first));
    const std::int64_t day = whole >= 0 ? whole / DaySeconds : -((-whole + DaySeconds - 1) / DaySeconds);
    const std::int64_t rest = whole - day * DaySeconds;
    const Civil c = civilOf(day);
    out += "File created on " + two(c.day) + "/" + two(c.month) + "/" + std::to_string(c.year) + " at " +
           two(static_cast<int>(rest / 3600)) + ":" + two(static_cast<int>(rest / 60 % 60)) + ":" +
           two(static_cast<int>(rest % 60)) + eol + eol;
  }
  out += std::string("[header]") + eol + "satellites" + eol + "time" + eol + "latitude" + eol + "longitude" + eol +
         "velocity kmh" + eol + "heading" + eol + "height" + eol;
  for (const Channel& c : channels) out += c.label + eol;
  out += std::string(eol) + "[channel units]" + eol;
  for (const Channel& c : channels) {
    out += c.series == EngineSpeedSeries ? "rpm" : (c.series == VehicleSpeedSeries ? "km/h" : "");
    out += eol;
  }
  out += std::string(eol) + "[comments]" + eol + "Kartivo " + s.name + eol +
         "Log Rate (Hz) : " + fixed(logRateHz(seconds), 2) + eol + eol;
  const auto lines = namedLines(s);
  if (!lines.empty()) {
    out += std::string("[laptiming]") + eol;
    for (const auto& [label, line] : lines) {
      const char* kind = label.rfind("Split", 0) == 0 ? "Split" : (label == "Finish" ? "Finish" : "Start");
      out += std::string(kind) + " " + signedPadded(-line.longitudeA * 60, 13, 6) + " " +
             signedPadded(line.latitudeA * 60, 12, 6) + " " + signedPadded(-line.longitudeB * 60, 13, 6) + " " +
             signedPadded(line.latitudeB * 60, 12, 6) + " \xC2\xAC " + gateName(label) + eol;
    }
    out += eol;
  }
  out += std::string("[column names]") + eol + "sats time lat long velocity heading height";
  for (const Channel& c : channels) out += " " + token(c.label);
  out += std::string(eol) + eol + "[data]" + eol;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const std::uint32_t t = s.slot.sampleTime[i];
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02u%02u%02u.%02u", t / 360000u, t / 6000u % 60u, t / 100u % 60u, t % 100u);
    out += padded(RecordedSatellites, 3, 0) + " " + clock + " " + signedPadded(s.slot.latitude[i] * 60, 13, 6) + " " +
           signedPadded(-s.slot.longitude[i] * 60, 13, 6) + " " + padded(std::max(0.0, seriesAt(s.slot, GpsSpeedSeries, i)), 7, 3) +
           " " + padded(headings[i], 6, 2) + " " + signedPadded(s.slot.altitude[i], 9, 2);
    for (const Channel& c : channels) out += " " + channelValue(s.slot, c, i);
    out += eol;
  }
  return out;
}

// The RaceRender data format (its published column headings) as TrackAddict writes it:
// quoted headings, Time in seconds, UTC Time in Unix seconds, Lap counting start crossings.
std::string exportCsv(const ExportSession& s) {
  const Range range = exportedRange(s);
  const std::vector<double> seconds = sampleUnixSeconds(s.slot, s.firstDay);
  const std::vector<double> headings = sampleHeadings(s.slot);
  const std::vector<Channel> channels = obdChannels(s.slot);
  const std::vector<std::size_t> crossings = crossingSamples(s);
  std::string out = "\"Time\",\"UTC Time\",\"Lap\",\"Latitude\",\"Longitude\",\"Altitude (m)\",\"Speed (Km/h)\",\"Heading\"";
  for (const Channel& c : channels) out += "," + csvQuoted(c.label);
  out += "\n";
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const auto lap = std::upper_bound(crossings.begin(), crossings.end(), i) - crossings.begin();
    out += fixed(seconds[i] - seconds[range.begin], 2) + "," + fixed(seconds[i], 2) + "," + std::to_string(lap) + "," +
           fixed(s.slot.latitude[i], 7) + "," + fixed(s.slot.longitude[i], 7) + "," + fixed(s.slot.altitude[i], 1) + "," +
           fixed(seriesAt(s.slot, GpsSpeedSeries, i), 2) + "," + fixed(headings[i], 1);
    for (const Channel& c : channels) out += "," + channelValue(s.slot, c, i);
    out += "\n";
  }
  return out;
}

// GPX 1.1 (the Topografix schema): one track, a segment per run; speed (m/s) and course in
// Garmin's TrackPointExtension v2. No <sat>: the log keeps no satellite count.
std::string exportGpx(const ExportSession& s) {
  const Range range = exportedRange(s);
  const std::vector<double> seconds = sampleUnixSeconds(s.slot, s.firstDay);
  const std::vector<double> headings = sampleHeadings(s.slot);
  std::vector<std::size_t> cuts;  // a new segment begins after each run but the last
  for (std::size_t r = 0; r + 1 < s.detection.runs.size(); ++r) cuts.push_back(s.detection.runs[r].endSample);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"Kartivo\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
      "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
      "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
      "http://www.garmin.com/xmlschemas/TrackPointExtension/v2 "
      "http://www.garmin.com/xmlschemas/TrackPointExtensionv2.xsd\">\n";
  out += "  <metadata>\n    <name>" + xmlEscaped(s.name) + "</name>\n";
  if (range.begin < range.end) out += "    <time>" + isoTime(seconds[range.begin]) + "</time>\n";
  out += "  </metadata>\n  <trk>\n    <name>" + xmlEscaped(s.name) + "</name>\n";
  bool open = false;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (open && std::find(cuts.begin(), cuts.end(), i) != cuts.end()) {
      out += "    </trkseg>\n";
      open = false;
    }
    if (!open) {
      out += "    <trkseg>\n";
      open = true;
    }
    out += "      <trkpt lat=\"" + fixed(s.slot.latitude[i], 7) + "\" lon=\"" + fixed(s.slot.longitude[i], 7) + "\">";
    out += "<ele>" + fixed(s.slot.altitude[i], 2) + "</ele><time>" + isoTime(seconds[i]) + "</time>";
    out += "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>" +
           fixed(std::max(0.0, seriesAt(s.slot, GpsSpeedSeries, i)) / 3.6, 3) + "</gpxtpx:speed><gpxtpx:course>" +
           fixed(std::min(headings[i], 359.99), 2) + "</gpxtpx:course></gpxtpx:TrackPointExtension></extensions>";
    out += "</trkpt>\n";
  }
  if (open) out += "    </trkseg>\n";
  out += "  </trk>\n</gpx>\n";
  return out;
}

// KML 2.2 (OGC) with Google's gx:Track extension: a track per lap (its when then its
// gx:coord, one each per sample), the session as a LineString, the timing lines as placemarks.
std::string exportKml(const ExportSession& s) {
  const Range range = exportedRange(s);
  const std::vector<double> seconds = sampleUnixSeconds(s.slot, s.firstDay);
  const auto coord = [&](std::size_t i, char sep) {
    return fixed(s.slot.longitude[i], 7) + sep + fixed(s.slot.latitude[i], 7) + sep + fixed(s.slot.altitude[i], 2);
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
      "<Document>\n  <name>" + xmlEscaped(s.name) + "</name>\n";
  out += "  <Placemark>\n    <name>Session</name>\n    <LineString>\n      <tessellate>1</tessellate>\n"
         "      <coordinates>";
  for (std::size_t i = range.begin; i < range.end; ++i) out += (i > range.begin ? " " : "") + coord(i, ',');
  out += "</coordinates>\n    </LineString>\n  </Placemark>\n";
  for (int lap = 0; lap < s.slot.lapCount(); ++lap) {
    if (s.lap > 0 && lap != s.lap - 1) continue;
    const auto index = static_cast<std::size_t>(lap);
    const std::size_t first = s.slot.lapFirstSample[index];
    const std::size_t last = std::min<std::size_t>(s.slot.lapLastSample[index], s.slot.sampleCount() - 1);
    out += "  <Placemark>\n    <name>Lap " + std::to_string(lap + 1) + " " + xmlEscaped(s.slot.lapTimeText[index]) +
           "</name>\n    <gx:Track>\n";
    for (std::size_t i = first; i <= last; ++i) out += "      <when>" + isoTime(seconds[i]) + "</when>\n";
    for (std::size_t i = first; i <= last; ++i) out += "      <gx:coord>" + coord(i, ' ') + "</gx:coord>\n";
    out += "    </gx:Track>\n  </Placemark>\n";
  }
  for (const auto& [label, line] : namedLines(s)) {
    out += "  <Placemark>\n    <name>" + xmlEscaped(label) + "</name>\n    <LineString>\n      <coordinates>" +
           fixed(line.longitudeA, 7) + "," + fixed(line.latitudeA, 7) + ",0 " + fixed(line.longitudeB, 7) + "," +
           fixed(line.latitudeB, 7) + ",0</coordinates>\n    </LineString>\n  </Placemark>\n";
  }
  out += "</Document>\n</kml>\n";
  return out;
}

// One row per lap, ';'-separated: times in seconds to the hundredth, clocks hh:mm:ss:cc,
// valid 1 (0: a suspect lap, never the best); the last row the ideal lap (empty when a
// sector has no best, or without splits).
std::string exportLaps(const ExportSession& s) {
  std::size_t sectorCount = 0;
  for (const FoundLap& lap : s.detection.laps) sectorCount = std::max(sectorCount, lap.row.lap.sectors.size());
  std::string out = "lap;time s";
  for (std::size_t k = 0; k < sectorCount; ++k) out += ";S" + std::to_string(k + 1) + " s";
  out += ";max km/h;average km/h;distance m;start;finish;valid\n";
  std::vector<std::optional<long>> best(sectorCount);
  for (std::size_t n = 0; n < s.detection.laps.size(); ++n) {
    const LapResult& lap = s.detection.laps[n].row.lap;
    if (s.lap > 0 && static_cast<int>(n) != s.lap - 1) continue;
    out += std::to_string(n + 1) + ";" + lapSeconds(lap.hundredths);
    for (std::size_t k = 0; k < sectorCount; ++k) {
      out += ";";
      if (k < lap.sectors.size() && lap.sectors[k]) {
        out += lapSeconds(*lap.sectors[k]);
        if (!lap.suspect && (!best[k] || *lap.sectors[k] < *best[k])) best[k] = lap.sectors[k];
      }
    }
    const double average = lap.hundredths > 0 ? lap.metres / (static_cast<double>(lap.hundredths) / 100.0) * 3.6 : 0;
    out += ";" + fixed(lap.maxKmh, 1) + ";" + fixed(average, 1) + ";" + fixed(lap.metres, 0) + ";" +
           formatClockTime(lap.start) + ";" + formatClockTime(lap.finish) + ";" + (lap.suspect ? "0" : "1") + "\n";
  }
  out += "ideal;";
  long ideal = 0;
  bool complete = sectorCount > 0;
  for (const auto& b : best) {
    if (!b) complete = false;
    else ideal += *b;
  }
  if (complete) out += lapSeconds(ideal);
  out += "\n";
  return out;
}

std::string exportSession(const ExportSession& session, Format format) {
  switch (format) {
    case Format::Vbo: return exportVbo(session);
    case Format::Csv: return exportCsv(session);
    case Format::Gpx: return exportGpx(session);
    case Format::Kml: return exportKml(session);
    case Format::Laps: return exportLaps(session);
  }
  return {};
}

std::optional<std::int64_t> fileModifiedUnixSeconds(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

ExportResult exportBesideLog(const CViewerModel& viewer) {
  ExportResult result;
  const std::string& name = viewer.recordingName1;
  const std::string log = recordingLogPath(viewer.folder, name);
  auto modified = fileModifiedUnixSeconds(log);
  if (!modified) modified = fileModifiedUnixSeconds(viewer.folder + name + ".vbo");  // another logger's file
  const std::int64_t day = modified ? firstDayFromModified(viewer.firstSlot, *modified) : 0;
  const ExportSession session = sessionFromViewer(viewer, name, day);
  const bool fromVbo = !fileModifiedUnixSeconds(log) && modified;
  for (Format format : {Format::Vbo, Format::Csv, Format::Gpx, Format::Kml, Format::Laps}) {
    if (format == Format::Vbo && fromVbo) continue;  // the recording is that file: never written over
    const std::string path = viewer.folder + name + fileExtension(format);
    if (!replaceFile(path, exportSession(session, format))) {
      result.failed = path;
      break;
    }
    result.written.push_back(path);
  }
  return result;
}

}  // namespace kartivo::exporting
