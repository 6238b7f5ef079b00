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

// One line of the file (without its line end). A line record is recognised by its marker
// in field 4; any other line with at least 7 fields is a fix record, its fields 8 and
// following read as code/value pairs (an unpaired last field is dropped). nullopt for a
// line that is neither.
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
