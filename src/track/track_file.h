#pragma once
// The circuit (track) file: a results file holding line 1 alone, as the track dialog writes
// it with all 20 fields (see timing/circuit_line.h for the line itself).

#include <optional>
#include <string>

#include "track/circuit_line.h"

// The file of a circuit name: folder + name + ".resultat.txt", the suffix left out when
// the name already holds it.
std::string trackFilePath(const std::string& folder, const std::string& name);

// Creates or replaces the file with line 1 alone. The old file stays whole on failure.
bool writeTrackFile(const std::string& path, const TrackDefinition& track);
// Reads line 1 of a track or results file; nullopt when the file cannot be read.
std::optional<TrackLines> readTrackFile(const std::string& path);
