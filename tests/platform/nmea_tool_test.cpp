// kartivo-nmea reading a serial port: the real program on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>

#include "pty.h"
#include "support/tool_run.h"
#include "temp_folder.h"

namespace {

using testsupport::ToolRun;

pid_t runningTool = -1;  // the tool runTool started last

// Runs the tool; `tick` is called about every 20 ms while it runs. Ends it after 10 s.
ToolRun runTool(const std::vector<std::string>& args, const std::function<void()>& tick = {}) {
  std::vector<std::string> argv{KARTIVO_NMEA_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunOptions options;
  options.tick = tick;
  options.timeoutSeconds = 10;
  options.started = [](int pid) { runningTool = pid; };
  return testsupport::runProgram(argv, options);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

const char* const group =
    "$GPGGA,103000.00,4713.0800,N,00133.1800,W,1,08,0.9,35.2,M,49.5,M,,*40\r\n"
    "$GPGSA,A,3,04,05,09,12,17,20,24,28,,,,,1.8,0.9,1.5*35\r\n"
    "$GPRMC,103000.00,A,4713.0800,N,00133.1800,W,30.50,180.0,221226,,,A*47\r\n";

// Whether the tool has the slave side open (the master then stops reporting a hang-up).
bool slaveOpen(const Pty& pty) {
  pollfd p{pty.master(), POLLOUT, 0};
  return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

TEST(NmeaToolPort, PrintsTheSameLinesAsFromAFile) {
  TempFolder dir;
  dir.write("group.nmea", group);
  const ToolRun fromFile = runTool({dir.file("group.nmea")});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  const std::vector<std::string> expected = lines(fromFile.out);
  ASSERT_EQ(expected.size(), 1u);

  Pty pty;
  ASSERT_TRUE(pty.ok());
  const ToolRun run = runTool({"--port", pty.path(), "--count", "3", "--baud", "4800"}, [&] {
    if (slaveOpen(pty)) pty.send(group);
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> got = lines(run.out);
  ASSERT_EQ(got.size(), 3u) << run.out;
  // The first group may have been cut by the opening of the port; the next ones are whole.
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[0]);
}

TEST(NmeaToolPort, StopsAfterItsTimeWithoutData) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const ToolRun run = runTool({"--port", pty.path(), "--seconds", "0.3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(NmeaToolPort, DeviceThatGoesAwayEndsTheRun) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int ticks = 0;
  const ToolRun run = runTool({"--port", pty.path()}, [&] {
    if (slaveOpen(pty) && ++ticks == 5) pty.closeMaster();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("went away"), std::string::npos) << run.err;
}

TEST(NmeaToolPort, OpenFailuresGoToStandardError) {
  TempFolder dir;
  const ToolRun run = runTool({"--port", dir.file("ttyUSB7")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Kartivo: Port COM non trouvé ! Vérifiez votre système\nkartivo-nmea: " + dir.file("ttyUSB7") +
                         ": no such device\n");
}

TEST(NmeaToolPort, BadArguments) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--port"},
                                             {"--port", "x"},
                                             {"--port", "0"},
                                             {"--baud", "fast", "--port", "1"},
                                             {"--baud", "2147483648", "--port", "1"},
                                             {"--baud", "99999999999999999999", "--port", "1"},
                                             {"--count", "0"},
                                             {"--seconds", "-1"},
                                             {"--port", "/dev/null", "file.nmea"}}) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage:"), std::string::npos);
  }
}

// Standard output on a full disk: a word and status 1 (only the status before).
TEST(NmeaToolFile, WriteErrorOnStandardOutput) {
  TempFolder dir;
  const std::string command =
      std::string(KARTIVO_NMEA_TOOL) + " " + KARTIVO_SOURCE_DIR "/samples/demo.nmea >/dev/full 2>" + dir.file("err");
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(dir.read("err"), "kartivo-nmea: cannot write to standard output: No space left on device\n");
}

TEST(NmeaToolFile, CountStopsEarly) {
  const std::string demo = KARTIVO_SOURCE_DIR "/samples/demo.nmea";
  const ToolRun all = runTool({demo});
  ASSERT_EQ(all.status, 0);
  const std::vector<std::string> every = lines(all.out);
  ASSERT_GT(every.size(), 3u);
  const ToolRun two = runTool({"--count", "2", demo});
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(lines(two.out), std::vector<std::string>(every.begin(), every.begin() + 2));
}

// Ctrl-C while the read of a file waits (a terminal here): the read returns EINTR, the
// run ends with its summary and status 0.
TEST(NmeaToolFile, InterruptEndsTheRunWithTheSummary) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string sentences =
      "$GPGGA,103000.00,4713.0800,N,00133.1800,W,1,08,0.9,35.2,M,48.0,M,,*44\r\n"
      "$GPRMC,103000.00,A,4713.0800,N,00133.1800,W,30.5,90.0,221226,,*2A\r\n";
  int ticks = 0;
  const ToolRun run = runTool({"--summary", pty.path()}, [&] {
    ++ticks;
    if (ticks == 10) pty.send(sentences);
    if (ticks == 30) ::kill(runningTool, SIGINT);  // long after the handler is in place
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).size(), 1u);
  EXPECT_NE(run.err.find("summary"), std::string::npos) << run.err;
}

}  // namespace
