/*
 * Runs a program with posix_spawn, gathers its streams through pipes until they reach end of file,
 * then reaps it and splits the wait status into exit code and signal. One poll loop serves both
 * pipes, so a program that fills one is not left blocked while the other is read. The same loop
 * drives the tick callback and the time limit, waking at least about every 20 ms.
 */
#include "support/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace testsupport {

namespace {

// The result points into the strings, which must outlive it and stay unchanged; the closing null
// ends an argv or envp list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ToolRun runProgram(const std::vector<std::string>& args, const RunOptions& options) {
  ToolRun run;
  if (args.empty()) return run;
  const bool captureOut = options.outputFile.empty();
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if ((captureOut && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    for (int fd : {outPipe[0], outPipe[1]})
      if (fd >= 0) ::close(fd);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureOut)
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<std::string> argStore = args;
  std::vector<char*> argv = pointers(argStore);
  std::vector<std::string> envStore = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = pointers(envStore);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(),
                                  options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // A read reports end of file only when no write end is open, so the parent must close its own
  // copies before the loop.
  if (captureOut) ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    if (captureOut) ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
  }
  if (options.started) options.started(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
  // poll ignores a negative descriptor, which covers output sent to a file and, later, a stream
  // that has ended.
  pollfd fds[2] = {{captureOut ? outPipe[0] : -1, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = captureOut ? 2 : 1;
  bool killed = false;
  while (open > 0) {
    if (!killed && options.timeoutSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    if (options.tick) options.tick();
    if (::poll(fds, 2, 20) < 0) break;
    for (int k = 0; k < 2; ++k) {
      // POLLHUP can come without POLLIN; the read then returns 0 and closes the stream.
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // After a kill for time the status stays -1, even if the program exited just before the signal.
  if (!killed && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

ToolRun runShell(const std::string& command) { return runProgram({"/bin/sh", "-c", command}); }

}  // namespace testsupport
