#pragma once
// The settings the timing presenter works with, filled by its owner (the settings dialog's
// fields, or a command line).

#include <optional>
#include <string>

struct TimingSettings {
  std::string programFolder;          // where the data files are; ends with '/' (or empty)
  std::string trackName = "circuit";  // Fichier: base name of the results and log files
  bool separateFinish = false;        // ArriveDifferente
  bool recordTracks = false;          // Log: write the trajectory log
  bool appendLog = true;              // Ajout: 1 append, 0 ask before deleting earlier records
  bool checkSignal = true;            // SignalFiable: a fix needs more than 4 satellites in use
  bool obdEnabled = false;            // OBD: fix records carry the OBD pairs
  bool hundredths = false;            // Centiemes: times shown to the hundredth (files keep tenths)
  // No track chosen (the track name is still the default one): when no track file has that
  // name either, the first usable fix picks the circuit among the program folder's tracks.
  bool findCircuit = false;

  // Explicit file paths, used instead of folder + track name + suffix when not empty.
  std::string logPath;
  std::string resultsPath;
  // The split lines: none given, the splits file beside the results file (NAME.splits.txt);
  // an empty path, no splits.
  std::optional<std::string> splitsPath;
};
