#pragma once
// The program's platform options, taken from its command line:
//   --config-dir DIR       folder of the settings file (else $KARTIVO_CONFIG_DIR,
//                          $XDG_CONFIG_HOME/kartivo, ~/.config/kartivo)
//   --program-folder DIR   folder of the data files: tracks, logs, results, go.wav
//                          (else the folder of the program file; for an installed
//                          program, the user's data folder: userDataFolder())
// Both also take the form --option=DIR.

#include <string>
#include <vector>

namespace platform {

// Applies the options found (setConfigFolderOption, setProgramFolder) and returns the
// other arguments, argv[0] first. An option without its folder sets `error` (when given)
// and is dropped.
std::vector<std::string> takePlatformOptions(int argc, const char* const* argv, std::string* error = nullptr);

}  // namespace platform
