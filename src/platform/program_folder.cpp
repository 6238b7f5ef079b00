#include "platform/program_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::string programFolder() {
  const std::string& option = folderOption();
  if (option.empty()) return executableFolder();
  return option.back() == '/' ? option : option + '/';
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
  const std::size_t at = suffix.empty() ? std::string_view::npos : fileName.find(suffix);
  return std::string(fileName.substr(0, at));
}

}  // namespace platform
