#include "track/track_file.h"

#include "common/file_replace.h"
#include "common/text_records.h"

std::string trackFilePath(const std::string& folder, const std::string& name) {
  // The suffix counts wherever it stands in the name, not only at its end.
  if (name.find(ResultsFileSuffix) != std::string::npos) return folder + name;
  return resultsFilePath(folder, name);
}

bool writeTrackFile(const std::string& path, const TrackDefinition& track) {
  return kartivo::replaceFile(path, trackFileLine(track));
}

std::optional<TrackLines> readTrackFile(const std::string& path) {
  kartivo::TextLineReader reader;
  if (!reader.open(path)) return std::nullopt;
  std::string line;
  reader.readLine(line);
  return parseTrackFileLine(line);
}
