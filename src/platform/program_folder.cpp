/*
 * Decides which folder the program keeps its data in and finds files there by suffix. A folder set
 * by option wins; otherwise the location of the running executable chooses between the user's data
 * folder and the executable's own. The option is shared state, read afresh on each call, so
 * setting it affects later calls only. Failures come back as empty strings, empty lists or false.
 */
#include "platform/program_folder.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {
std::string& folderOption() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string executableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink neither ends the text with a zero nor reports truncation, so a result that fills the
  // buffer is treated as cut off.
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

bool isInstalledProgramFolder(const std::string& folder) {
  constexpr std::string_view bin = "/bin/";
  return folder.size() >= bin.size() && folder.compare(folder.size() - bin.size(), bin.size(), bin) == 0;
}

std::string userDataFolder() {
  // The XDG base directory rules ignore relative values.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    std::string folder = xdg;
    if (folder.back() != '/') folder += '/';
    return folder + "kartivo/";
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home + ".local/share/kartivo/";
}

bool usesUserDataFolder() { return folderOption().empty() && isInstalledProgramFolder(executableFolder()); }

std::string programFolder() {
  const std::string& option = folderOption();
  if (!option.empty()) return option.back() == '/' ? option : option + '/';
  std::string folder = executableFolder();
  if (isInstalledProgramFolder(folder)) return userDataFolder();
  return folder;
}

bool createFolders(const std::string& folder) {
  if (folder.empty()) return false;
  // Creates one level per pass: "/a/b/" makes "/a", then "/a/b", and stops at the final slash.
  // Searching from 1 skips the root.
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos || at + 1 >= folder.size()) break;
  }
  struct stat st {};
  // EEXIST above also covers a plain file of that name, so the final check asks for a folder.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void setProgramFolder(std::string folder) { folderOption() = std::move(folder); }

std::vector<std::string> findFilesWithSuffix(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  const std::string dirPath = folder.empty() ? std::string("/") : folder;
  DIR* dir = ::opendir(dirPath.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
    if (name == "." || name == "..") continue;
    bool file = entry->d_type == DT_REG;
    // Some file systems give no entry type, and a link must be followed to learn what it points
    // to; stat settles both.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      const std::string full = (dirPath.back() == '/' ? dirPath : dirPath + '/') + std::string(name);
      file = ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (file) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string nameBeforeSuffix(std::string_view fileName, std::string_view suffix) {
  // Searching for an empty suffix would match at 0 and give an empty name, so it counts as not
  // found.
  const std::size_t at = suffix.empty() ? std::string_view::npos : fileName.find(suffix);
  return std::string(fileName.substr(0, at));
}

}  // namespace platform
