// Atomic replacement of data files: what is renamed over and what is written in place, and
// the temporaries that killed saves leave.
#include "common/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "../platform/temp_folder.h"

namespace {

std::set<std::string> namesIn(const TempFolder& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t typeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The id of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A save of `target` killed after writing its temporary: the temporary stays.
void killedSave(const std::string& target) {
  const pid_t child = ::fork();
  if (child == 0) {
    kartivo::TemporaryFile temporary(target);
    temporary.writeAndClose("half a fi");
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(ReplaceFile, RegularFileIsReplacedWholeAndKeepsItsMode) {
  TempFolder dir;
  const std::string path = dir.file("a.resultat.txt");
  ASSERT_TRUE(kartivo::replaceFile(path, "one"));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(kartivo::replaceFile(path, "two"));
  EXPECT_EQ(dir.read("a.resultat.txt"), "two");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"a.resultat.txt"});
}

// A FIFO is written through, not replaced by a regular file. The content is larger than a
// pipe holds, so the save waits for the reader.
TEST(ReplaceFile, FifoWithAReaderIsWrittenInPlace) {
  TempFolder dir;
  const std::string path = dir.file("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string content(300000, 'x');
  std::string received;
  std::thread drain([&] {
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < content.size() && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0)
        received.append(buf, static_cast<std::size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool ok = kartivo::replaceFile(path, content);
  drain.join();
  ::close(reader);
  EXPECT_TRUE(ok);
  EXPECT_EQ(received.size(), content.size());
  EXPECT_EQ(typeOf(path), static_cast<mode_t>(S_IFIFO));
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"pipe"});
}

// Nobody reads: the save fails at once instead of waiting, and the FIFO stays.
TEST(ReplaceFile, FifoWithoutReaderFailsAtOnce) {
  TempFolder dir;
  const std::string path = dir.file("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(kartivo::replaceFile(path, "laps"));
  EXPECT_EQ(typeOf(path), static_cast<mode_t>(S_IFIFO));
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"pipe"});
}

// A reader that goes away mid-write fails the save; the process gets no SIGPIPE.
TEST(ReplaceFile, FifoWhoseReaderLeavesFailsWithoutSignal) {
  TempFolder dir;
  const std::string path = dir.file("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::thread leave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(reader);
  });
  EXPECT_FALSE(kartivo::replaceFile(path, std::string(1 << 20, 'x')));
  leave.join();
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_EQ(typeOf(path), static_cast<mode_t>(S_IFIFO));
}

// The null device under another name (making one needs CAP_MKNOD): written through and
// still a device afterwards.
TEST(ReplaceFile, CharacterDeviceIsWrittenInPlace) {
  TempFolder dir;
  const std::string path = dir.file("null");
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  const int probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) GTEST_SKIP() << "device nodes do not open in this folder";
  ::close(probe);
  EXPECT_TRUE(kartivo::replaceFile(path, "1;58''6;0''0\r\n"));
  EXPECT_EQ(typeOf(path), static_cast<mode_t>(S_IFCHR));
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"null"});
}

TEST(ReplaceFile, FolderIsRefused) {
  TempFolder dir;
  std::filesystem::create_directory(dir.file("track.resultat.txt"));
  errno = ENOTTY;  // whatever an earlier call left: the error is this call's own
  EXPECT_EQ(kartivo::replaceFileError(dir.file("track.resultat.txt"), "x"), EISDIR);
  EXPECT_FALSE(kartivo::replaceFile(dir.file("track.resultat.txt"), "x"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(typeOf(dir.file("track.resultat.txt")), static_cast<mode_t>(S_IFDIR));
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"track.resultat.txt"});
}

// Each failure says why, from the call that failed: a missing folder, a read-only one.
TEST(ReplaceFile, ErrorsComeFromTheCallThatFailed) {
  TempFolder dir;
  EXPECT_EQ(kartivo::replaceFileError(dir.file("missing/track.resultat.txt"), "x"), ENOENT);
  EXPECT_EQ(kartivo::replaceFileError("", "x"), ENOENT);
  EXPECT_EQ(kartivo::replaceFileError(dir.file("track.resultat.txt"), "x"), 0);
  EXPECT_EQ(dir.read("track.resultat.txt"), "x");
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    EXPECT_EQ(kartivo::replaceFileError(dir.file("track.resultat.txt"), "y"), EACCES);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(dir.read("track.resultat.txt"), "x");
  }
}

// A link is replaced by the file; what it pointed to stays as it was.
TEST(ReplaceFile, SymbolicLinkIsReplacedNotFollowed) {
  TempFolder dir;
  dir.write("elsewhere", "keep");
  ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("track.resultat.txt").c_str()), 0);
  ASSERT_TRUE(kartivo::replaceFile(dir.file("track.resultat.txt"), "new"));
  EXPECT_EQ(typeOf(dir.file("track.resultat.txt")), static_cast<mode_t>(S_IFREG));
  EXPECT_EQ(dir.read("track.resultat.txt"), "new");
  EXPECT_EQ(dir.read("elsewhere"), "keep");
}

// The next save removes what killed saves of the same file left, and nothing else: not
// the temporaries of a process that still runs, nor those of another file.
TEST(ReplaceFile, NextSaveRemovesTemporariesOfKilledSaves) {
  TempFolder dir;
  const std::string target = dir.file("track.resultat.txt");
  killedSave(target);
  ASSERT_EQ(namesIn(dir).size(), 1u) << "the killed save left no temporary";
  const std::string ended = std::to_string(endedProcess());
  const std::string self = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  dir.write("track.resultat.txt.tmp." + ended + ".7", "x");
  dir.write("track.resultat.txt.tmp." + self + ".4000000000", "x");  // this process, held by none
  dir.write("track.resultat.txt.tmp." + running + ".2", "x");
  dir.write("other.resultat.txt.tmp." + ended + ".1", "x");
  dir.write("track.resultat.txt.tmp.notes", "x");

  ASSERT_TRUE(kartivo::replaceFile(target, "laps"));
  EXPECT_EQ(namesIn(dir),
            (std::set<std::string>{"track.resultat.txt", "track.resultat.txt.tmp." + running + ".2",
                                   "other.resultat.txt.tmp." + ended + ".1", "track.resultat.txt.tmp.notes"}));
  EXPECT_EQ(dir.read("track.resultat.txt"), "laps");
}

// A temporary in use in this process is not taken for a stale one.
TEST(ReplaceFile, TemporaryInUseSurvivesAnotherSave) {
  TempFolder dir;
  const std::string target = dir.file("a.txt");
  kartivo::TemporaryFile held(target);
  ASSERT_TRUE(held.isOpen());
  ASSERT_TRUE(kartivo::replaceFile(target, "first"));
  EXPECT_TRUE(std::filesystem::exists(held.path()));
  ASSERT_TRUE(held.writeAndClose("second"));
  ASSERT_TRUE(held.renameOverTarget());
  EXPECT_EQ(dir.read("a.txt"), "second");
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"a.txt"});
}

}  // namespace
