// kartivo-obd as a user runs it, against the simulator on a pseudo-terminal in real time.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"

namespace {

const std::string Tool = KARTIVO_BINARY_DIR "/tools/kartivo-obd/kartivo-obd";

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun run(const std::string& arguments, bool withStderr = false) {
  ToolRun r;
  std::string command = Tool + " " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null");
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(KartivoObdTool, PrintsOneLinePerNewValue) {
  elmsim::CElmPty pty;
  std::string error;
  ASSERT_TRUE(pty.open(error)) << error;
  elmsim::CElmSimulator sim;
  sim.setFixedData(0x0C, {0x1A, 0xF8});
  sim.setFixedData(0x0D, {0x32});
  volatile std::sig_atomic_t stop = 0;
  std::thread adapter([&] { elmsim::serve(pty, sim, &stop, 60); });
  // The initialisation waits 5 s for the answer to "01 00", as the link does.
  ToolRun r = run("--port " + pty.slaveName() + " --delay 20 --pid 0C,0D --count 3");
  stop = 1;
  adapter.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0C;Engine RPM;1726.00\n0D;Vehicle speed;50.00\n0C;Engine RPM;1726.00\n");
}

TEST(KartivoObdTool, RefusesBadArguments) {
  struct Case {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"", 2, "--port is required"},
      {"--port 1 --pid 0C,02", 2, "not a parameter code with a value: '02'"},
      {"--port 1 --pid 0C,,0D", 2, "not a parameter code with a value: ''"},
      {"--port 1 --delay 0", 2, "--delay needs"},
      {"--port 1 --speed 3", 2, "unknown or incomplete option --speed"},
      {"--port /nonexistent/kartivo-obd-port", 1, "Port COM non trouvé !"},
      {"--help", 0, "Usage: kartivo-obd --port N|PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun r = run(c.arguments, true);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
