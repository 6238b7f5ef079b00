// The timing screen on the headless host, in virtual time: the GPS receiver is a real
// pseudo-terminal fed with NMEA (the bundled Genets session, whose crossing times are
// known), the OBD adapter the ELM327 simulator on another pseudo-terminal, the settings
// key an in-memory store holding the serial device table.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/numtext.h"
#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "gpssim/output.h"
#include "nmea_stream.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "timing/lap_time.h"
#include "timing/timing_dialog.h"
#include "timing/timing_texts.h"
#include "timing_rig.h"

namespace {

using namespace resources::timing;
using platform::MessageResult;

// Bytes waiting to be read on a terminal.
int queued(int fd) {
  int n = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

// Waits (in real time, at most 2 s) until `fd` has at least `bytes` waiting: what was
// written on the other side of a pseudo-terminal reaches this side a moment later.
bool waitQueued(int fd, int bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (queued(fd) < bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

bool waitReadable(int fd, int timeoutMs) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// The device clock follows the host's virtual time, plus the time the device spent
// without timer ticks: blocking sleeps and suspension.
class ScreenClock : public platform::Clock {
 public:
  static constexpr std::int64_t EpochMs = 1781359200000;  // a whole second

  explicit ScreenClock(platform::HeadlessHost& host) : host_(host) {}
  std::int64_t nowMs() const { return EpochMs + host_.now() + skippedMs; }
  std::uint32_t deviceSeconds() override { return static_cast<std::uint32_t>(nowMs() / 1000); }
  platform::UtcTimeOfDay utcTimeOfDay() override { return {}; }
  void sleep(std::uint32_t ms) override {
    if (beforeSleep) beforeSleep();
    skippedMs += ms;
    if (afterSleep) afterSleep();
  }
  // Makes the device clock read `seconds` at the next 10 ms tick.
  void setAtNextTick(std::uint32_t seconds) {
    skippedMs = static_cast<std::int64_t>(seconds) * 1000 + 500 - EpochMs - (host_.now() + 10);
  }

  std::int64_t skippedMs = 0;
  std::function<void()> beforeSleep, afterSleep;

 private:
  platform::HeadlessHost& host_;
};

// A screen whose viewer records how it was run.
class ScreenUnderTest : public CTimingDialog {
 public:
  using CTimingDialog::CTimingDialog;
  std::function<void()> viewer;

 protected:
  void runViewer() override {
    if (viewer) viewer();
  }
};

// The screen with its peers: GPS on port 1 (a pseudo-terminal), an optional ELM327
// simulator on port 3, a scratch program folder, English unless told otherwise.
struct Bench {
  platform::HeadlessHost host;
  platform::MemorySettingsStore store;
  platform::FixedUserLocale locale{platform::kLcidEnglishUs};
  ScreenClock clock{host};
  std::string folder;
  gpssim::CPseudoTerminal gps;
  std::unique_ptr<elmsim::CElmPty> elm;
  std::unique_ptr<elmsim::CElmSimulator> elmSim;
  std::unique_ptr<ScreenUnderTest> screen;

  explicit Bench(const std::string& name) : folder(timingtest::scratchFolder(name)) {
    platform::setUserLocale(&locale);
    std::string error;
    EXPECT_TRUE(gps.open(error)) << error;
    set("Port", "1");
    set(platform::serialDeviceValueName(1), gps.slavePath());
  }
  ~Bench() {
    screen.reset();
    platform::setUserLocale(nullptr);
  }

  void set(const std::string& name, const std::string& text) {
    store.stored().set(name, platform::SettingValue{platform::SettingType::String, 0, text, {}});
  }
  void set(const std::string& name, std::uint32_t value) {
    store.stored().set(name, platform::SettingValue{platform::SettingType::Dword, value, {}, {}});
  }
  void setBytes(const std::string& name, std::vector<std::uint8_t> bytes) {
    store.stored().set(name, platform::SettingValue{platform::SettingType::Bytes, 0, {}, std::move(bytes)});
  }
  std::string stored(const std::string& name) const {
    const platform::SettingValue* v = store.stored().find(name);
    return v ? v->text : "";
  }

  // The ELM327 simulator on port 3; the screen's blocking sleeps let it answer.
  elmsim::CElmSimulator& addElm(const elmsim::ElmFaults& faults = {}) {
    elm = std::make_unique<elmsim::CElmPty>();
    elmSim = std::make_unique<elmsim::CElmSimulator>(faults);
    std::string error;
    EXPECT_TRUE(elm->open(error)) << error;
    set("PortOBD", "3");
    set(platform::serialDeviceValueName(3), elm->slaveName());
    clock.beforeSleep = [this] {
      waitReadable(elm->masterFd(), 200);  // the command just written
      pumpElm();
    };
    clock.afterSleep = [this] { pumpElm(); };
    return *elmSim;
  }

  // The simulator takes the link's requests and writes the answers due by now.
  void pumpElm() {
    if (!elm) return;
    const int linkFd = screen ? screen->obdLink.device.fileDescriptor() : -1;
    const int before = queued(linkFd);
    const int written = elm->pump(*elmSim, static_cast<double>(clock.nowMs() - ScreenClock::EpochMs) / 1000.0);
    if (written > 0 && linkFd >= 0) waitQueued(linkFd, before + written);
  }

  ScreenUnderTest& open(bool fullScreen = true) {
    TimingDialogServices services;
    services.clock = &clock;
    services.settingsStore = &store;
    services.locale = &locale;
    services.programFolder = folder;
    screen = std::make_unique<ScreenUnderTest>(services);
    screen->autoFullScreen = fullScreen ? 1 : 0;
    EXPECT_TRUE(host.open(*screen));
    return *screen;
  }

  // Virtual time in 10 ms steps, the adapter answering between them.
  void run(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 10) {
      host.advance(10);
      if (elm) {
        waitReadable(elm->masterFd(), 1);
        pumpElm();
      }
    }
  }

  // Bytes from the receiver, there to be read when this returns.
  void send(gpssim::CPseudoTerminal& pty, const std::string& bytes) {
    const int before = pty.pending();
    std::string error;
    gpssim::FdSink sink(pty.masterFd(), "gps");
    ASSERT_TRUE(sink.write(bytes, error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pty.pending() < before + static_cast<int>(bytes.size())) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "receiver bytes did not arrive";
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  // One fix of a 10 Hz receiver: its sentences, then 100 ms.
  void fix(const std::string& sentences) {
    send(gps, sentences);
    run(100);
  }

  std::vector<std::vector<std::string>> listRows() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < screen->listCount(IdLapList); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < 8; ++c) row.push_back(screen->listItemText(IdLapList, r, c));
      rows.push_back(row);
    }
    return rows;
  }

  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : host.messageBoxes()) texts.push_back(b.text);
    return texts;
  }
};

