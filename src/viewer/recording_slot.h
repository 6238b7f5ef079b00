#pragma once
// One recording slot of the viewer: the samples of a trajectory log and the laps found in
// them. Slot 1 is the recording shown in red, slot 2 the one shown in green.
//
// Samples are kept as the texts of their log fields and, beside them, as the numbers those
// texts convert to (an empty text is 0), so that nothing is parsed again at each use. A copy
// of a slot shares its sample columns until one of the two changes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "timing/trajectory_log.h"
#include "viewer/shared_column.h"
#include "viewer/text_column.h"

// Value series: 0 the GPS speed (km/h), 1 to 21 the parameters of the parameter table.
inline constexpr int SeriesCount = 22;
inline constexpr int GpsSpeedSeries = 0;
inline constexpr int EngineSpeedSeries = 12;
inline constexpr int VehicleSpeedSeries = 13;
inline constexpr int EngagedGearSeries = 18;

// A line record of the log ("ligne depart" / "ligne arrive"): one end of a line.
struct LineMark {
  LineKind kind = LineKind::Start;
  double x = 0, y = 0;            // planar metres, fields 5 and 6
  std::string xText, yText;       // as written
  std::size_t samplesBefore = 0;  // fix records read before it
  bool operator==(const LineMark&) const = default;
};

struct RecordingSlot {
  // Per sample (all of the same length, the sample count).
  TextColumn xText, yText;                  // fields 5 and 6: planar X and Y, metres
  SharedColumn<std::uint32_t> sampleTime;    // field 4: UTC hundredths since midnight
  SharedColumn<double> latitude, longitude;  // fields 1 and 2, degrees
  SharedColumn<double> altitude;             // field 3, metres
  SharedColumn<double> x, y;                 // xText and yText as numbers
  // Per series: entry n belongs to sample n; a series stops after its last value, and a
  // sample without a value of the series holds the empty text. Series 0 is field 7.
  std::array<TextColumn, SeriesCount> seriesText;
  std::array<SharedColumn<double>, SeriesCount> seriesValue;  // the same as numbers
  std::vector<LineMark> lineMarks;                           // in file order

  // Per completed lap (lapFirstSample may hold one entry more: a lap begun, not finished).
  std::vector<std::string> lapTimeText;
  std::vector<std::uint32_t> lapFirstSample;                       // the sample just before the start crossing
  std::vector<std::uint32_t> lapLastSample;                        // the sample just after the finish crossing
  std::vector<std::uint32_t> lapDistance;                          // metres, rounded
  std::array<std::vector<std::uint32_t>, SeriesCount> lapMaximum;  // per series, rounded, at least 0

  std::size_t sampleCount() const { return sampleTime.size(); }
  int lapCount() const { return static_cast<int>(lapLastSample.size()); }
  // A lap index is usable only when it designates a completed lap.
  bool designatesLap(int index) const { return index >= 0 && index < lapCount(); }
  bool hasSeries(int series) const { return !seriesText[static_cast<std::size_t>(series)].empty(); }

  void clearSamples();
  void clearLaps();
  // Gives back the room the sample lists grew into while being read.
  void shrinkSamples();
  bool operator==(const RecordingSlot&) const = default;
};
