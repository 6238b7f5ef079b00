#pragma once
// The trajectory log NAME.log.txt: every recorded fix and the timing lines placed, one
// record per line, CR LF, fields separated by ';', no header. A file may hold several runs
// one after another.
//
//   fix:     lat;lon;altitude;hh:mm:ss:cc;X;Y;km/h   ("%f" each, times "%02d"), then
//            ";code;value" ("%ld;%.2lf") for each OBD parameter polled
//   line:    ?;?;?;ligne depart;X;Y;0   twice, end A then end B, when the start line is
//            placed; "ligne arrive" for a separate finish line
// X and Y are the planar coordinates of geodeticToPlanar.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/geometry.h"

inline constexpr const char* LogFileSuffix = ".log.txt";

struct ObdPair {
  long code = 0;  // OBD-II PID, decimal
  double value = 0;
  bool operator==(const ObdPair&) const = default;
};

struct FixRecord {
  double latitude = 0, longitude = 0, altitude = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;  // UTC of the GGA position
  double x = 0, y = 0;                                   // planar metres
  double speedKmh = 0;
  std::vector<ObdPair> obd;
  bool operator==(const FixRecord&) const = default;
};

enum class LineKind { Start, Finish };

struct LineRecord {
  LineKind kind = LineKind::Start;
  double x = 0, y = 0;  // one end of the line
  bool operator==(const LineRecord&) const = default;
};

using LogRecord = std::variant<FixRecord, LineRecord>;

// Record texts with their CR LF.
std::string formatFixRecord(const FixRecord& record);
std::string formatLineRecord(const LineRecord& record);
// The pair of a placed line: end A then end B.
std::string formatLineRecords(const TrackLine& line, LineKind kind);

// How a line of the log is read. The defaults read the records as they are written here
// (parseLogRecord); the viewer reads with every rule on (ViewerLogRules, recording_log.h).
struct LogReadRules {
  // A line record is any line in which "ligne" occurs after its first character: "depart"
  // makes it a start-line end, else "arrive" a finish-line end, and any other such line is
  // skipped. Off: a line whose field 4 is the marker.
  bool markerInLine = false;
  // A fix record that no car on the Earth gives is skipped: latitude, longitude or altitude
  // off the Earth, planar X or Y beyond 7,000 km, a speed off [0, 1000] km/h, a clock beyond
  // the day.
  bool onEarthOnly = false;
  // The OBD pairs end at the first empty code or value.
  bool pairsEndAtEmpty = false;
  // In a line cut at the reader's limit, the last field is not used: a fix whose speed was
  // cut is skipped, and the pair whose value was cut is dropped.
  bool dropCutField = false;
};
inline constexpr LogReadRules ViewerLogRules{true, true, true, true};

// One line of the log as read: its kind, its numbers and the texts they were read from
// (views into the line).
struct LogLine {
  enum class Kind { None, Fix, Line };
  Kind kind = Kind::None;
  LineKind lineKind = LineKind::Start;  // of a line record
  std::string_view xText, yText;        // fields 5 and 6, both kinds
  double x = 0, y = 0;
  // Of a fix record.
  double latitude = 0, longitude = 0, altitude = 0, speedKmh = 0;
  std::string_view clockText, speedText;  // fields 4 and 7
  std::uint32_t clock = 0;                // clockText in hundredths, with onEarthOnly
  bool hasPairs = false;                  // fields follow field 7
  std::string_view pairs;                 // those fields, "code;value;..."
  bool cut = false;                       // the line was cut at the reader's limit
};

// One line of the file (without its line end); `cut` when the reader cut it at its limit.
// Without markerInLine, a line with at least 7 fields that is no line record is a fix
// record; fewer fields make no record.
LogLine readLogLine(std::string_view line, bool cut, const LogReadRules& rules);

// The OBD pairs of a fix record, from field 8 on: code, value, code, value... An unpaired
// last field is dropped.
class LogPairReader {
 public:
  LogPairReader(const LogLine& line, const LogReadRules& rules);
  // The next pair: its code as textToLong reads it and its value's text; false past the last.
  bool next(long& code, std::string_view& value);

 private:
  std::string_view rest_;
  bool more_;
  bool cut_;
  LogReadRules rules_;
};

// A line as a typed record (the default rules); nullopt for a line that is none.
std::optional<LogRecord> parseLogRecord(std::string_view line);
std::vector<LogRecord> parseTrajectoryLog(std::string_view bytes);
// nullopt when the file cannot be opened for reading.
std::optional<std::vector<LogRecord>> readTrajectoryLog(const std::string& path);

// The log as the timing screen writes it: every record goes to the file with one write
// call, so what a step recorded is in the file when the step returns.
class TrajectoryLogWriter {
 public:
  TrajectoryLogWriter() = default;
  ~TrajectoryLogWriter() { close(); }
  TrajectoryLogWriter(const TrajectoryLogWriter&) = delete;
  TrajectoryLogWriter& operator=(const TrajectoryLogWriter&) = delete;

  // Append: the existing file, written at its end. Otherwise the file is created anew. When
  // that fails (an absent file in append mode), one more try creating it. False when the
  // file cannot be opened at all.
  bool open(const std::string& path, bool append);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // One record. False when it could not be written whole (a full card): the bytes that did
  // go out are cut off again, so the file holds whole records only; where that fails they
  // are ended by a line end, then or before the next record, never joined to another.
  bool write(std::string_view record);
  // A write failed since the log was opened.
  bool failed() const { return failed_; }
  // The errno of the last open or write that failed; 0 when none has.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool torn_ = false;  // the last record was cut: a line end is owed
  bool failed_ = false;
};
