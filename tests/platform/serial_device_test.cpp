/*
 * Drives the serial device code against a pseudo-terminal: the test opens the slave through the
 * code under test, plays the receiver on the master side, and checks bytes, line settings, error
 * results and message boxes. The fixture gives the device a store kept in memory and a recorder,
 * so port tables are set and boxes counted without a screen. Permission cases run in a forked
 * child that reports through a pipe in place of its standard error, since changing user and
 * language must not touch the test process. The GPS port wrapper is tested last, on the same
 * pseudo-terminal.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "gps/serial_port.h"
#include "platform/settings_store.h"
#include "pty.h"
#include "temp_folder.h"
#include "support/ticking_signal.h"

using platform::SerialDevice;
using platform::SerialLineSettings;
using platform::SerialOpenResult;

namespace {

// Polls the device as the 10 ms timer does until `count` bytes came or a second passed.
std::string readSome(SerialDevice& device, std::size_t count) {
  std::string got;
  // Each pass counts as a tick, but the sleep comes only after an empty read, so an idle line
  // waits about 100 x 10 ms. The result can be longer than `count`, as one read takes up to 255
  // bytes.
  for (int tick = 0; tick < 100 && got.size() < count; ++tick) {
    std::uint8_t buf[255];
    int n = device.read(buf, sizeof buf);
    got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return got;
}

// The device holds pointers to `store` and `messages`. Both are declared before it, so they are
// destroyed after it; keep that order when adding members.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
    // pseudo-terminal that failed to open.
    ASSERT_TRUE(pty.ok());
    device.setSettingsStore(&store);
  }
  Pty pty;
  platform::MemorySettingsStore store;
  RecordingMessages messages;
  SerialDevice device{&messages};
};

TEST_F(SerialDeviceTest, OpensRawNonBlockingLine) {
  ASSERT_TRUE(device.openPath(pty.path(), SerialLineSettings{9600, 0, 8, 0}, false));
  EXPECT_TRUE(device.isOpen());
  EXPECT_EQ(device.lastOpenResult(), SerialOpenResult::Open);
  EXPECT_TRUE(messages.shown.empty());

  // The settings are read back from the descriptor itself, so these checks see what the kernel
  // applied, not what the object remembers.
  termios tio{};
  ASSERT_EQ(::tcgetattr(device.fileDescriptor(), &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // CLOCAL ignores the modem control lines, so a device that drives no carrier signal still works;
  // CREAD lets bytes be received.
  EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
  EXPECT_NE(tio.c_cflag & CREAD, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  // VMIN and VTIME both 0 make a read return at once with whatever has arrived, without waiting
  // for a first byte or a gap.
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_NE(::fcntl(device.fileDescriptor(), F_GETFL) & O_NONBLOCK, 0);

  // Nothing waiting: 0 at once.
  std::uint8_t buf[255];
  EXPECT_EQ(device.read(buf, sizeof buf), 0);

  // Bytes pass unchanged both ways: no CR/LF translation, no echo.
  const std::string sentence = "$GPGGA,101010.0,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
  pty.send(sentence);
  EXPECT_EQ(readSome(device, sentence.size()), sentence);
  const std::string request = "01 0C\r";
  EXPECT_EQ(device.write(reinterpret_cast<const std::uint8_t*>(request.data()), static_cast<int>(request.size())),
            static_cast<int>(request.size()));
  // Had the line echoed, the sentence sent earlier would come back here ahead of the request, so
  // this equality checks for echo as well as for the untouched CR.
  EXPECT_EQ(pty.receive(), request);

  // At most maxBytes per read.
  pty.send(std::string(600, 'x'));
  // Gives the 600 bytes time to cross to the slave side before the limited read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(device.read(buf, 100), 100);

  device.close();
  EXPECT_FALSE(device.isOpen());
  // No more than 100 of the 600 bytes were read, so data was still waiting at the close; a closed
  // device gives 0 all the same, not an error.
  EXPECT_EQ(device.read(buf, sizeof buf), 0);
}

TEST_F(SerialDeviceTest, BaudRates) {
  struct Case {
    int baud;
    bool opens;
  };
  // The settings list, then rates the line refuses.
  const Case cases[] = {{4800, true},   {9600, true},   {19200, true}, {38400, true}, {57600, true},
                        {115200, true}, {128000, true}, {0, false},    {-9600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    // One recorder serves the whole table, so it is emptied for each rate; otherwise the count of
    // 1 below would include boxes from earlier rows.
    messages.shown.clear();
    messages.beeps.clear();
    EXPECT_EQ(device.openPath(pty.path(), SerialLineSettings{c.baud, 0, 8, 0}, false), c.opens);
    if (c.opens) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, platform::kSerialNoConfig);
      EXPECT_EQ(messages.beeps, std::vector<platform::MessageIcon>{platform::MessageIcon::Error});
      EXPECT_EQ(device.lastOpenResult(), SerialOpenResult::NoConfig);
      EXPECT_EQ(device.lastOpenProblem(),
                pty.path() + ": the line settings were refused (" + std::to_string(c.baud) + " baud)");
    }
    // Done for refused rates too: an open that returns false can still hold the descriptor, as
    // NotATerminalStaysOpenUntilClose shows.
    device.close();
  }
}

TEST_F(SerialDeviceTest, OpenFailureMessages) {
  TempFolder dir;
  dir.write("plain.txt", "not a terminal");
  SerialDevice holder(&messages);
  // The holder must keep the line open during the whole table, or the "held by another program"
  // row would open. It is opened silently, so it adds nothing to the shared recorder.
  ASSERT_TRUE(holder.openPath(pty.path(), SerialLineSettings{}, true));

  struct Case {
    const char* label;
    std::string path;
    SerialOpenResult result;
    const char* text;
    bool beep;
    std::string problem;  // lastOpenProblem
  };
  // The first four rows fail before a usable descriptor exists. The plain file can be opened and
  // is refused only when asked for its terminal state, which gives NoState and the beep.
  const Case cases[] = {
      {"missing device", dir.file("ttyUSB9"), SerialOpenResult::NotFound, platform::kSerialNotFound, false,
       dir.file("ttyUSB9") + ": no such device"},
      {"port that names no device", "", SerialOpenResult::NotFound, platform::kSerialNotFound, false,
       "the port names no device"},
      {"held by another program", pty.path(), SerialOpenResult::InUse, platform::kSerialInUse, false,
       pty.path() + ": in use by another program"},
      {"a folder", dir.path(), SerialOpenResult::Error, platform::kSerialError, false,
       dir.path() + ": cannot open: Is a directory"},
      {"not a terminal", dir.file("plain.txt"), SerialOpenResult::NoState, platform::kSerialNoState, true,
       dir.file("plain.txt") + ": not a serial device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Silence covers the box and the beep alone: the result and the problem text must be the same
    // in both passes, so a silent caller can still find out why the open failed.
    for (bool silent : {false, true}) {
      messages.shown.clear();
      messages.beeps.clear();
      EXPECT_FALSE(device.openPath(c.path, SerialLineSettings{}, silent));
      EXPECT_EQ(device.lastOpenResult(), c.result);
      EXPECT_EQ(device.lastOpenProblem(), c.problem);
      if (silent) {
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(messages.beeps.empty());
      } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, platform::applicationTitle());
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(messages.shown[0].icon, platform::MessageIcon::Error);
        EXPECT_EQ(messages.beeps.size(), c.beep ? 1u : 0u);
      }
      device.close();
    }
  }

  // Once the holder lets go, the port opens.
  holder.close();
  EXPECT_TRUE(device.openPath(pty.path(), SerialLineSettings{}, false));
}

// A device the user may not open is not "in use": the box keeps the port's text for it,
// and the problem names the device and the group to join. Opened in a child process, as
// nobody when the tests run as root (who may open anything).
TEST(SerialDevicePermission, NoPermissionIsToldFromInUse) {
  TempFolder dir;
  // The child may run as another user, who must be able to pass through the folder; otherwise the
  // refusal would come from the folder and not from the file's mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("ttyUSB0", "");
  const std::string path = dir.file("ttyUSB0");
  gid_t gid = ::getegid();
  if (::geteuid() == 0) {
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no dialout group";
    gid = dialout->gr_gid;
  }
  if (gid == 0) GTEST_SKIP() << "the device's group would be root";
  // A user id of -1 leaves the owner unchanged, so an ordinary user can run this on their own file
  // with their own group.
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), gid), 0);
  // The owner's bits are tested first and alone. An ordinary user who owns the file gets 0 from
  // 0060 and is refused, although their group has 6. Under root the child has no such group and
  // falls on the last 0.
  ASSERT_EQ(::chmod(path.c_str(), 0060), 0);  // the group may use it, the opener may not
  // The returned record may be overwritten by a later group lookup; this process makes none before
  // `gr_name` is used below.
  const group* owner = ::getgrgid(gid);
  ASSERT_NE(owner, nullptr);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(fds[1], 2);
    // Groups are dropped before the user id, because after setuid the process no longer has the
    // right to change them. Failures leave through _exit with their own code: an ASSERT would
    // return into the test runner, which would then go on in the child as well.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    RecordingMessages messages;
    SerialDevice device(&messages);
    device.openPath(path, SerialLineSettings{}, false);
    // Standard error and the report share the pipe. With \x01 ahead of each of three fields, the
    // text splits into four parts: console output, result number, box text, problem.
    const std::string report = "\x01" + std::to_string(static_cast<int>(device.lastOpenResult())) + "\x01" +
                               (messages.shown.empty() ? "" : messages.shown[0].text) + "\x01" +
                               device.lastOpenProblem();
    if (::write(2, report.data(), report.size()) < 0) _exit(3);
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  // Ends when the last write end closes, so the parent must have closed its own copy first.
  // Reading before waitpid keeps a child with much output from blocking on a full pipe.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  std::vector<std::string> parts;
  // The piece after the last separator is added before the loop stops, so three separators give
  // four parts, empty ones included.
  for (std::size_t start = 0, at;; start = at + 1) {
    at = out.find('\x01', start);
    parts.push_back(out.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
  }
  ASSERT_EQ(parts.size(), 4u) << out;
  const std::string problem = path + ": no permission: add yourself to the " + owner->gr_name + " group";
  EXPECT_EQ(parts[1], std::to_string(static_cast<int>(SerialOpenResult::NoPermission)));
  // The box has the same text as for a port in use; the two cases differ in the result and in the
  // problem text.
  EXPECT_EQ(parts[2], platform::kSerialInUse);
  EXPECT_EQ(parts[3], problem);
  // Shown, so also on standard error, after the program's name.
  EXPECT_NE(parts[0].find(": " + problem + "\n"), std::string::npos) << parts[0];
}

// The first permission error of a user outside the device's group gives the command that
// fixes it, after the port's own box and on standard error, in the user's language; later
// errors of the same process do not repeat it. As nobody (not in dialout) in a child
// process, so only when the tests run as root.
TEST(SerialDevicePermission, FirstPermissionErrorGivesTheCommandOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the device as another user";
  const group* dialout = ::getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no dialout group";
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("ttyUSB0", "");
  const std::string path = dir.file("ttyUSB0");
  ASSERT_EQ(::chown(path.c_str(), 0, dialout->gr_gid), 0);
  // Root and the dialout group may use the file and others get nothing, so the child, stripped of
  // its groups, is refused.
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);

  // The command names the user the child becomes, so user id 65534 has to be called nobody on the
  // machine.
  const std::string command = "sudo usermod -aG dialout nobody";
  struct Case {
    const char* locale;
    std::string hint;
  } cases[] = {
      {"C", "Kartivo may not open the serial port " + path +
                ": your user is not in the dialout group.\nTo fix it, run:\n    " + command +
                "\nthen log out and log in again."},
      {"fr_FR.UTF-8", "Kartivo ne peut pas ouvrir le port série " + path +
                          " : votre utilisateur n'est pas dans le groupe dialout.\nPour corriger, lancez :\n    " +
                          command + "\npuis fermez la session et ouvrez-la de nouveau."},
  };
  // The hint is given once per process, so each language needs a new child; the parent must not
  // have met a permission error itself. The changed LC_ALL also ends with the child.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(fds[1], 2);
      ::setenv("LC_ALL", c.locale, 1);
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
      RecordingMessages messages;
      SerialDevice device(&messages);
      device.openPath(path, SerialLineSettings{}, false);
      // The same failure again, in the same process: it must add an error box but no second hint.
      device.openPath(path, SerialLineSettings{}, false);
      std::string report;
      // \x01 opens each box and \x02 parts its caption from its text, so order and number of boxes
      // can be compared as one string.
      for (const auto& m : messages.shown) report += "\x01" + m.caption + "\x02" + m.text;
      if (::write(2, report.data(), report.size()) < 0) _exit(3);
      _exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

    // The console text holds no \x01, so the first one marks where standard error ends and the
    // boxes begin.
    const std::size_t boxes = out.find('\x01');
    ASSERT_NE(boxes, std::string::npos) << out;
    const std::string err = out.substr(0, boxes);
    const std::string shown = out.substr(boxes);
    const std::string error = "\x01" "Kartivo\x02" + std::string(platform::kSerialInUse);
    // Error box, hint, error box: the port's text unchanged, the hint once.
    EXPECT_EQ(shown, error + "\x01" "Information\x02" + c.hint + error);
    const std::string console = "to open " + path + ", join the dialout group: " + command +
                                ", then log out and log in again\n";
    const std::size_t at = err.find(console);
    EXPECT_NE(at, std::string::npos) << err;
    // Searching from one past the first match finds a repeat. If there was no match, `at + 1`
    // wraps to 0 and the check above is the one that fails.
    EXPECT_EQ(err.find(console, at + 1), std::string::npos) << err;
  }
}

TEST_F(SerialDeviceTest, HeldByAnotherProgramsLock) {
  // Another program that takes the usual lock on the device, without TIOCEXCL.
  int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file description, not to the process, so this second descriptor
  // conflicts with the device's own lock just as another program's would.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(device.openPath(pty.path(), SerialLineSettings{}, false));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, platform::kSerialInUse);
  ::close(other);
}

TEST_F(SerialDeviceTest, NotATerminalStaysOpenUntilClose) {
  TempFolder dir;
  dir.write("plain.txt", "x");
  EXPECT_FALSE(device.openPath(dir.file("plain.txt"), SerialLineSettings{}, true));
  // The open returned false, yet the descriptor is held, so callers must close after a failed open
  // too.
  EXPECT_TRUE(device.isOpen());
  device.close();
  EXPECT_FALSE(device.isOpen());
}

// A receiver pulled out while open: reads give 0 at once and the device is let go,
// so the 10 ms timer neither crashes nor spins on a dead descriptor.
TEST_F(SerialDeviceTest, DeviceThatVanishes) {
  ASSERT_TRUE(device.openPath(pty.path(), SerialLineSettings{}, false));
  pty.send("$GP");
  EXPECT_EQ(readSome(device, 3), "$GP");
  pty.closeMaster();
  std::uint8_t buf[255];
  // A thousand reads without a pause: the first ones may meet the hang-up, and the later ones must
  // keep giving 0 once the descriptor is gone.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(device.read(buf, sizeof buf), 0);
  EXPECT_TRUE(device.lost());
  // No close() was called: the device let go by itself during a read, and `lost()` tells this
  // apart from an ordinary close.
  EXPECT_FALSE(device.isOpen());
  const std::uint8_t cr = '\r';
  EXPECT_EQ(device.write(&cr, 1), 0);
  EXPECT_TRUE(messages.shown.empty()) << "a read reported something";
}

// A line that takes nothing: the write gives up after its time-out with what it wrote.
TEST_F(SerialDeviceTest, WriteGivesUpWhenTheLineIsFull) {
  ASSERT_TRUE(device.openPath(pty.path(), SerialLineSettings{}, false));
  // 1 << 20 is 1,048,576 bytes, far more than the pseudo-terminal buffers, and nothing reads the
  // master, so room runs out part of the way.
  const std::vector<std::uint8_t> big(1 << 20, 'A');
  const int written = device.write(big.data(), static_cast<int>(big.size()));
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(big.size()));
  // A time-out is not a loss: the device stays open and can be written to again.
  EXPECT_TRUE(device.isOpen());
}

// A line that takes its bytes slowly: the write waits for room (poll), each signal
// interrupting the wait, and goes on until every byte went.
int slowMaster = -1;
// `takeSome` has no parameters, so the descriptor and the count reach it through globals; the test
// sets both before the ticking starts.
std::size_t takenBytes = 0;
void takeSome() {
  char buffer[4096];
  // The master is set non-blocking by the test, so with nothing to take this returns -1 at once. A
  // call takes at most 4096 bytes, so draining all 32768 needs at least 8 calls.
  const ssize_t n = ::read(slowMaster, buffer, sizeof buffer);
  if (n > 0) takenBytes += static_cast<std::size_t>(n);
}

TEST_F(SerialDeviceTest, WriteWaitingForRoomGoesOnThroughSignals) {
  ASSERT_TRUE(device.openPath(pty.path(), SerialLineSettings{}, false));
  const std::vector<std::uint8_t> data(32 * 1024, 'A');
  slowMaster = pty.master();
  ::fcntl(slowMaster, F_SETFL, O_NONBLOCK);
  takenBytes = 0;
  int written;
  {
    // The block ends the ticking before the checks run; `written` is declared outside it to
    // outlive it.
    kartivo_test::TickingSignal ticking(takeSome);
    written = device.write(data.data(), static_cast<int>(data.size()));
  }
  EXPECT_EQ(written, static_cast<int>(data.size()));
  // Without several ticks during the write, the full count would not show that the wait survived
  // interruptions.
  EXPECT_GE(kartivo_test::TickingSignal::ticks(), 3);
  EXPECT_TRUE(device.isOpen());
}

TEST_F(SerialDeviceTest, PortNumbersAndTexts) {
  ASSERT_TRUE(store.open());
  store.writeString(platform::serialDeviceValueName(12), pty.path());
  // The value name is spelt out here, so the row for "2" fails if the stored naming changes.
  store.writeString("Device2", "/dev/custom-gps");
  store.close();

  struct Case {
    std::string text;
    std::string path;
  };
  // Stored values win over the default table: 2 gives the custom path here, but /dev/ttyUSB1 at
  // the end, when the store cannot be opened. Numbers off the table and other words give an empty
  // path, while text with a slash first, after any leading space, is taken as the path.
  const Case cases[] = {
      {"1", "/dev/ttyUSB0"},
      {"2", "/dev/custom-gps"},
      {"3", "/dev/ttyACM0"},
      {"5", "/dev/ttyS0"},
      {"12", pty.path()},
      {"15", "/dev/rfcomm2"},
      {"16", ""},
      {"0", ""},
      {"-1", ""},
      {"abc", ""},
      {"/dev/ttyAMA0", "/dev/ttyAMA0"},
      {" /dev/rfcomm9", "/dev/rfcomm9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::serialDevicePathForText(c.text, store), c.path);
  }

  // Port 12 opens through the table like any other; a typed path opens that path.
  EXPECT_TRUE(device.open(12, SerialLineSettings{}, false));
  EXPECT_EQ(device.path(), pty.path());
  device.close();
  EXPECT_TRUE(device.open(pty.path(), SerialLineSettings{}, false));
  device.close();
  EXPECT_FALSE(device.open(16, SerialLineSettings{}, false));
  // A count of 1 also shows that the two successful opens before it put up no box.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, platform::kSerialNotFound);

  // An unreadable key falls back on the default table.
  store.setOpenable(false);
  EXPECT_EQ(platform::serialDevicePath(2, store), "/dev/ttyUSB1");
}

TEST_F(SerialDeviceTest, GpsPort) {
  ASSERT_TRUE(store.open());
  store.writeString("Device4", pty.path());
  store.close();
  CSerialPort port(&messages);
  // The port owns a separate device, which the fixture's SetUp has not touched, so it needs the
  // store set here to find Device4.
  port.device.setSettingsStore(&store);
  std::uint8_t buf[255];
  EXPECT_EQ(port.read(buf, 255), 0) << "never opened";

  // The requested values are kept even when the open fails.
  EXPECT_FALSE(port.open(9, 4800, 0, 8, 0, true));
  EXPECT_EQ(port.portNumber, 9);
  EXPECT_EQ(port.baudRate, 4800);

  ASSERT_TRUE(port.open(4, 9600, 0, 8, 0, false));
  EXPECT_EQ(port.portNumber, 4);
  // A port opened by number keeps that number as its text; one opened by path, further down, keeps
  // the path.
  EXPECT_EQ(port.portText, "4");
  pty.send("$GPRMC");
  std::string got;
  for (int tick = 0; tick < 100 && got.size() < 6; ++tick) {
    int n = port.read(buf, 255);
    got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, "$GPRMC");
  port.close();
  EXPECT_EQ(port.read(buf, 255), 0);

  ASSERT_TRUE(port.open(pty.path(), 9600, 0, 8, 0, false));
  EXPECT_EQ(port.portText, pty.path());
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
