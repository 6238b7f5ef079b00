#pragma once
// A program run to its end as a user runs it, its standard output and error read back
// apart, and how it ended.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
  int status = -1;  // exit code; -1 when it did not exit by itself (or did not start)
  int signal = 0;   // the signal that ended it, 0 when it exited
  std::string out, err;
};

struct RunOptions {
  std::function<void()> tick;  // called about every 20 ms while the program runs
  std::function<void(int pid)> started;  // called once the program runs, with its process id
  double timeoutSeconds = 0;   // ended with SIGKILL after this long; 0: no limit
  // The whole environment of the program; the test's own when not given.
  std::optional<std::vector<std::string>> environment;
  // Standard output to this file (created if needed, not truncated) instead of read back.
  std::string outputFile;
};

// Runs the program at the path `args[0]` with the other arguments.
ToolRun runProgram(const std::vector<std::string>& args, const RunOptions& options = {});
// Runs `command` with /bin/sh -c, as popen and system do (redirections, quotes, `2>&1`).
ToolRun runShell(const std::string& command);

}  // namespace testsupport