// The sentences of each fix (GGA up to RMC) of an NMEA text.
std::vector<std::string> fixChunks(const std::string& nmea) {
  std::vector<std::string> chunks;
  std::size_t start = 0;
  while (start < nmea.size()) {
    std::size_t next = nmea.find("$GPGGA", start + 1);
    if (next == std::string::npos) next = nmea.size();
    chunks.push_back(nmea.substr(start, next - start));
    start = next;
  }
  return chunks;
}

// "hh:mm:ss:cc" in seconds of the day.
double clockSeconds(const std::string& text) {
  const auto f = timingtest::split(text, ':');
  if (f.size() != 4) return -1;
  return std::stod(f[0]) * 3600 + std::stod(f[1]) * 60 + std::stod(f[2]) + std::stod(f[3]) / 100;
}

struct KnownCrossing {
  double secondsOfDay;
  double lapSeconds;
};

// The simulator's report of the bundled session: crossing;hh:mm:ss.sss;...;lap seconds;...
std::vector<KnownCrossing> knownCrossings() {
  std::vector<KnownCrossing> out;
  const std::string report = timingtest::readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.laps");
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const auto f = timingtest::split(line);
    const auto t = timingtest::split(f[1], ':');
    out.push_back({std::stod(t[0]) * 3600 + std::stod(t[1]) * 60 + kartivo::textToDouble(t[2].c_str()),
                   f[3].empty() ? 0 : kartivo::textToDouble(f[3].c_str())});
  }
  return out;
}

double lapSeconds(const std::string& text) {
  const auto h = kartivo::lapTimeHundredths(text);
  return h ? static_cast<double>(*h) / 100 : -1;
}

