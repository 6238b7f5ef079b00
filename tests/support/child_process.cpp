/*
 * Runs a program with its standard output and error on pipes and collects both as text. The output
 * is read only inside pump, which errLine and wait call while they watch the clock, so the texts
 * do not grow between calls. The process id is positive only while there is a child to reap.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
  int out[2], err[2];
  // Close-on-exec keeps the pipe descriptors out of the child, which gets only the copies made as
  // 1 and 2.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // argv needs writable strings, and this copy keeps them alive until the spawn returns.
  std::vector<std::string> store = args;
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

ChildProcess::~ChildProcess() {
  stop(SIGKILL);
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ChildProcess::pump(int ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (::poll(fds, 2, ms) <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i)
    if (fds[i].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits for the whole line: "pty: /dev/pts/3" gives "/dev/pts/3" only once its line end has
// arrived. Empty on timeout.
std::string ChildProcess::errLine(const std::string& prefix, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::size_t at = err.find(prefix);
    if (at != std::string::npos) {
      const std::size_t eol = err.find('\n', at);
      if (eol != std::string::npos) return err.substr(at + prefix.size(), eol - at - prefix.size());
    }
    pump(20);
  }
  return {};
}

int ChildProcess::wait(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      for (int i = 0; i < 10; ++i) pump(5);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reading while waiting keeps a child from blocking on a full pipe and never exiting.
    pump(20);
  }
  return -1;
}

void ChildProcess::stop(int signal) {
  // Without this guard a pid of -1 would make kill signal every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
