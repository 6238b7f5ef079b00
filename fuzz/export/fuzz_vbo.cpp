// Any file content read as another logger's VBO file: parsed, turned into NMEA and into a
// trajectory log, the log read into a viewer slot and timed on the file's own lines, then
// written out in every export format. Every step gives a defined result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/session_export.h"
#include "export/vbo_file.h"
#include "viewer/lap_detection.h"
#include "viewer/recording_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ex = kartivo::exporting;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ex::looksLikeVbo(bytes);
  std::string error;
  const auto file = ex::parseVbo(bytes, error);
  if (!file) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (file->samples.empty()) std::abort();
  const std::string nmea = ex::vboAsNmea(*file);
  ex::ExportSession session;
  session.name = "fuzz";
  parseRecording(ex::vboAsTrajectoryLog(*file), session.slot);
  if (session.slot.sampleCount() > file->samples.size()) std::abort();
  LapLines lines;
  if (file->start) {
    lines.start = planarLine(*file->start);
    lines.finish = file->finish ? planarLine(*file->finish) : lines.start;
    lines.definition = TrackDefinition{*file->start, file->finish};
    session.startGate = file->start;
    session.finishGate = file->finish;
  }
  lines.splits = file->splits;
  session.splits = file->splits;
  session.detection = findLaps(session.slot, lines, false);
  storeLaps(session.slot, session.detection);
  session.firstDay = file->day.value_or(0);
  for (ex::Format f : {ex::Format::Vbo, ex::Format::Csv, ex::Format::Gpx, ex::Format::Kml, ex::Format::Laps})
    ex::exportSession(session, f);
  return 0;
}
