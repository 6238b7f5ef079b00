/*
 * Gives file-based tests a folder of their own: the constructor makes it, the helpers put its path
 * in front of plain names, and the destructor deletes the tree.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with its contents at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "kartivo-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    path_ += '/';
  }
  ~TempFolder() {
    // With an error code, remove_all reports a failed removal there and does not throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the folder a second time.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends with '/'.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

  void write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};
