// The gpsd source against the real gpsd (Debian's package), started by the test on a
// pseudo-terminal that the simulator feeds, on a port of 127.0.0.1 chosen here: the same
// fixes as the pseudo-terminal read directly; gpsd stopping and coming back behave as a
// receiver that goes away and comes back; a refused connection is a failed open.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gps/fix_queue.h"
#include "gps/gpsd_source.h"
#include "gpssim/circuit.h"
#include "gpssim/output.h"
#include "gpssim/simulator.h"
#include "platform/message_box.h"
#include "support/child_process.h"

namespace {

using testsupport::ChildProcess;

// A TCP port of 127.0.0.1 that nothing listens on now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

std::string gpsdProgram() {
  for (const char* p : {"/usr/sbin/gpsd", "/usr/local/sbin/gpsd", "/sbin/gpsd"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// gpsd in the foreground on `device`, reading it at once (-n), on our port only.
struct Gpsd {
  Gpsd(const std::string& device, int port)
      : process({gpsdProgram(), "-N", "-n", "-S", std::to_string(port), "-F",
                 "/tmp/kartivo-gpsd-test-" + std::to_string(::getpid()) + ".sock", device}) {}
  ChildProcess process;
};

// Fix lines as the tools print them: time, position, speed.
std::string fixLine(const GpsFix& f) {
  char line[128];
  std::snprintf(line, sizeof line, "%02d:%02d:%02d.%02d;%.6f;%.6f;%.2f", f.ggaHour, f.ggaMinute, f.ggaSecond,
                f.ggaHundredths, f.latitude, f.longitude, f.speedKnots);
  return line;
}

std::vector<std::string> fixLines(const std::string& nmea) {
  CNmeaParser parser;
  CFixQueue queue(parser);
  queue.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
  std::vector<std::string> lines;
  queue.consume([&](const GpsFix& f) { lines.push_back(fixLine(f)); });
  return lines;
}

// The fixes of a car at 10 Hz, one string of sentences each.
std::vector<std::string> simulatedFixes(int count) {
  gpssim::SimOptions o;
  o.rateHz = 10;
  gpssim::Circuit circuit;
  std::string error;
  EXPECT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  gpssim::CGpsSimulator sim(circuit, o);
  EXPECT_TRUE(sim.ok()) << sim.error();
  std::vector<std::string> fixes;
  for (gpssim::SimFix f; static_cast<int>(fixes.size()) < count && sim.next(f);) fixes.push_back(sim.sentences(f));
  return fixes;
}

// Connects, retrying while gpsd starts (up to 5 s).
bool connectWithin(CGpsdSource& source, const std::string& address) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (source.open(address, 9600, true)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Writes `fixes` on the pseudo-terminal, 20 ms apart, while reading `source` into lines.
std::vector<std::string> relay(gpssim::CPseudoTerminal& pty, const std::vector<std::string>& fixes,
                               CGpsdSource& source) {
  CNmeaParser parser;
  CFixQueue queue(parser);
  std::vector<std::string> lines;
  std::string error;
  gpssim::FdSink sink(pty.masterFd(), "gps");
  auto readSome = [&] {
    std::uint8_t buffer[255];
    for (int n; (n = source.read(buffer, sizeof buffer)) > 0;) queue.feed(buffer, static_cast<std::size_t>(n));
    queue.consume([&](const GpsFix& f) { lines.push_back(fixLine(f)); });
  };
  for (const std::string& fix : fixes) {
    EXPECT_TRUE(sink.write(fix, error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    readSome();
  }
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    readSome();
  }
  return lines;
}

TEST(GpsdAddress, PortTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"gpsd://", true, "localhost", 2947},          {"gpsd://localhost", true, "localhost", 2947},
      {"gpsd://10.0.0.2:3000", true, "10.0.0.2", 3000}, {"gpsd://[::1]:2948", true, "::1", 2948},
      {"gpsd://:2950", true, "localhost", 2950},     {"gpsd://host:0", false, "", 0},
      {"gpsd://host:70000", false, "", 0},           {"gpsd://host:", false, "", 0},
      {"gpsd://[::1", false, "", 0},                 {"/dev/ttyUSB0", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GpsdAddress a;
    ASSERT_EQ(parseGpsdAddress(c.text, a), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
  }
}

TEST(GpsdSource, TheRealGpsdGivesTheFixesOfThePseudoTerminalAndComesBack) {
  if (gpsdProgram().empty()) GTEST_SKIP() << "gpsd is not installed (scripts/install-deps.sh installs it)";
  gpssim::CPseudoTerminal pty;
  std::string error;
  ASSERT_TRUE(pty.open(error)) << error;
  const int port = freePort();
  ASSERT_GT(port, 0);
  const std::string address = "gpsd://127.0.0.1:" + std::to_string(port);
  platform::PrintingMessageBox quiet(stderr);
  CGpsdSource source(&quiet);

  // Nothing listens yet: refused, as a receiver that is not there.
  EXPECT_FALSE(source.open(address, 9600, true));
  EXPECT_EQ(source.lastOpenProblem(), address + ": connection refused");

  const std::vector<std::string> fixes = simulatedFixes(300);
  ASSERT_EQ(fixes.size(), 300u);
  std::string all;
  for (const std::string& f : fixes) all += f;
  const std::vector<std::string> direct = fixLines(all);
  ASSERT_EQ(direct.size(), fixes.size());

  auto gpsd = std::make_unique<Gpsd>(pty.slavePath(), port);
  if (!gpsd->process.started() || !connectWithin(source, address))
    GTEST_SKIP() << "gpsd could not be started: " << gpsd->process.err;

  // The first half: every fix gpsd relays is the pseudo-terminal's, in order.
  const std::vector<std::string> first(fixes.begin(), fixes.begin() + 150);
  const std::vector<std::string> got = relay(pty, first, source);
  // gpsd takes about a second to recognise the stream; from then on nothing is lost.
  ASSERT_GE(got.size(), 50u) << gpsd->process.err;
  const auto at = std::find(direct.begin(), direct.end(), got.front());
  ASSERT_NE(at, direct.end());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), at)) << "not a run of the direct fixes";
  EXPECT_EQ(got.back(), direct[149]);

  // gpsd stops: the source is lost and a reconnect is refused.
  gpsd->process.stop(SIGTERM);
  gpsd.reset();
  std::uint8_t buffer[255];
  for (int i = 0; i < 100 && !source.lost(); ++i) {
    source.read(buffer, sizeof buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(source.lost());
  EXPECT_FALSE(source.isOpen());
  EXPECT_FALSE(source.reopen());

  // gpsd comes back: the source too, and the fixes go on.
  gpsd = std::make_unique<Gpsd>(pty.slavePath(), port);
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    back = source.reopen();
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(back) << gpsd->process.err;
  EXPECT_FALSE(source.lost());
  const std::vector<std::string> second(fixes.begin() + 150, fixes.end());
  const std::vector<std::string> again = relay(pty, second, source);
  ASSERT_GE(again.size(), 50u);
  const auto againAt = std::find(direct.begin(), direct.end(), again.front());
  ASSERT_NE(againAt, direct.end());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), againAt));
  EXPECT_EQ(again.back(), direct.back());
}

}  // namespace
