#pragma once
// A program started by a test that runs beside it, its standard output and error read back
// as they come; ended with SIGKILL if still running when the object goes.
#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts `args[0]`, looked up in PATH when it has no '/'.
  explicit ChildProcess(const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads what is there, waiting at most `ms`.
  void pump(int ms);
  // The rest of a line of standard error that starts with `prefix`, waiting at most `seconds`
  // ("pty: " gives the pseudo-terminal a simulator opened).
  std::string errLine(const std::string& prefix, double seconds);
  // Waits for the exit (at most `seconds`); the exit status, -1 when it did not exit.
  int wait(double seconds);
  void stop(int signal = SIGTERM);

  std::string out, err;

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

}  // namespace testsupport
