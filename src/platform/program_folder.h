#pragma once
// Where the data files live, and the search of a folder for them.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running program file (/proc/self/exe), ending with '/'; empty when
// it cannot be found. The path is kept as it is, never lower-cased.
std::string executableFolder();

// The program folder: the one set by setProgramFolder (the command-line option, or a
// test), else executableFolder(). It ends with '/' unless empty.
std::string programFolder();
// Empty goes back to the executable's folder.
void setProgramFolder(std::string folder);

// The names (not paths) of the files of `folder` whose name ends with `suffix`, sorted
// by byte value; folders are left out. Empty when the folder cannot be read.
std::vector<std::string> findFilesWithSuffix(const std::string& folder, std::string_view suffix);

// The part of a file name before the first occurrence of `suffix` (the whole name when
// it has none): the track or recording name of a data file.
std::string nameBeforeSuffix(std::string_view fileName, std::string_view suffix);

}  // namespace platform
