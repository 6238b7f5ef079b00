#pragma once
// A recording written for the driver's other tools: VBO, the RaceRender/TrackAddict CSV,
// GPX 1.1, KML, and the lap list. Standard library only; numbers in the C locale.
//
// The trajectory log holds each fix's UTC time of day but no date and no satellite count:
// the date is given with the session (the tool takes it from the log file's modification
// time, or --date), a clock going back by more than half a day steps to the next day, and
// formats that require a satellite count get RecordedSatellites.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "track/circuit_line.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_slot.h"

class CViewerModel;

namespace kartivo::exporting {

// Every recorded fix was a valid one; the log does not say with how many satellites.
inline constexpr int RecordedSatellites = 8;

enum class Format { Vbo, Csv, Gpx, Kml, Laps };

struct ExportSession {
  std::string name;  // the recording's name
  RecordingSlot slot;
  LapDetection detection;
  std::optional<GeodeticLine> startGate;   // the start line on the Earth
  std::optional<GeodeticLine> finishGate;  // a separate finish line
  std::vector<GeodeticLine> splits;        // in driving order
  std::int64_t firstDay = 0;               // UTC days since 1970-01-01 of the first fix
  // The lap to export, from 1 (0: the whole session). Its samples run from the sample just
  // before the start crossing to the one just after the finish crossing.
  int lap = 0;
};

// Slot 1 of a loaded viewer, its laps and lines.
ExportSession sessionFromViewer(const CViewerModel& viewer, const std::string& name, std::int64_t firstDay);

// The day of the first fix of a slot whose file was last written at `modifiedUnixSeconds`:
// the last fix is taken as the one nearest before that time, then each midnight the clock
// crossed is counted back.
std::int64_t firstDayFromModified(const RecordingSlot& slot, std::int64_t modifiedUnixSeconds);

// Days since 1970-01-01 of a "YYYY-MM-DD" date; nullopt when it is no date.
std::optional<std::int64_t> parseIsoDate(const std::string& text);

// nullopt for an unknown format name.
std::optional<Format> parseFormat(const std::string& name);
const char* fileExtension(Format format);  // ".vbo", ".csv", ".gpx", ".kml", ".laps.csv"

// The file's whole content.
std::string exportVbo(const ExportSession& session);
std::string exportCsv(const ExportSession& session);
std::string exportGpx(const ExportSession& session);
std::string exportKml(const ExportSession& session);
std::string exportLaps(const ExportSession& session);
std::string exportSession(const ExportSession& session, Format format);

// Per sample: UTC seconds since 1970 (hundredths exact), and heading in degrees true.
std::vector<double> sampleUnixSeconds(const RecordingSlot& slot, std::int64_t firstDay);
std::vector<double> sampleHeadings(const RecordingSlot& slot);

}  // namespace kartivo::exporting

namespace kartivo::exporting {

// The time the file was last written, in Unix seconds; nullopt when it is not there.
std::optional<std::int64_t> fileModifiedUnixSeconds(const std::string& path);

// The Export command: slot 1's recording in every format, beside its log in the data folder
// (NAME.vbo, NAME.csv, NAME.gpx, NAME.kml, NAME.laps.csv), each written whole then renamed
// into place; the date from the log file. A recording read from NAME.vbo keeps that file as
// it is (no VBO written). `written` the paths saved, `failed` the first
// that could not be (the ones after it are not tried).
struct ExportResult {
  std::vector<std::string> written;
  std::string failed;
};
ExportResult exportBesideLog(const CViewerModel& viewer);

}  // namespace kartivo::exporting
