#pragma once
// Where the data files live, and the search of a folder for them.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running program file (/proc/self/exe), ending with '/'; empty when
// it cannot be found. The path is kept as it is, never lower-cased.
std::string executableFolder();

// True when `folder` (ending with '/') is the bin folder of an installed prefix, such as
// /usr/bin/ or /usr/local/bin/: a folder named bin, which no build folder is.
bool isInstalledProgramFolder(const std::string& folder);

// The user's data folder: $XDG_DATA_HOME/kartivo/ when that is an absolute path, else
// ~/.local/share/kartivo/ (HOME, else the password database). Empty when no home is known.
std::string userDataFolder();

// The program folder: the one set by setProgramFolder (the command-line option, or a
// test); else, for an installed program (isInstalledProgramFolder), userDataFolder();
// else executableFolder(). It ends with '/' unless empty.
std::string programFolder();
// True when programFolder() is userDataFolder(): no option set, the program installed.
bool usesUserDataFolder();

// Makes `folder` and the missing folders above it (mode 0700, as the data folders of the
// user's home are made). True when it is a folder afterwards.
bool createFolders(const std::string& folder);
// Empty goes back to the executable's folder.
void setProgramFolder(std::string folder);

// The names (not paths) of the files of `folder` whose name ends with `suffix`, sorted
// by byte value; folders are left out. Empty when the folder cannot be read.
std::vector<std::string> findFilesWithSuffix(const std::string& folder, std::string_view suffix);

// The part of a file name before the first occurrence of `suffix` (the whole name when
// it has none): the track or recording name of a data file.
std::string nameBeforeSuffix(std::string_view fileName, std::string_view suffix);

}  // namespace platform
