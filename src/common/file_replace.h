#pragma once
// Replacing a data file so that a crash, a full disk or a write error never leaves it half
// written: the new content goes to a temporary file in the same folder, is flushed to the
// disk, and only then takes the old file's name.

#include <string>
#include <string_view>

namespace kartivo {

// True when `path` now holds exactly `content`. On failure the previous file (if any) is
// untouched and no temporary file is left behind. A new file gets mode 0666 less the umask;
// a replaced one keeps its permission bits.
bool replaceFile(const std::string& path, std::string_view content);

}  // namespace kartivo