const std::vector<std::string>& genetsFixes() {
  static const std::vector<std::string> fixes =
      fixChunks(timingtest::readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.nmea"));
  return fixes;
}

const std::vector<int> FigureIds = {IdLastLap,      IdBestLap,      IdRunningLap,      IdSpeed,
                                    IdLastLapLabel, IdBestLapLabel, IdRunningLapLabel, IdSpeedLabel};

// --- A whole session

// Start pressed on the line of the Genets circuit, 6 laps at 10 Hz: the start line is
// placed once the car is 20 m on, the first crossing after it starts the run, each later
// one adds a row; pausing shows the table; Save then Load gives the same rows.
TEST(TimingScreenSession, GenetsFromStartToReloadedResults) {
  const auto& fixes = genetsFixes();
  ASSERT_GT(fixes.size(), 3000u);
  const auto crossings = knownCrossings();
  ASSERT_EQ(crossings.size(), 7u);

  Bench b("session");
  ScreenUnderTest& s = b.open();
  EXPECT_EQ(s.text(IdStatus), "Waiting for GPS signal...");
  EXPECT_FALSE(s.isEnabled(IdStart));

  b.fix(fixes[0]);
  EXPECT_EQ(s.text(IdStatus), "Go to starting line then press Start button");
  ASSERT_TRUE(s.isVisible(IdStart) && s.isEnabled(IdStart));
  b.host.click(s, IdStart);
  EXPECT_FALSE(s.isVisible(IdStart));
  EXPECT_EQ(s.text(IdStatus), "");

  // The start line: through the first fix recorded after Start, once 20 m away.
  PlanarPoint first{};
  std::size_t placedAt = 0;
  for (std::size_t i = 1; i < fixes.size() && !placedAt; ++i) {
    b.fix(fixes[i]);
    if (i == 1) first = s.timing.pathPoints.at(0);
    if (s.timing.startLineDefined) placedAt = i;
  }
  ASSERT_GT(placedAt, 1u);
  const TrackLine& line = s.timing.startLine;
  EXPECT_NEAR((line.xA + line.xB) / 2, first.X, 1e-3);
  EXPECT_NEAR((line.yA + line.yB) / 2, first.Y, 1e-3);
  {
    const auto& path = s.timing.pathPoints;
    const PlanarPoint last = path[path.size() - 2];
    EXPECT_GT(std::hypot(last.X - first.X, last.Y - first.Y), 20.0);
  }
  EXPECT_EQ(s.text(IdStatus), "Ready for timing");
  EXPECT_TRUE(s.isVisible(IdStopGo) && s.isEnabled(IdStopGo));

  std::string runningSeen;
  for (std::size_t i = placedAt + 1; i < fixes.size(); ++i) {
    b.fix(fixes[i]);
    if (s.listCount(IdLapList) == 1 && runningSeen.empty() && s.text(IdRunningLap) == "45''") runningSeen = "45''";
  }
  EXPECT_EQ(runningSeen, "45''");

  // Crossing 0 lies behind the line placed 20 m on: the run starts at crossing 1 and the
  // five later crossings are the laps.
  const auto rows = b.listRows();
  ASSERT_EQ(rows.size(), 5u);
  double best = 1e9;
  for (int lap = 1; lap <= 5; ++lap) {
    SCOPED_TRACE(lap);
    const auto& row = rows[static_cast<std::size_t>(5 - lap)];
    EXPECT_EQ(row[0], std::to_string(lap));
    EXPECT_NEAR(lapSeconds(row[1]), crossings[static_cast<std::size_t>(lap + 1)].lapSeconds, 0.15);
    EXPECT_NEAR(clockSeconds(row[6]), crossings[static_cast<std::size_t>(lap)].secondsOfDay, 0.15);
    EXPECT_NEAR(clockSeconds(row[7]), crossings[static_cast<std::size_t>(lap + 1)].secondsOfDay, 0.15);
    best = std::min(best, lapSeconds(row[1]));
  }
  EXPECT_EQ(s.text(IdLastLap), rows[0][1]);
  EXPECT_NEAR(lapSeconds(s.text(IdBestLap)), best, 1e-9);
  EXPECT_EQ(s.text(IdStatus), "Timing in progress... Be careful !");

  // Stop: the lap table instead of the figures, and nothing recorded.
  b.host.click(s, IdStopGo);
  EXPECT_EQ(s.text(IdStopGo), "Go !");
  EXPECT_TRUE(s.isVisible(IdLapList));
  for (int id : FigureIds) EXPECT_FALSE(s.isVisible(id)) << id;
  EXPECT_FALSE(b.host.timerActive(s, CTimingDialog::TimingTimer));

  b.host.click(s, IdSave);
  const auto lines = timingtest::crlfLines(timingtest::readFile(b.folder + "track.resultat.txt"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], rows[0][0] + ";" + rows[0][1] + ";" + rows[0][3] + ";" + rows[0][4] + ";" + rows[0][5] + ";" +
                          rows[0][6] + ";" + rows[0][7]);

  b.host.click(s, IdStopGo);
  EXPECT_EQ(s.text(IdStopGo), "Stop !");
  EXPECT_FALSE(s.isVisible(IdLapList));
  for (int id : FigureIds) EXPECT_TRUE(s.isVisible(id)) << id;
  EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));

  b.host.click(s, IdLoad);
  EXPECT_EQ(b.listRows(), rows);
  EXPECT_NEAR(lapSeconds(s.text(IdBestLap)), best, 1e-9);
  EXPECT_EQ(s.text(IdLastLap), "-");
  EXPECT_FALSE(s.isVisible(IdStart));
  EXPECT_TRUE(s.isVisible(IdStopGo));
  EXPECT_TRUE(b.host.messageBoxes().empty()) << b.boxTexts().front();

  b.host.click(s, IdClose);
  EXPECT_FALSE(s.isOpen());
}

}  // namespace
