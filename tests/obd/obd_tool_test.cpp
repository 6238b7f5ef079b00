// kartivo-obd as a user runs it, against the simulator on a pseudo-terminal in real time.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "support/tool_run.h"

namespace {

using testsupport::runShell;
using testsupport::ToolRun;

const std::string Tool = KARTIVO_BINARY_DIR "/tools/kartivo-obd/kartivo-obd";

ToolRun run(const std::string& arguments, bool withStderr = false) {
  return runShell(Tool + " " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null"));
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
  ToolRun r = run("--port " + pty.slaveName() + " --delay 50 --pid 0C,0D --count 3");
  stop = 1;
  adapter.join();
  EXPECT_EQ(r.status, 0);
  // On a loaded machine an answer may come late and be skipped: the lines are checked,
  // not their order.
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; (end = r.out.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(r.out.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  for (const std::string& line : lines)
    EXPECT_TRUE(line == "0C;Engine RPM;1726.00" || line == "0D;Vehicle speed;50.00") << line;
}

// The simulator program: its pseudo-terminal on standard error, then an adapter there.
TEST(KartivoElmSim, ServesOnThePrintedPseudoTerminal) {
  const char* sim = KARTIVO_BINARY_DIR "/tools/kartivo-elm-sim/kartivo-elm-sim";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    execl(sim, sim, "--duration", "30", "--quiet", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pipeFds[1]);
  std::FILE* p = fdopen(pipeFds[0], "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  std::string text = line;
  ASSERT_EQ(text.rfind("pty: /dev/", 0), 0u) << text;
  std::string path = text.substr(5, text.size() - 6);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  ASSERT_EQ(::write(fd, "atz\r", 4), 4);
  std::string answer;
  for (int i = 0; i < 50 && answer.find('>') == std::string::npos; ++i) {
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, 100) > 0) {
      char buffer[128];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  EXPECT_EQ(answer, "atz\r\nELM327 v1.5\r\n\r\n>");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::fclose(p);
}

// kartivo-elm-sim started with `arguments`; its pseudo-terminal from the line it prints.
struct SimProcess {
  pid_t pid = -1;
  std::string path;
  ~SimProcess() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

void startSim(const std::vector<std::string>& arguments, SimProcess& sim) {
  const std::string program = KARTIVO_BINARY_DIR "/tools/kartivo-elm-sim/kartivo-elm-sim";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  sim.pid = fork();
  ASSERT_GE(sim.pid, 0);
  if (sim.pid == 0) {
    dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ::close(pipeFds[1]);
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && ::read(pipeFds[0], &c, 1) == 1) line += c;
  ::close(pipeFds[0]);
  ASSERT_EQ(line.rfind("pty: /dev/", 0), 0u) << line;
  sim.path = line.substr(5, line.size() - 6);
}

// An adapter that never answers, or answers only garbage, ends the tool after a bounded
// number of warm restarts (it restarted forever before); one that goes away ends it at
// once (it ended with status 0 and no word before). The time limit only shows a hang.
TEST(KartivoObdTool, GivesUpOnAnAdapterThatFailsOrGoesAway) {
  struct Case {
    const char* label;
    std::vector<std::string> simArguments;
    const char* message;
  } cases[] = {
      {"silent", {"--silent", "--quiet"}, "kartivo-obd: no valid answer from the adapter on "},
      {"garbage", {"--garbage", "100", "--quiet"}, "kartivo-obd: no valid answer from the adapter on "},
      // Answers well for about two seconds (the initialisation, then values), then the
      // pseudo-terminal vanishes.
      {"vanishes", {"--duration", "7", "--quiet"}, ": the adapter went away\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SimProcess sim;
    startSim(c.simArguments, sim);
    ASSERT_FALSE(sim.path.empty());
    const std::string command = "timeout 40 " + Tool + " --port " + sim.path + " --delay 10 --count 1000000 2>&1";
    const ToolRun r = runShell(command);
    EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    const std::string tail = r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << tail;
    EXPECT_NE(r.out.find(sim.path), std::string::npos) << tail;
  }
}

// Option values beyond int are refused, not converted.
TEST(KartivoElmSim, RefusesNumbersBeyondInt) {
  const std::string sim = KARTIVO_BINARY_DIR "/tools/kartivo-elm-sim/kartivo-elm-sim";
  for (const char* arguments : {"--drop 99999999999", "--wrong-code 2147483648", "--seed 99999999999999999999"}) {
    SCOPED_TRACE(arguments);
    const ToolRun r = runShell(sim + " " + arguments + " 2>&1");
    const std::string& out = r.out;
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_NE(out.find("needs a whole number up to 2147483647"), std::string::npos) << out;
  }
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
      {"--port 1 --baud 2147483648", 2, "--baud needs a baud rate"},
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

namespace {

// The rate kartivo-obd gives for `code` at the end ("0C;Engine RPM;31.5 Hz"), -1 when none.
double achievedRate(const std::string& output, const std::string& code) {
  for (std::size_t pos = 0, end; (end = output.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = output.substr(pos, end - pos);
    if (line.rfind(code + ";", 0) == 0 && line.size() > 3 && line.compare(line.size() - 3, 3, " Hz") == 0)
      return std::atof(line.substr(line.rfind(';') + 1).c_str());
  }
  return -1;
}

}  // namespace

// Each code at its own period, answers taken as they come: with 30 ms answers engine
// speed goes at 9 Hz or more while coolant is read once a second. A clone that refuses the
// response-count digit gets plain requests and still answers.
TEST(KartivoObdTool, ChannelsGoAtTheirOwnRates) {
  struct Case {
    const char* label;
    bool clone;
    const char* digit;
    double engineAtLeast;
  };
  const Case cases[] = {
      {"an adapter that takes the digit", false, "response-count digit: taken", 9.0},
      {"a clone that waits for its time-out", true, "response-count digit: refused, plain requests", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    elmsim::CElmPty pty;
    std::string error;
    ASSERT_TRUE(pty.open(error)) << error;
    elmsim::ElmFaults faults;
    faults.delayMs = 30;
    faults.noCount = c.clone;
    faults.busWait = c.clone;
    elmsim::CElmSimulator sim(faults);
    volatile std::sig_atomic_t stop = 0;
    std::thread adapter([&] { elmsim::serve(pty, sim, &stop, 60); });
    ToolRun r = run("--port " + pty.slaveName() + " --pid 0C,05 --seconds 5", true);
    stop = 1;
    adapter.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.digit), std::string::npos) << r.out;
    const double engine = achievedRate(r.out, "0C"), coolant = achievedRate(r.out, "05");
    std::printf("%s: engine speed %.1f Hz, coolant %.1f Hz\n", c.label, engine, coolant);
    EXPECT_GE(engine, c.engineAtLeast) << r.out;
    EXPECT_NEAR(coolant, 1.0, 0.15) << r.out;
  }
}
