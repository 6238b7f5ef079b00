#pragma once
// Replacing a data file so that a crash, a full disk or a write error never leaves it half
// written: the new content goes to a temporary file in the same folder, is flushed to the
// disk, and only then takes the old file's name.

#include <string>
#include <string_view>

namespace kartivo {

// True when `path` now holds exactly `content`. What `path` names decides how:
//   - nothing, a regular file, or a symbolic link: replaced atomically as above (a link is
//     replaced by the file, its target untouched). On failure the previous file (if any) is
//     untouched and no temporary file is left behind. A new file gets mode 0666 less the
//     umask; a replaced one keeps its permission bits.
//   - a character device or a FIFO (/dev/null, a named pipe): written in place, never
//     replaced. A FIFO that no process reads fails at once rather than waiting for one.
//   - anything else (a folder, a block device, a socket): refused, false.
// Temporaries that a killed save of `path` left behind are removed first (TemporaryFile).
// The errno value of the call that failed, or 0 when `path` now holds `content` (EISDIR for
// a folder, EINVAL for a block device or a socket).
int replaceFileError(const std::string& path, std::string_view content);
// The same as true on success; on failure errno holds that error.
bool replaceFile(const std::string& path, std::string_view content);

// A temporary file beside a target, named "<target>.tmp.<pid>.<n>", for a save that renames
// it over the target. Making one first removes the temporaries of the same target that a
// killed save left: those whose process no longer runs, and those of this process that no
// TemporaryFile holds. The destructor removes the file unless it took the target's name.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // False when no temporary could be created (the folder is missing or read-only).
  bool isOpen() const { return fd_ >= 0; }
  // The errno value of the last call that failed (creating, writing or renaming), else 0.
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  // Sets the temporary's permission bits (those the target will have).
  void setMode(unsigned mode);
  // Writes `content`, flushes it to the disk and closes the file; false on any failure.
  bool writeAndClose(std::string_view content);
  // Renames the written temporary over the target and flushes the folder; false when the
  // rename failed (the temporary is then removed by the destructor).
  bool renameOverTarget();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  unsigned number_ = 0;
  bool written_ = false;
  bool renamed_ = false;
  int error_ = 0;
};

}  // namespace kartivo
