// The layers as the build has them: every include of the system's code (src/) names a header
// of its own library or of one that library links, directly or through others. An upward
// include (a core file including a screen, the geometry including the session) compiles,
// since every library sees the whole src/ folder; this check refuses it, and every build runs
// it (check_layers). The libraries, their sources and their links come from the build itself
// (layers.txt, written by CMake).
//
// A header belongs to the library that compiles the .cpp of the same name; a header with no
// .cpp belongs to the first library of its folder (or of the nearest folder above it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
  std::string folder;
  std::vector<std::string> sources;
  std::vector<std::string> links;
};

std::vector<std::string> splitAt(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, sep);)
    if (!item.empty()) out.push_back(item);
  return out;
}

struct Layers {
  std::vector<std::string> order;  // libraries in the order the build declares them
  std::map<std::string, Library> libraries;
  std::map<std::string, std::string> ownerOfSource;  // "timing/lap_timer.cpp" -> library

  // The library a file of src/ belongs to; empty when none does (a program's main).
  std::string owner(const std::string& path) const {
    if (const auto it = ownerOfSource.find(path); it != ownerOfSource.end()) return it->second;
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0) {
      const std::string cpp = path.substr(0, path.size() - 2) + ".cpp";
      if (const auto it = ownerOfSource.find(cpp); it != ownerOfSource.end()) return it->second;
      for (fs::path folder = fs::path(path).parent_path(); !folder.empty(); folder = folder.parent_path()) {
        for (const std::string& name : order)
          if (libraries.at(name).folder == folder.string()) return name;
      }
    }
    return {};
  }

  // A library and every library it reaches through its links.
  std::set<std::string> reach(const std::string& name) const {
    std::set<std::string> seen;
    std::vector<std::string> todo{name};
    while (!todo.empty()) {
      const std::string next = todo.back();
      todo.pop_back();
      if (!seen.insert(next).second) continue;
      if (const auto it = libraries.find(next); it != libraries.end())
        for (const std::string& link : it->second.links) todo.push_back(link);
    }
    return seen;
  }
};

Layers readLayers(const std::string& path) {
  Layers layers;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find('|', start)) != std::string::npos; start = at + 1)
      f.push_back(line.substr(start, at - start));
    f.push_back(line.substr(start));
    if (f.size() != 4) continue;
    Library library{f[1], splitAt(f[2], ','), splitAt(f[3], ',')};
    for (const std::string& source : library.sources) layers.ownerOfSource[source] = f[0];
    layers.order.push_back(f[0]);
    layers.libraries[f[0]] = library;
  }
  return layers;
}

TEST(Layers, EveryIncludeNamesAHeaderOfALibraryBelow) {
  const Layers layers = readLayers(KARTIVO_BINARY_DIR "/layers.txt");
  ASSERT_GT(layers.libraries.size(), 20u) << "no layers.txt from the build";
  ASSERT_TRUE(layers.libraries.count("kartivo_timing") && layers.libraries.count("kartivo_session"));

  const fs::path src = KARTIVO_SOURCE_DIR "/src";
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> upward;
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    const std::string owner = layers.owner(file);
    if (owner.empty()) continue;  // a program's main: it may use any library it links
    const std::set<std::string> allowed = layers.reach(owner);
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      if (!fs::exists(src / header)) continue;  // generated, or beside the file
      const std::string target = layers.owner(header);
      ++checked;
      if (!target.empty() && !allowed.count(target))
        upward.push_back(file + ":" + std::to_string(number) + " (" + owner + ") includes " + header + " (" + target +
                         ")");
    }
  }
  EXPECT_GT(checked, 300);
  std::string list;
  for (const std::string& u : upward) list += "\n  " + u;
  EXPECT_TRUE(upward.empty()) << "includes the build does not allow:" << list;
}

}  // namespace
