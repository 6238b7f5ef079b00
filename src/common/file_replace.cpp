/*
 * Saves content by one of two routes that replaceFileError picks from what the path names:
 * straight into a character device or FIFO, or through a TemporaryFile for a regular file, a link
 * or a new name. On the second route the order is fixed: create, setMode, writeAndClose,
 * renameOverTarget, each needing the one before except the optional setMode. Threads share a
 * counter and a locked set of numbers in use, which keeps one save's clean-up off another's
 * temporary.
 */
#include "common/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/write_all.h"

namespace kartivo {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// The numbers of this process's temporaries that a TemporaryFile holds now.
std::mutex activeMutex;
// Guarded by activeMutex. Needed because the pid in a name cannot tell a live temporary of this
// process from an abandoned one.
std::set<unsigned> activeNumbers;

bool isActive(unsigned number) {
  std::lock_guard<std::mutex> lock(activeMutex);
  return activeNumbers.count(number) != 0;
}

void setActive(unsigned number, bool active) {
  std::lock_guard<std::mutex> lock(activeMutex);
  if (active)
    activeNumbers.insert(number);
  else
    activeNumbers.erase(number);
}

// "a.txt" gives ".", "/a.txt" gives "/", "/d/a.txt" gives "/d".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Digits only, at most `maxDigits` of them.
bool parseNumber(std::string_view text, std::size_t maxDigits, unsigned long long& value) {
  // Callers pass 10 as the limit, so the value stays below 10^10 and cannot overflow.
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// "<pid>.<n>", the end of a temporary's name.
bool parseSuffix(std::string_view suffix, long& pid, unsigned& number) {
  const std::size_t dot = suffix.find('.');
  if (dot == std::string_view::npos) return false;
  unsigned long long p = 0, n = 0;
  if (!parseNumber(suffix.substr(0, dot), 10, p) || !parseNumber(suffix.substr(dot + 1), 10, n)) return false;
  // Ten digits can still exceed both types, hence the range check. Pid 0 is refused because kill
  // would take it as the caller's process group.
  if (p == 0 || p > 0x7FFFFFFF || n > 0xFFFFFFFFull) return false;
  pid = static_cast<long>(p);
  number = static_cast<unsigned>(n);
  return true;
}

// Removes the temporaries of `target` left by saves that can no longer finish.
void removeStaleTemporaries(const std::string& target) {
  const std::string prefix = nameOf(target) + ".tmp.";
  DIR* dir = ::opendir(folderOf(target).c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    long pid = 0;
    unsigned number = 0;
    const std::string_view suffix = name.substr(prefix.size());
    if (!parseSuffix(suffix, pid, number)) continue;
    // kill would report our own pid as running, so the active set decides here; this also catches
    // leftovers of an earlier process that had the same pid.
    if (pid == self) {
      if (isActive(number)) continue;
    } else if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
      continue;  // its process still runs (or is another user's)
    }
    // Names are copied because the view points into readdir's entry, and removed after the scan so
    // that the folder does not change under it.
    stale.push_back(target + ".tmp." + std::string(suffix));
  }
  ::closedir(dir);
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// Writes to a FIFO or a device through its own name. A reader that goes away makes the
// write fail instead of raising SIGPIPE.
bool writeInPlace(const std::string& path, std::string_view content) {
  // O_NONBLOCK: a FIFO without a reader fails (ENXIO) instead of waiting for one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Checked again on the open descriptor, since the path may name something else by now than when
  // the caller looked.
  bool ok = ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
  // Blocking writes from here: a reader slower than us is waited for.
  const int flags = ok ? ::fcntl(fd, F_GETFL) : -1;
  ok = ok && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  if (ok) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE pending before the write belongs to someone else and must stay pending.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ok = writeAll(fd, content);
    // Takes back the SIGPIPE our own write raised; left pending, it would be delivered once the
    // old mask returns.
    if (!ok && errno == EPIPE && !alreadyPending) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ok = ::close(fd) == 0 && ok;
  return ok;
}

}  // namespace

TemporaryFile::TemporaryFile(std::string target) : target_(std::move(target)) {
  if (target_.empty()) return;
  removeStaleTemporaries(target_);
  const std::string stem = target_ + ".tmp." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned number = temporaryCounter++;
    // Held before it exists, so that a clean-up in another thread never takes it for stale.
    setActive(number, true);
    path_ = stem + std::to_string(number);
    // O_EXCL refuses a name that already exists, so a leftover file is not overwritten; the loop
    // then tries the next number.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      number_ = number;
      return;
    }
    // Saved first, as setActive may change errno.
    const int error = errno;
    setActive(number, false);
    error_ = error;
    if (error != EEXIST) break;
  }
  // An empty path tells the destructor that there is no file to remove and no number to release.
  path_.clear();
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (path_.empty()) return;
  if (!renamed_) ::unlink(path_.c_str());
  setActive(number_, false);
}

void TemporaryFile::setMode(unsigned mode) {
  // The mask drops the file type from st_mode: 0100644 becomes 0644. After writeAndClose the
  // descriptor is gone and this does nothing.
  if (fd_ >= 0) ::fchmod(fd_, static_cast<mode_t>(mode & 07777));
}

bool TemporaryFile::writeAndClose(std::string_view content) {
  if (fd_ < 0) return false;
  bool ok = writeAll(fd_, content);
  // Flushed before the rename, or a crash could leave the new name on missing data.
  ok = ok && ::fsync(fd_) == 0;
  if (!ok) error_ = errno;
  // A close error is recorded only if nothing failed earlier, so the first cause is kept.
  if (::close(fd_) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  fd_ = -1;
  written_ = ok;
  return ok;
}

bool TemporaryFile::renameOverTarget() {
  // An incomplete temporary must not take the target's name.
  if (!written_ || renamed_) return false;
  if (::rename(path_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    return false;
  }
  renamed_ = true;
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  // True even if the folder flush failed, because the target already holds the new content.
  return true;
}

int replaceFileError(const std::string& path, std::string_view content) {
  if (path.empty()) return ENOENT;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Cleared so that a refusal that sets no errno is reported as EIO, not as a stale value.
      errno = 0;
      if (writeInPlace(path, content)) return 0;
      return errno != 0 ? errno : EIO;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return EINVAL;
  }
  TemporaryFile temporary(path);
  if (!temporary.isOpen()) return temporary.error() != 0 ? temporary.error() : EIO;
  // stat follows a link where lstat did not, so a replaced link gets the permission bits of the
  // file it pointed to.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) temporary.setMode(st.st_mode);
  if (temporary.writeAndClose(content) && temporary.renameOverTarget()) return 0;
  return temporary.error() != 0 ? temporary.error() : EIO;
}

bool replaceFile(const std::string& path, std::string_view content) {
  const int error = replaceFileError(path, content);
  // Set after the temporary's destructor has run, since its calls may change errno.
  if (error != 0) errno = error;
  return error == 0;
}

}  // namespace kartivo
