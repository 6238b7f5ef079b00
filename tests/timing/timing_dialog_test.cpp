// The timing screen on the headless host, in virtual time: the GPS receiver is a real
// pseudo-terminal fed with NMEA (the bundled Genets session, whose crossing times are
// known), the OBD adapter the ELM327 simulator on another pseudo-terminal, the settings
// key an in-memory store holding the serial device table.

#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/numtext.h"
#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "gpssim/circuit.h"
#include "gpssim/output.h"
#include "gpssim/replay.h"
#include "gpssim/simulator.h"
#include "circuit_layouts.h"
#include "nmea_stream.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "support/nmea_sentence.h"
#include "support/pty_wait.h"
#include "timing/lap_time.h"
#include "timing/timing_dialog.h"
#include "timing/timing_texts.h"
#include "timing/trajectory_log.h"
#include "timing_rig.h"
#include "gps/fix_queue.h"
#include "laps_run.h"
#include "track/splits_file.h"

namespace {

using testsupport::queuedBytes;
using testsupport::waitQueued;
using testsupport::waitReadable;
using namespace resources::timing;
using platform::MessageResult;

// The device clock follows the host's virtual time, plus the time the device spent
// suspended. A blocking sleep blocks the host: time moves and no timer fires.
class ScreenClock : public platform::Clock {
 public:
  static constexpr std::int64_t EpochMs = 1781359200000;  // a whole second

  explicit ScreenClock(platform::HeadlessHost& host) : host_(host) {}
  std::int64_t nowMs() const { return EpochMs + host_.now() + skippedMs; }
  std::uint32_t deviceSeconds() override { return static_cast<std::uint32_t>(nowMs() / 1000); }
  platform::UtcTimeOfDay utcTimeOfDay() override { return {}; }
  void sleep(std::uint32_t ms) override {
    if (beforeSleep) beforeSleep();
    host_.block(ms);
    if (afterSleep) afterSleep();
  }
  // Makes the device clock read `seconds` at the next tick of timer 1 (within its period).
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
  ViewerRequest viewerRequest;
};

// Runs the screen's `viewer` in place of the viewer dialog.
class ViewerStandIn : public ViewerLauncher {
 public:
  void runViewer(platform::Dialog& owner, const ViewerRequest& request) override {
    auto& screen = dynamic_cast<ScreenUnderTest&>(owner);
    screen.viewerRequest = request;
    if (screen.viewer) screen.viewer();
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
  ViewerStandIn viewer;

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
    const int linkFd = screen ? screen->session.obdLink.device.fileDescriptor() : -1;
    const int before = queuedBytes(linkFd);
    const int written = elm->pump(*elmSim, static_cast<double>(clock.nowMs() - ScreenClock::EpochMs) / 1000.0);
    if (written > 0 && linkFd >= 0) waitQueued(linkFd, before + written);
  }

  ScreenUnderTest& open(bool fullScreen = true) {
    ScreenServices services;
    services.clock = &clock;
    services.settingsStore = &store;
    services.locale = &locale;
    services.programFolder = folder;
    services.viewer = &viewer;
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
    if (i == 1) first = s.timing.laps.pathPoints().at(0);
    if (s.timing.laps.startLineDefined()) placedAt = i;
  }
  ASSERT_GT(placedAt, 1u);
  const TrackLine& line = s.timing.laps.startGround();  // in the plane of the path
  EXPECT_NEAR((line.xA + line.xB) / 2, first.X, 1e-3);
  EXPECT_NEAR((line.yA + line.yB) / 2, first.Y, 1e-3);
  {
    const auto& path = s.timing.laps.pathPoints();
    const PlanarPoint last = path[path.size() - 2];
    EXPECT_GT(std::hypot(last.X - first.X, last.Y - first.Y), 20.0);
  }
  EXPECT_EQ(s.text(IdStatus), "Ready for timing");
  EXPECT_TRUE(s.isVisible(IdStopGo) && s.isEnabled(IdStopGo));
  EXPECT_EQ(s.controlColors(IdLastLap).background, platform::rgb(255, 255, 255));

  // The first lap shows its running time; once a lap is done it is the reference, and the
  // running figure is the live delta against it, its label the predicted lap.
  std::string runningSeen, deltaSeen, predictedSeen;
  for (std::size_t i = placedAt + 1; i < fixes.size(); ++i) {
    b.fix(fixes[i]);
    if (s.timing.laps.lapStartIndex() >= 0 && s.listCount(IdLapList) == 0 && s.text(IdRunningLap) == "45''")
      runningSeen = "45''";
    if (s.listCount(IdLapList) == 2 && deltaSeen.empty() && s.timing.live && s.timing.live->fraction > 0.5) {
      deltaSeen = s.text(IdRunningLap);
      predictedSeen = s.text(IdRunningLapLabel);
    }
  }
  EXPECT_EQ(runningSeen, "45''");
  ASSERT_FALSE(deltaSeen.empty());
  EXPECT_TRUE(deltaSeen[0] == '+' || deltaSeen[0] == '-') << deltaSeen;
  EXPECT_EQ(predictedSeen.rfind("Predicted ", 0), 0u) << predictedSeen;
  const auto predicted = kartivo::lapTimeHundredths(predictedSeen.substr(10));
  ASSERT_TRUE(predicted) << predictedSeen;
  EXPECT_NEAR(*predicted / 100.0, 51.3, 1.0);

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
  // The last lap (not the best) on red, in the large font like the other figures.
  EXPECT_GT(lapSeconds(rows[0][1]), best);
  const platform::ControlColors last = s.controlColors(IdLastLap);
  EXPECT_EQ(last.background, platform::rgb(255, 0, 0));
  EXPECT_EQ(last.text, platform::black);
  EXPECT_EQ(last.font, s.bigFont);
  for (int id : {IdBestLap, IdSpeed, IdRunningLap}) EXPECT_EQ(s.controlColors(id).font, s.bigFont) << id;
  EXPECT_EQ(s.controlColors(IdStatus), platform::ControlColors{});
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

  // Load while paused resumes the loaded run on screen too: one press of Stop pauses it.
  b.host.click(s, IdStopGo);
  ASSERT_EQ(s.text(IdStopGo), "Go !");
  b.host.click(s, IdLoad);
  EXPECT_FALSE(s.timing.laps.stopped());
  EXPECT_EQ(s.text(IdStopGo), "Stop !");
  EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
  EXPECT_FALSE(s.isVisible(IdLapList));
  for (int id : FigureIds) EXPECT_TRUE(s.isVisible(id)) << id;
  b.host.click(s, IdStopGo);
  EXPECT_TRUE(s.timing.laps.stopped());
  EXPECT_EQ(s.text(IdStopGo), "Go !");

  b.host.click(s, IdClose);
  EXPECT_FALSE(s.isOpen());
}

// A real kart session (25 Hz RMC, 2.5 Hz GGA, no GSA, LF line ends, cut sentences) at its
// own pace through the port, on the circuit's own start line loaded at start: every full
// lap of 55 to 57 s is in the table.
TEST(TimingScreenSession, RealKartSessionOnItsCircuitLine) {
  const std::string nmea = timingtest::readFile(KARTIVO_SOURCE_DIR "/../shared/data/sessions/okc-tillotson-plain.nmea");
  if (nmea.empty()) GTEST_SKIP() << "no real session in ../shared/data";
  Bench b("real");
  b.set("SignalFiable", 0u);  // the receiver sends no GSA
  const double altitude = 47.8;
  const PlanarPosition a = geodeticToPlanar(28.41270817056385, -81.37973266418031, altitude);
  const PlanarPosition z = geodeticToPlanar(28.41273038679321, -81.37957048753776, altitude);
  std::string line;
  for (double v : {a.X, a.Y, z.X, z.Y, a.X, a.Y, z.X, z.Y})
    line += (line.empty() ? "" : ";") + kartivo::formatFixed(v, 6);
  timingtest::writeFile(b.folder + "track.resultat.txt", line + "\r\n");
  b.host.answer(MessageResult::Yes);
  ScreenUnderTest& s = b.open();
  ASSERT_TRUE(s.timing.laps.startLineDefined());

  std::int64_t atMs = 0;  // session time reached, in whole 10 ms ticks
  for (const gpssim::ReplayChunk& chunk : gpssim::replaySchedule(nmea)) {
    const std::int64_t dueMs = std::llround(chunk.dueSeconds * 1000) / 10 * 10;
    if (dueMs > atMs) {
      b.run(dueMs - atMs);
      atMs = dueMs;
    }
    b.send(b.gps, nmea.substr(chunk.begin, chunk.end - chunk.begin));
  }
  b.run(1000);

  // The out-lap's first crossing starts the run, the in-lap ends in the pits.
  const auto rows = b.listRows();
  ASSERT_EQ(rows.size(), 11u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    EXPECT_GE(lapSeconds(row[1]), 55.0);
    EXPECT_LE(lapSeconds(row[1]), 57.0);
  }
  EXPECT_EQ(b.host.messageBoxes().size(), 1u);  // the reload question

  // With times to the hundredth: the screen shows what kartivo-laps --hundredths
  // --uncertainty prints of the same bytes, bounds included; the files keep the tenths.
  const std::string tool = std::string(KARTIVO_BINARY_DIR) +
                           "/tools/kartivo-laps/kartivo-laps --no-check-signal --hundredths --uncertainty --track " +
                           b.folder + "track.resultat.txt " KARTIVO_SOURCE_DIR
                           "/../shared/data/sessions/okc-tillotson-plain.nmea >" + b.folder + "tool.out";
  ASSERT_EQ(std::system(tool.c_str()), 0);
  std::vector<std::string> toolRows;
  {
    std::istringstream out(timingtest::readFile(b.folder + "tool.out"));
    for (std::string row; std::getline(out, row);) toolRows.push_back(row);
  }
  ASSERT_EQ(toolRows.size(), rows.size());
  Bench h("real-hundredths");
  h.set("SignalFiable", 0u);
  h.set("Centiemes", 1u);
  timingtest::writeFile(h.folder + "track.resultat.txt", line + "\r\n");
  h.host.answer(MessageResult::Yes);
  ScreenUnderTest& t = h.open();
  atMs = 0;
  for (const gpssim::ReplayChunk& chunk : gpssim::replaySchedule(nmea)) {
    const std::int64_t dueMs = std::llround(chunk.dueSeconds * 1000) / 10 * 10;
    if (dueMs > atMs) {
      h.run(dueMs - atMs);
      atMs = dueMs;
    }
    h.send(h.gps, nmea.substr(chunk.begin, chunk.end - chunk.begin));
  }
  h.run(1000);
  ASSERT_EQ(t.listCount(IdLapList), static_cast<int>(rows.size()));
  ASSERT_EQ(t.listColumnCount(IdLapList), 9);
  for (int r = 0; r < t.listCount(IdLapList); ++r) {
    std::string row;
    for (int c = 0; c < 9; ++c) row += (c ? ";" : "") + t.listItemText(IdLapList, r, c);
    EXPECT_EQ(row, toolRows[static_cast<std::size_t>(r)]);
  }
  const std::string newest = toolRows.front();
  EXPECT_EQ(t.text(IdLastLap), t.listItemText(IdLapList, 0, 1));
  EXPECT_EQ(t.text(IdLastLap).size(), 6u);  // 55''39
  EXPECT_EQ(t.text(IdLastLapLabel), "Last lap " + newest.substr(newest.rfind(';') + 1));
  EXPECT_EQ(t.timing.laps.lapTable().front().cells[1].size(), 5u);  // the tenths, as saved: 55''4
}

// The screen and kartivo-laps on the very same bytes: a simulated session at 1, 5, 10 and
// 25 Hz (noisy positions, GGA with every fourth fix at 25 Hz as fast receivers send it),
// replayed through the port at 1, 2 and 4 times its pace, timed on the circuit's lines
// loaded at start. However many fixes arrive between two ticks, the screen saves the same
// results file and writes the same log as the tool.
TEST(TimingScreenSession, SavesWhatTheToolSavesAtEveryRateAndReplaySpeed) {
  gpssim::Circuit circuit;
  std::string error;
  ASSERT_TRUE(gpssim::loadCircuit(KARTIVO_SOURCE_DIR "/samples/genets.circuit", circuit, error)) << error;
  const std::string track = timingtest::readFile(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt");
  ASSERT_FALSE(track.empty());
  struct Case {
    int rateHz, ggaEvery, replay;
  };
  std::vector<Case> cases;
  for (int rate : {1, 5, 10, 25})
    for (int replay : {1, 2, 4}) cases.push_back({rate, rate == 25 ? 4 : 1, replay});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rateHz) + " Hz, replay x" + std::to_string(c.replay));
    gpssim::SimOptions o;
    o.rateHz = c.rateHz;
    o.ggaEvery = c.ggaEvery;
    o.laps = 3;  // the first crossing is the first fix, on the line: two laps
    o.noiseMetres = 0.3;
    o.seed = static_cast<std::uint32_t>(c.rateHz * 10 + c.replay);
    std::string nmea;
    ASSERT_TRUE(gpssim::simulateSession(circuit, o, nmea, nullptr, error)) << error;

    Bench b("same-" + std::to_string(c.rateHz) + "-" + std::to_string(c.replay));
    timingtest::writeFile(b.folder + "session.nmea", nmea);
    timingtest::writeFile(b.folder + "lines.resultat.txt", track);
    timingtest::writeFile(b.folder + "track.resultat.txt", track);
    // Two split lines across the path, a third and two thirds into the first lap.
    {
      CNmeaParser parser;
      CFixQueue queue(parser);
      queue.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
      std::vector<std::pair<double, double>> at;
      queue.consume([&](const GpsFix& f) { at.emplace_back(f.latitude, f.longitude); });
      std::vector<GeodeticLine> splits(2);
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t i = static_cast<std::size_t>(17 * c.rateHz) * (k + 1);
        ASSERT_TRUE(splitAcross(at[i - 1].first, at[i - 1].second, at[i].first, at[i].second, splits[k]));
      }
      ASSERT_TRUE(writeSplitsFile(b.folder + "track.splits.txt", splits));
      ASSERT_TRUE(writeSplitsFile(b.folder + "lines.splits.txt", splits));
    }
    b.set("Fichier", "track");
    b.set("Log", 1u);
    b.set("Ajout", 0u);
    b.host.answer(MessageResult::Yes);  // reload the circuit's lines
    b.host.answer(MessageResult::Yes);  // a new log
    ScreenUnderTest& s = b.open();
    ASSERT_TRUE(s.timing.laps.startLineDefined());
    ASSERT_EQ(s.timing.laps.splits().size(), 2u);
    std::string screenDelta;
    s.timing.onLiveFigures = [&](const CTimingPresenter::LiveFigures& f) { screenDelta += laps::deltaRow(f); };

    // Each fix's sentences are sent when due at the replay pace; the screen ticks every 10 ms.
    std::vector<std::string> fixes;
    for (std::size_t at = 0, next; at < nmea.size(); at = next) {
      next = nmea.find("$GPRMC", at);
      next = next == std::string::npos ? nmea.size() : nmea.find('\n', next) + 1;
      fixes.push_back(nmea.substr(at, next - at));
    }
    std::int64_t nowMs = 0;
    std::string due;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
      const std::int64_t dueMs = static_cast<std::int64_t>(i) * 1000 / c.rateHz / c.replay / 10 * 10;
      if (dueMs > nowMs && !due.empty()) {
        b.send(b.gps, due);
        due.clear();
        b.run(dueMs - nowMs);
        nowMs = dueMs;
      }
      due += fixes[i];
    }
    b.send(b.gps, due);
    b.run(500);
    ASSERT_GE(s.listCount(IdLapList), 2);  // three with a noisy first fix before the line
    b.host.click(s, IdSave);

    const std::string tool = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps --uncertainty --track " + b.folder +
                             "lines.resultat.txt --results " + b.folder + "tool.resultat.txt --log " + b.folder +
                             "tool.log.txt --delta " + b.folder + "tool.delta.txt " + b.folder + "session.nmea >" +
                             b.folder + "tool.out";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    // The same lap table with its sectors and bounds, the same ideal lap and the same live delta.
    std::vector<std::string> toolRows;
    {
      std::istringstream out(timingtest::readFile(b.folder + "tool.out"));
      for (std::string line; std::getline(out, line);) toolRows.push_back(line);
    }
    ASSERT_EQ(toolRows.size(), static_cast<std::size_t>(s.listCount(IdLapList)) + 1);
    ASSERT_EQ(s.listColumnCount(IdLapList), 12);
    EXPECT_EQ(s.listColumn(IdLapList, 11).title, "+/-");
    for (int r = 0; r < s.listCount(IdLapList); ++r) {
      std::string row;
      for (int col = 0; col < 12; ++col) row += (col ? ";" : "") + s.listItemText(IdLapList, r, col);
      EXPECT_EQ(row, toolRows[static_cast<std::size_t>(r)]);
    }
    EXPECT_EQ(toolRows.back(), laps::idealLine(s.timing.laps));
    EXPECT_FALSE(screenDelta.empty());
    EXPECT_EQ(screenDelta, timingtest::readFile(b.folder + "tool.delta.txt"));
    const std::string screenLog = timingtest::readFile(b.folder + "track.log.txt");
    // A record per fix, but for the few that repeat the previous position to six decimals.
    const auto records = static_cast<std::size_t>(std::count(screenLog.begin(), screenLog.end(), '\n'));
    EXPECT_LE(records, fixes.size());
    EXPECT_GE(records, fixes.size() * 99 / 100);
    EXPECT_EQ(screenLog, timingtest::readFile(b.folder + "tool.log.txt"));
    EXPECT_EQ(timingtest::readFile(b.folder + "track.resultat.txt"), timingtest::readFile(b.folder + "tool.resultat.txt"));
  }
}

// --- The circuit recognised by itself

// No track chosen (no Fichier): among decoys 5 km and 50 km away, the first fix recognises
// the bundled circuit without a question; the status line and the caption name it, its
// laps are timed and saved to its own file, as kartivo-laps --track auto saves them from a
// copy of the folder before the run, and logged as it logs them.
TEST(TimingScreenCircuit, RecognisedAmongDecoysAndSavedAsTheToolSaves) {
  const auto& fixes = genetsFixes();
  Bench b("recognised");
  const std::string toolFolder = b.folder + "tool/";
  std::filesystem::create_directories(toolFolder);
  for (const std::string& folder : {b.folder, toolFolder}) {
    ASSERT_TRUE(timingtest::writeLayout(folder, "decoy-5km", 5000));
    ASSERT_TRUE(timingtest::writeLayout(folder, "decoy-50km", 50000));
    timingtest::writeFile(folder + "genets.resultat.txt", timingtest::genetsTrack());
    timingtest::writeFile(folder + "genets.splits.txt",
                          timingtest::readFile(KARTIVO_SOURCE_DIR "/samples/genets.splits.txt"));
  }
  std::string session;
  for (const std::string& f : fixes) session += f;
  timingtest::writeFile(toolFolder + "session.nmea", session);
  b.set("Log", 1u);
  ScreenUnderTest& s = b.open();
  EXPECT_TRUE(b.host.messageBoxes().empty());
  EXPECT_EQ(s.caption(), "Kartivo - track");

  b.fix(fixes[0]);
  EXPECT_EQ(s.text(IdStatus), "Circuit recognised: genets");
  EXPECT_EQ(s.caption(), "Kartivo - genets");
  EXPECT_FALSE(s.isVisible(IdStart));
  EXPECT_TRUE(s.isVisible(IdStopGo) && s.isEnabled(IdStopGo));
  EXPECT_EQ(s.timing.laps.splits().size(), 2u);
  for (std::size_t i = 1; i < fixes.size(); ++i) b.fix(fixes[i]);
  EXPECT_GE(s.listCount(IdLapList), 5);
  b.host.click(s, IdStopGo);
  b.host.click(s, IdSave);
  EXPECT_TRUE(b.host.messageBoxes().empty()) << b.boxTexts().front();
  EXPECT_EQ(b.stored("Fichier"), "");  // chosen for this screen, not stored

  const std::string tool = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps --track auto --results " +
                           toolFolder + "tool.resultat.txt --log " + toolFolder + "tool.log.txt " + toolFolder +
                           "session.nmea >/dev/null 2>&1";
  ASSERT_EQ(std::system(tool.c_str()), 0);
  const std::string saved = timingtest::readFile(b.folder + "genets.resultat.txt");
  EXPECT_EQ(timingtest::crlfLines(saved).size(), static_cast<std::size_t>(s.listCount(IdLapList)) + 1);
  EXPECT_EQ(saved, timingtest::readFile(toolFolder + "tool.resultat.txt"));
  EXPECT_EQ(timingtest::readFile(b.folder + "genets.log.txt"), timingtest::readFile(toolFolder + "tool.log.txt"));
}

// Settings closed with OK and the name untouched keep the circuit recognised; a track named
// there replaces it; the default name again, with Reset all, recognises it anew.
TEST(TimingScreenCircuit, SettingsKeepTheCircuitUntilATrackIsNamed) {
  const auto& fixes = genetsFixes();
  Bench b("recognised-settings");
  timingtest::writeFile(b.folder + "genets.resultat.txt", timingtest::genetsTrack());
  ScreenUnderTest& s = b.open();
  b.fix(fixes[0]);
  ASSERT_EQ(s.timing.recognisedCircuit(), "genets");
  struct Step {
    const char* typed;  // nullptr: the name as it stands
    bool resetAll;
    const char* trackName;
    bool recognised;
  } steps[] = {{nullptr, false, "genets", true}, {"mine", false, "mine", false}, {"track", true, "genets", true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed ? step.typed : "untouched");
    b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) {
      if (step.typed) b.host.editText(d, resources::settings::IdTrackName, step.typed);
      if (step.resetAll) b.host.click(d, resources::settings::IdResetAll);
      b.host.click(d, resources::IdOk);
    });
    b.host.click(s, IdSettings);
    b.fix(fixes[1]);
    EXPECT_EQ(s.timing.settings.trackName, step.trackName);
    EXPECT_EQ(s.timing.recognisedCircuit().has_value(), step.recognised);
    EXPECT_EQ(b.stored("Fichier"), step.typed ? step.typed : "track");
  }
  EXPECT_EQ(s.caption(), "Kartivo - genets");
  EXPECT_TRUE(b.host.messageBoxes().empty()) << b.boxTexts().front();
}

// With decoys only nothing is recognised: the screen is as without a track.
TEST(TimingScreenCircuit, NoneWithDecoysOnly) {
  Bench b("decoys");
  ASSERT_TRUE(timingtest::writeLayout(b.folder, "decoy-5km", 5000));
  ASSERT_TRUE(timingtest::writeLayout(b.folder, "decoy-50km", 50000));
  ScreenUnderTest& s = b.open();
  b.fix(genetsFixes()[0]);
  EXPECT_EQ(s.text(IdStatus), "Go to starting line then press Start button");
  EXPECT_EQ(s.caption(), "Kartivo - track");
  EXPECT_TRUE(s.isVisible(IdStart) && s.isEnabled(IdStart));
  EXPECT_FALSE(s.timing.laps.startLineDefined());
  EXPECT_TRUE(b.host.messageBoxes().empty());
}

// --- Opening

// What the screen shows and runs once open: language, statuses of the two ports, timers.
TEST(TimingScreenOpening, LanguagePortsAndTimers) {
  enum class Obd { Off, Present, Missing };
  struct Case {
    const char* label;
    std::uint32_t lcid;
    bool gpsPresent;
    Obd obd;
    const char* status;
    bool gpsTimers;
    bool obdTimer;
  };
  const Case cases[] = {
      {"English", platform::kLcidEnglishUs, true, Obd::Off, "Waiting for GPS signal...", true, false},
      {"French", platform::kLcidFrench, true, Obd::Off, "En attente du signal GPS...", true, false},
      {"French of Canada reads English", platform::kLcidFrenchCanada, true, Obd::Off, "Waiting for GPS signal...", true,
       false},
      {"no GPS device", platform::kLcidEnglishUs, false, Obd::Present, "GPS : COM Port error.", false, false},
      {"no GPS device, French", platform::kLcidFrench, false, Obd::Off, "GPS : Problème port COM.", false, false},
      {"OBD adapter answers", platform::kLcidEnglishUs, true, Obd::Present, "OBD : Initializing...", true, true},
      {"OBD adapter answers, French", platform::kLcidFrench, true, Obd::Present, "OBD : Initialisation...", true, true},
      {"no OBD device", platform::kLcidEnglishUs, true, Obd::Missing, "OBD : COM Port error.", true, false},
      {"no OBD device, French", platform::kLcidFrench, true, Obd::Missing, "OBD : Problème port COM.", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b("opening");
    b.locale.set(c.lcid);
    if (!c.gpsPresent) b.set(platform::serialDeviceValueName(1), b.folder + "no-such-gps");
    if (c.obd != Obd::Off) {
      b.addElm();
      b.set("OBD", 1u);
      b.set("Delai", "250");
      b.setBytes("ParamOBD", {0x0C});
      if (c.obd == Obd::Missing) b.set(platform::serialDeviceValueName(3), b.folder + "no-such-elm");
    }
    // The serial port's own message comes first.
    if (!c.gpsPresent || c.obd == Obd::Missing) b.host.answer(MessageResult::Ok);
    ScreenUnderTest& s = b.open();

    EXPECT_EQ(s.text(IdStatus), c.status);
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::GpsTimer));  // a port that failed is retried from it
    EXPECT_EQ(b.host.timerActive(s, CTimingDialog::TimingTimer), c.gpsTimers);
    EXPECT_EQ(b.host.timerActive(s, CTimingDialog::ObdTimer), c.obdTimer);
    if (c.obdTimer) {
      EXPECT_EQ(b.host.timerPeriod(s, CTimingDialog::ObdTimer), 250);
      EXPECT_EQ(s.session.obdLink.responseDelayMs, 250);
    }
    if (!c.gpsPresent || c.obd == Obd::Missing) {
      ASSERT_EQ(b.host.messageBoxes().size(), 1u);
      EXPECT_EQ(b.host.messageBoxes()[0].text, platform::kSerialNotFound);
    }

    const bool french = c.lcid == platform::kLcidFrench;
    EXPECT_EQ(s.frenchUi, french);
    EXPECT_EQ(s.text(IdSave), french ? "&Enregistrer" : "Save");
    EXPECT_EQ(s.text(IdStart), french ? "&Départ" : "S&tart");
    EXPECT_EQ(s.text(IdView), french ? "&Visu" : "&View");
    EXPECT_EQ(s.text(IdClose), french ? "&Fermer" : "&Close");
    EXPECT_EQ(s.text(IdSpeedLabel), french ? "Vitesse (km/h)" : "Speed (km/h)");
    EXPECT_EQ(s.text(IdLastLap), "-");

    ASSERT_EQ(s.listColumnCount(IdLapList), 8);
    const int widths[8] = {20, 50, 40, 30, 30, 50, 80, 80};
    for (int i = 0; i < 8; ++i) {
      const platform::ListColumn column = s.listColumn(IdLapList, i);
      EXPECT_EQ(column.title, timing_text::LapColumns[i].in(french));
      EXPECT_EQ(column.width, widths[i]);
      EXPECT_EQ(column.align, platform::Align::Right);
    }
    const std::uint32_t listStyle = s.control(IdLapList)->style;
    EXPECT_TRUE((listStyle & platform::StyleFullRow) && (listStyle & platform::StyleGridLines));
  }
}

// The large figures' font: Arial 800, its height from control 1046 (26 pixels here) and,
// on a full screen, the screen's height over the dialog's.
TEST(TimingScreenOpening, BigFontHeight) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen);
    Bench b("font");
    b.host.setScreenSize({240, 320});
    ScreenUnderTest& s = b.open(fullScreen);
    ASSERT_EQ(s.controlRect(IdSpeed).height(), 26);
    EXPECT_EQ(s.bigFont.face, "Arial");
    EXPECT_EQ(s.bigFont.weight, 800);
    // At the opening size, -(26 x 98) / 100, or 85 % in full screen, truncated: the display
    // dialog base scales it with the layout.
    EXPECT_EQ(s.bigFont.height, fullScreen ? -22 : -25);
  }
}

// Results of the same track at start: the screen offers to reload them.
TEST(TimingScreenOpening, OffersToReloadTheTracksResults) {
  Bench b("reload");
  timingtest::writeFile(b.folder + "track.resultat.txt",
                        "1;2;3;4;1;2;3;4\r\n2;1'01''5;130;80;1200;14:00:00:00;14:01:01:50\r\n"
                        "1;58''7;131;83;1200;13:59:01:30;14:00:00:00\r\n");
  b.host.answer(MessageResult::Yes);
  ScreenUnderTest& s = b.open();
  ASSERT_EQ(b.boxTexts(), std::vector<std::string>{"Do you want to reload previous timing (track) ?"});
  const auto rows = b.listRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "1'01''5");
  EXPECT_EQ(rows[0][2], "2''8");
  EXPECT_EQ(s.text(IdBestLap), "58''7");
  EXPECT_TRUE(s.isVisible(IdStopGo));
  EXPECT_FALSE(s.timing.laps.stopped());
}

// --- Separate finish line

// The finish line is placed where Finish is pressed, once 20 m from an earlier fix; before
// that the user is told to drive on. Each row then times start line to finish line, and
// between a finish and the next start the running lap reads "-".
TEST(TimingScreenFinishLine, PlacedOnlyWhenPossibleThenTimesStartToFinish) {
  const auto& fixes = genetsFixes();
  Bench b("finish");
  b.set("ArriveDifferente", 1u);
  ScreenUnderTest& s = b.open();
  b.fix(fixes[0]);
  b.host.click(s, IdStart);
  b.fix(fixes[1]);
  b.fix(fixes[2]);

  // Too early: the key reaches Finish although its button is hidden.
  EXPECT_FALSE(s.isVisible(IdFinish));
  b.host.answer(MessageResult::Ok);
  b.host.typeChar(s, '3');
  ASSERT_EQ(b.host.messageBoxes().size(), 1u);
  EXPECT_EQ(b.host.messageBoxes()[0].caption, "Error");
  EXPECT_EQ(b.host.messageBoxes()[0].text, "Impossible to calculate\r\nfinishing line !\r\nPlease advance.");
  EXPECT_FALSE(s.timing.laps.finishLineDefined());

  std::size_t i = 3;
  for (; i < fixes.size() && !s.timing.laps.startLineDefined(); ++i) b.fix(fixes[i]);
  EXPECT_EQ(s.text(IdStatus), "Go to finishing line then press Finish button");
  ASSERT_TRUE(s.isVisible(IdFinish) && s.isEnabled(IdFinish));
  EXPECT_FALSE(s.isVisible(IdStopGo));

  // Finish pressed 30 s into the first lap.
  for (; i < 300; ++i) b.fix(fixes[i]);
  b.host.click(s, IdFinish);
  ASSERT_TRUE(s.timing.laps.finishLineDefined());
  EXPECT_EQ(b.host.messageBoxes().size(), 1u);
  EXPECT_FALSE(s.isVisible(IdFinish));
  EXPECT_TRUE(s.isVisible(IdStopGo) && s.isEnabled(IdStopGo));
  EXPECT_EQ(s.text(IdStatus), "Ready for timing");

  // Two runs from the start line (crossings 1 and 2) to the finish line 30 s later.
  bool dashAfterFinish = false;
  for (; i < 1400; ++i) {
    b.fix(fixes[i]);
    if (s.listCount(IdLapList) == 1 && s.timing.laps.waitingForStart()) dashAfterFinish = s.text(IdRunningLap) == "-";
  }
  EXPECT_TRUE(dashAfterFinish);
  const auto rows = b.listRows();
  ASSERT_EQ(rows.size(), 2u);
  const auto crossings = knownCrossings();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const auto& row = rows[static_cast<std::size_t>(2 - run)];
    EXPECT_NEAR(clockSeconds(row[6]), crossings[static_cast<std::size_t>(run)].secondsOfDay, 0.15);
    EXPECT_LT(lapSeconds(row[1]), 30.0);
    EXPECT_GT(lapSeconds(row[1]), 25.0);
  }
}

// --- Sleep of the device

struct SleepCase {
  const char* label;
  int clockStep;  // seconds from the last tick to the next one
  bool asleep;
};

// More than 10 s between two ticks on the device clock, or a clock that went back: the
// run is offered for saving, reset, the port reopened and the results offered back.
TEST(TimingScreenSleep, GapOfMoreThanTenSecondsResetsTheRun) {
  const SleepCase cases[] = {
      {"10 s is no sleep", 10, false},
      {"11 s is a sleep", 11, true},
      {"a clock gone back counts as a gap", -1, true},
  };
  const auto& fixes = genetsFixes();
  for (const SleepCase& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b("sleep");
    ScreenUnderTest& s = b.open();
    b.fix(fixes[0]);
    b.host.click(s, IdStart);
    std::size_t i = 1;
    for (; i < fixes.size() && s.listCount(IdLapList) < 1; ++i) b.fix(fixes[i]);
    ASSERT_EQ(s.listCount(IdLapList), 1);
    const auto rows = b.listRows();
    const int fdBefore = s.session.gpsPort.device.fileDescriptor();

    if (c.asleep) {
      b.host.answer(MessageResult::Yes);  // save
      b.host.answer(MessageResult::Yes);  // reload
    }
    b.clock.setAtNextTick(s.session.lastTickClock + static_cast<std::uint32_t>(c.clockStep));
    b.run(CAcquisitionSession::GpsTimerMs);
    EXPECT_EQ(s.session.lastTickClock, b.clock.deviceSeconds());

    if (!c.asleep) {
      EXPECT_TRUE(b.host.messageBoxes().empty());
      EXPECT_TRUE(b.host.beeps().empty());
      EXPECT_EQ(s.session.gpsPort.device.fileDescriptor(), fdBefore);
      EXPECT_EQ(b.listRows(), rows);
      continue;
    }
    EXPECT_EQ(b.boxTexts(), (std::vector<std::string>{"Do you want to save last timing ?",
                                                      "Do you want to reload previous timing (track) ?"}));
    EXPECT_EQ(b.host.beeps().size(), 1u);
    // Reset, then reloaded: the saved lap and both lines, waiting for the start line.
    EXPECT_EQ(b.listRows(), rows);
    EXPECT_TRUE(s.timing.laps.waitingForStart());
    EXPECT_TRUE(s.timing.laps.pathPoints().empty());
    EXPECT_TRUE(s.session.gpsPort.isOpen());
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::GpsTimer));

    // The reopened port is read: the next fixes reach the parser.
    const auto count = s.session.gpsParser.fix.rmcCount;
    b.fix(fixes[i]);
    b.fix(fixes[i + 1]);
    EXPECT_GT(s.session.gpsParser.fix.rmcCount, count);
  }
}

// A port that cannot be reopened after the sleep: the status says so and timer 1 stops.
TEST(TimingScreenSleep, PortLostDuringTheSleep) {
  for (std::uint32_t lcid : {platform::kLcidEnglishUs, platform::kLcidFrench}) {
    Bench b("sleep-lost");
    b.locale.set(lcid);
    ScreenUnderTest& s = b.open();
    b.set(platform::serialDeviceValueName(1), b.folder + "gone");
    b.host.answer(MessageResult::Ok);  // the port's own message
    b.clock.setAtNextTick(s.session.lastTickClock + 60);
    b.run(CAcquisitionSession::GpsTimerMs);
    EXPECT_EQ(b.boxTexts(), std::vector<std::string>{platform::kSerialNotFound});
    EXPECT_EQ(s.text(IdStatus), lcid == platform::kLcidFrench ? "Problème port COM." : "COM Port error.");
    EXPECT_FALSE(b.host.timerActive(s, CTimingDialog::GpsTimer));
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
    b.run(20000);  // no further sleep seen
    EXPECT_EQ(b.host.messageBoxes().size(), 1u);
  }
}

// --- Settings

// OK with another port: the GPS port is reopened there (timer 1 read the old one while the
// settings were shown); Cancel leaves the port as it was. Timer 2 runs again either way.
TEST(TimingScreenSettings, OkReopensTheGpsPortOnTheNewPortCancelLeavesIt) {
  const auto& fixes = genetsFixes();
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    Bench b("settings");
    gpssim::CPseudoTerminal other;
    std::string error;
    ASSERT_TRUE(other.open(error)) << error;
    b.set(platform::serialDeviceValueName(2), other.slavePath());
    ScreenUnderTest& s = b.open();
    const int fdBefore = s.session.gpsPort.device.fileDescriptor();

    std::int32_t rmcDuringSettings = -1;
    std::string portShown;
    bool timingTimerDuringSettings = true;
    b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) {
      portShown = d.text(resources::settings::IdPort);
      timingTimerDuringSettings = b.host.timerActive(s, CTimingDialog::TimingTimer);
      const auto before = s.session.gpsParser.fix.rmcCount;
      b.send(b.gps, fixes[0]);
      b.host.advance(50);
      rmcDuringSettings = s.session.gpsParser.fix.rmcCount - before;
      b.host.editText(d, resources::settings::IdPort, "2");
      b.host.click(d, ok ? resources::IdOk : resources::IdCancel);
    });
    b.host.click(s, IdSettings);

    EXPECT_EQ(portShown, "1");
    EXPECT_FALSE(timingTimerDuringSettings);
    EXPECT_EQ(rmcDuringSettings, 1);
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::GpsTimer));
    EXPECT_TRUE(s.session.gpsPort.isOpen());
    if (ok) {
      EXPECT_EQ(s.session.gpsPort.device.path(), other.slavePath());
      EXPECT_EQ(b.stored("Port"), "2");
      const auto before = s.session.gpsParser.fix.rmcCount;
      b.send(other, fixes[1]);
      b.run(100);
      EXPECT_EQ(s.session.gpsParser.fix.rmcCount, before + 1);
    } else {
      EXPECT_EQ(s.session.gpsPort.device.fileDescriptor(), fdBefore);
      EXPECT_EQ(s.session.gpsPort.device.path(), b.gps.slavePath());
      EXPECT_EQ(b.stored("Port"), "1");
    }
  }
}

// "Reset all" in the settings resets the run; a track file chosen there is the one Save
// writes; logging switched on opens the log at once.
TEST(TimingScreenSettings, OkTakesResetTrackNameAndLogging) {
  const auto& fixes = genetsFixes();
  Bench b("settings-fields");
  ScreenUnderTest& s = b.open();
  b.fix(fixes[0]);
  b.host.click(s, IdStart);
  for (std::size_t i = 1; i < 40; ++i) b.fix(fixes[i]);
  ASSERT_TRUE(s.timing.laps.startLineDefined());

  b.host.answer(MessageResult::No);  // not saving the placed line
  b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) {
    b.host.editText(d, resources::settings::IdTrackName, "genets");
    b.host.click(d, resources::settings::IdResetAll);
    b.host.click(d, resources::settings::IdRecordTracks);
    b.host.click(d, resources::IdOk);
  });
  b.host.click(s, IdSettings);
  EXPECT_FALSE(s.timing.laps.startLineDefined());
  EXPECT_TRUE(s.isVisible(IdStart));
  EXPECT_EQ(s.timing.settings.trackName, "genets");
  EXPECT_TRUE(s.timing.logIsOpen());
  EXPECT_TRUE(timingtest::readFile(b.folder + "genets.log.txt").empty());

  b.host.click(s, IdSave);
  EXPECT_FALSE(timingtest::readFile(b.folder + "genets.resultat.txt").empty());
}

// --- Keys

// "1" to "8" run Settings, Start, Finish, Save, Load, View, Stop/Go and Close, whatever the
// buttons' state: on a screen just opened, Start is disabled and Stop/Go hidden.
TEST(TimingScreenKeys, OneToEightRunTheButtons) {
  struct Case {
    char key;
    std::function<void(Bench&)> before;
    std::function<void(Bench&, ScreenUnderTest&)> check;
  };
  const std::vector<Case> cases = {
      {'1',
       [](Bench& b) {
         b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) { b.host.click(d, resources::IdCancel); });
       },
       [](Bench& b, ScreenUnderTest&) { EXPECT_EQ(b.host.modalRuns(), std::vector<int>{resources::DialogSettings}); }},
      {'2',
       {},
       [](Bench&, ScreenUnderTest& s) {
         EXPECT_FALSE(s.timing.laps.stopped());
         EXPECT_FALSE(s.isVisible(IdStart));
       }},
      {'3', [](Bench& b) { b.host.answer(MessageResult::Ok); },
       [](Bench& b, ScreenUnderTest&) {
         EXPECT_EQ(b.boxTexts(),
                   std::vector<std::string>{"Impossible to calculate\r\nfinishing line !\r\nPlease advance."});
       }},
      {'4',
       {},
       [](Bench& b, ScreenUnderTest&) {
         EXPECT_EQ(timingtest::readFile(b.folder + "track.resultat.txt"),
                   "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000\r\n");
       }},
      {'5', [](Bench& b) { b.host.answer(MessageResult::Ok); },
       [](Bench& b, ScreenUnderTest&) { EXPECT_EQ(b.boxTexts(), std::vector<std::string>{"No result file"}); }},
      {'6',
       {},
       [](Bench& b, ScreenUnderTest& s) {
         EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::GpsTimer));
         EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
       }},
      {'7',
       {},
       [](Bench& b, ScreenUnderTest& s) {
         // Before any start line, exactly like Go.
         EXPECT_FALSE(s.timing.laps.stopped());
         EXPECT_EQ(s.text(IdStopGo), "Stop !");
         EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
         EXPECT_FALSE(s.isVisible(IdLapList));
       }},
      {'8', {}, [](Bench&, ScreenUnderTest& s) { EXPECT_FALSE(s.isOpen()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    Bench b("keys");
    ScreenUnderTest& s = b.open();
    bool viewerRan = false;
    s.viewer = [&] {
      viewerRan = true;
      EXPECT_FALSE(b.host.timerActive(s, CTimingDialog::GpsTimer));
      EXPECT_FALSE(b.host.timerActive(s, CTimingDialog::TimingTimer));
    };
    if (c.before) c.before(b);
    b.host.typeChar(s, c.key);
    c.check(b, s);
    EXPECT_EQ(viewerRan, c.key == '6');
    EXPECT_EQ(b.host.pendingAnswers(), 0u);
  }
}

// The log the screen writes reads back as records: the fixes recorded after Start in time
// order, each with its planar position, and the start line pair through the first of them.
TEST(TimingScreenLog, ReadsBackAsRecords) {
  Bench b("log-records");
  b.set("Log", 1u);
  ScreenUnderTest& s = b.open();
  const auto& fixes = genetsFixes();
  b.fix(fixes[0]);
  b.host.click(s, IdStart);
  const std::size_t count = 400;  // past the 20 m of the start line
  for (std::size_t i = 1; i <= count; ++i) b.fix(fixes[i]);
  ASSERT_TRUE(s.timing.laps.startLineDefined());

  const auto records = readTrajectoryLog(b.folder + "track.log.txt");
  ASSERT_TRUE(records);
  std::vector<FixRecord> recorded;
  std::vector<LineRecord> lines;
  for (const LogRecord& r : *records) {
    if (const auto* f = std::get_if<FixRecord>(&r)) recorded.push_back(*f);
    if (const auto* l = std::get_if<LineRecord>(&r)) lines.push_back(*l);
  }
  ASSERT_EQ(recorded.size(), count);
  long previous = -1;
  for (const FixRecord& f : recorded) {
    const long t = ((f.hour * 60L + f.minute) * 60 + f.second) * 100 + f.hundredths;
    EXPECT_GT(t, previous);
    previous = t;
    // Latitude and longitude are kept to six decimals (about 0.1 m), the plane in full.
    const PlanarPosition p = geodeticToPlanar(f.latitude, f.longitude, f.altitude);
    EXPECT_NEAR(f.x, p.X, 0.2);
    EXPECT_NEAR(f.y, p.Y, 0.2);
    EXPECT_TRUE(f.obd.empty());
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind, LineKind::Start);
  EXPECT_EQ(lines[1].kind, LineKind::Start);
  EXPECT_NEAR((lines[0].x + lines[1].x) / 2, recorded[0].x, 1e-3);
  EXPECT_NEAR((lines[0].y + lines[1].y) / 2, recorded[0].y, 1e-3);
  EXPECT_NEAR(lines[0].x, s.timing.laps.startLine().xA, 1e-6);  // six decimals in the file
  EXPECT_NEAR(lines[1].y, s.timing.laps.startLine().yB, 1e-6);
}

// A receiver that goes away (unplugged, out of range) is said in the status line, without a
// stale speed; it is reopened on the same path once it is back, and the run goes on where it
// was: nothing reset, no lap lost, no message box.
TEST(TimingScreenGps, ReceiverThatGoesAwayIsReopenedAndTheRunGoesOn) {
  Bench b("gps-lost");
  const std::string link = b.folder + "gps";
  ASSERT_EQ(::symlink(b.gps.slavePath().c_str(), link.c_str()), 0);
  b.set(platform::serialDeviceValueName(1), link);
  ScreenUnderTest& s = b.open();
  const auto& fixes = genetsFixes();
  b.fix(fixes[0]);
  b.host.click(s, IdStart);
  std::size_t i = 1;
  for (; i < 600; ++i) b.fix(fixes[i]);
  ASSERT_TRUE(s.timing.laps.startLineDefined());
  const std::size_t recorded = s.timing.laps.pathPoints().size();

  b.gps.close();  // the device goes away
  b.run(200);
  EXPECT_EQ(s.text(IdStatus), "GPS lost");
  EXPECT_EQ(s.text(IdSpeed), "-");
  b.run(3000);  // tried again every second, silently
  EXPECT_EQ(s.text(IdStatus), "GPS lost");

  gpssim::CPseudoTerminal back;  // the same path again
  std::string error;
  ASSERT_TRUE(back.open(error)) << error;
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(back.slavePath().c_str(), link.c_str()), 0);
  b.run(1100);
  EXPECT_EQ(s.text(IdStatus), s.timing.statusText);
  EXPECT_NE(s.text(IdStatus), "GPS lost");
  for (std::size_t end = i + 100; i < end; ++i) {
    b.send(back, fixes[i]);
    b.run(100);
  }
  EXPECT_TRUE(s.timing.laps.startLineDefined());
  EXPECT_GT(s.timing.laps.pathPoints().size(), recorded);  // the same run, going on
  EXPECT_NE(s.text(IdSpeed), "-");
  EXPECT_TRUE(b.host.messageBoxes().empty());
  EXPECT_TRUE(b.host.beeps().empty());
}

// A save that fails says so, naming the file and the reason; at Close the screen stays open,
// and a second Close answered No gives up knowingly.
TEST(TimingScreenSave, FailedSaveIsToldAndCloseStaysOpen) {
  Bench b("save-fails");
  ScreenUnderTest& s = b.open();
  const auto& fixes = genetsFixes();
  b.fix(fixes[0]);
  b.host.click(s, IdStart);
  for (std::size_t i = 1; i < 1300; ++i) b.fix(fixes[i]);
  ASSERT_FALSE(s.timing.laps.lapTable().empty());
  ASSERT_TRUE(s.timing.laps.unsavedResults());
  // The results file's place is taken by a folder: it cannot be replaced.
  std::filesystem::create_directories(b.folder + "track.resultat.txt/inside");

  b.host.answer(platform::MessageResult::Yes);  // save last timing? Yes
  b.host.answer(platform::MessageResult::Ok);   // the error
  b.host.click(s, IdClose);
  EXPECT_TRUE(s.isOpen());
  const auto texts = b.boxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Do you want to save last timing ?");
  EXPECT_NE(texts[1].find("The timing could not be saved to " + b.folder + "track.resultat.txt: "), std::string::npos)
      << texts[1];
  EXPECT_TRUE(s.timing.laps.unsavedResults());

  b.host.answer(platform::MessageResult::No);
  b.host.click(s, IdClose);
  EXPECT_FALSE(s.isOpen());
}

// View closes the log for the viewer and opens it again afterwards; the time spent in the
// viewer is not taken for a sleep of the device.
TEST(TimingScreenView, LogClosedWhileViewingAndNoSleepAfterwards) {
  Bench b("view");
  b.set("Log", 1u);
  ScreenUnderTest& s = b.open();
  b.fix(genetsFixes()[0]);
  b.host.click(s, IdStart);
  ASSERT_TRUE(s.timing.logIsOpen());
  bool logOpenInViewer = true;
  s.viewer = [&] {
    logOpenInViewer = s.timing.logIsOpen();
    b.clock.skippedMs += 60000;  // a minute in the viewer
  };
  b.host.click(s, IdView);
  EXPECT_FALSE(logOpenInViewer);
  EXPECT_EQ(s.viewerRequest.trackName, "track");  // Fichier absent, English
  EXPECT_EQ(s.viewerRequest.programFolder, b.folder);
  EXPECT_EQ(s.viewerRequest.autoFullScreen, 1);
  EXPECT_TRUE(s.timing.logIsOpen());
  b.run(100);
  EXPECT_TRUE(b.host.messageBoxes().empty());
  EXPECT_TRUE(b.host.beeps().empty());
  EXPECT_FALSE(s.timing.laps.stopped());
}

// New logs ("Ajout" 0): the question comes once, when the run's log first opens, with No
// (keep the earlier records) as the default answer; the viewer's reopening of the log of the
// run in progress asks nothing and loses no record, whatever a user pressing Return answers.
TEST(TimingScreenView, ReopeningTheLogOfTheRunInProgressNeverAsks) {
  Bench b("view-new-log");
  b.set("Log", 1u);
  b.set("Ajout", 0u);
  const std::string logPath = b.folder + "track.log.txt";
  timingtest::writeFile(logPath, "earlier;run\r\n");
  ScreenUnderTest& s = b.open();
  b.host.setUnanswered(platform::HeadlessHost::Unanswered::Default);  // every question: No
  auto deleteQuestions = [&] {
    std::vector<platform::MessageButtons> asked;
    for (const auto& box : b.host.messageBoxes())
      if (box.text == "Do you want to delete previous records ?") asked.push_back(box.buttons);
    return asked;
  };
  b.fix(genetsFixes()[0]);
  b.host.click(s, IdStart);
  EXPECT_EQ(deleteQuestions(), std::vector<platform::MessageButtons>{platform::MessageButtons::YesNoDefaultNo});
  for (std::size_t i = 1; i < 40; ++i) b.fix(genetsFixes()[i]);
  const std::string before = timingtest::readFile(logPath);
  ASSERT_EQ(before.rfind("earlier;run\r\n", 0), 0u);
  ASSERT_GT(std::count(before.begin(), before.end(), '\n'), 20);

  for (int view = 0; view < 2; ++view) {
    b.host.click(s, IdView);
    EXPECT_TRUE(s.timing.logIsOpen());
    EXPECT_EQ(deleteQuestions().size(), 1u) << "asked again after the viewer";
  }
  b.fix(genetsFixes()[40]);
  const std::string after = timingtest::readFile(logPath);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_GT(after.size(), before.size());

  // A new run asks again.
  s.timing.resetRun();
  s.timing.startRun();
  EXPECT_EQ(deleteQuestions().size(), 2u);
  EXPECT_EQ(timingtest::readFile(logPath).substr(0, after.size()), after);
}

// --- OBD

// The speed figure with OBD: vehicle speed (or the GPS speed when it is not polled), then
// a comma and the engine speed when that is polled.
TEST(TimingScreenObd, SpeedFigureFromObdVehicleAndEngineSpeed) {
  struct Case {
    const char* label;
    bool obd;
    std::vector<std::uint8_t> codes;
    const char* speed;
  };
  const Case cases[] = {
      {"vehicle and engine speed", true, {0x0C, 0x0D}, "87,4500"},
      {"engine speed only: GPS speed first", true, {0x0C}, "74,4500"},
      {"vehicle speed only", true, {0x0D}, "87"},
      {"OBD off: GPS speed", false, {0x0C, 0x0D}, "74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b("obd-speed");
    elmsim::CElmSimulator& sim = b.addElm();
    sim.setFixedData(0x0D, {87});
    sim.setFixedData(0x0C, {0x46, 0x50});  // (0x46 x 256 + 0x50) / 4 = 4500 rpm
    b.set("OBD", c.obd ? 1u : 0u);
    b.setBytes("ParamOBD", c.codes);
    ScreenUnderTest& s = b.open();
    // 40 knots = 74.08 km/h from the receiver.
    b.send(b.gps, testsupport::nmeaSentence("GPRMC,100000.0,A,4700.000000,N,00130.000000,E,40.000,90.0,130626,,,A"));
    b.run(2000);
    if (!c.obd) {
      // Without OBD the figure follows the timing step's crossing test; the link is closed.
      EXPECT_FALSE(s.session.obdLink.isOpen());
      EXPECT_EQ(s.session.speedText(), c.speed);
      continue;
    }
    EXPECT_EQ(s.text(IdSpeed), c.speed);
  }
}

// An adapter unplugged while polling is said in the status line (the log loses its OBD
// fields from then on).
TEST(TimingScreenObd, LostAdapterIsSaid) {
  Bench b("obd-lost");
  elmsim::CElmSimulator& sim = b.addElm();
  sim.setFixedData(0x0D, {87});
  b.set("OBD", 1u);
  b.setBytes("ParamOBD", {0x0D});
  ScreenUnderTest& s = b.open();
  b.send(b.gps, testsupport::nmeaSentence("GPRMC,100000.0,A,4700.000000,N,00130.000000,E,40.000,90.0,130626,,,A"));
  b.run(2000);
  ASSERT_EQ(s.text(IdSpeed), "87");
  b.elm->close();
  b.elm.reset();
  b.run(1000);
  EXPECT_FALSE(s.session.obdLink.isOpen());
  EXPECT_EQ(s.text(IdStatus), "OBD : adapter lost");
}

// The adapter's initialisation blocks the screen for 10 response delays and 5 s: with a
// delay of 700 ms that is 12 s on the device clock, and still no sleep of the device.
TEST(TimingScreenObd, LongInitialisationIsNoSleep) {
  Bench b("obd-long");
  b.addElm();
  b.set("OBD", 1u);
  b.set("Delai", "700");
  b.setBytes("ParamOBD", {0x0C});
  ScreenUnderTest& s = b.open();
  EXPECT_GE(b.host.now(), 12000);
  b.run(100);
  EXPECT_TRUE(b.host.beeps().empty());
  EXPECT_EQ(s.text(IdStatus), "OBD : Initializing...");
}

// The settings dialog gets the OBD port free (the link is closed while it is shown); the
// link is opened and initialised again afterwards, whether it ended with OK or Cancel.
TEST(TimingScreenObd, LinkClosedDuringSettingsAndReopenedAfter) {
  for (int button : {resources::IdOk, resources::IdCancel}) {
    SCOPED_TRACE(button);
    Bench b("obd-settings");
    elmsim::CElmSimulator& sim = b.addElm();
    b.set("OBD", 1u);
    b.setBytes("ParamOBD", {0x0C});
    ScreenUnderTest& s = b.open();
    b.run(500);
    ASSERT_TRUE(s.session.obdLink.isOpen());
    bool openDuringSettings = true, pollingDuringSettings = true;
    b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) {
      openDuringSettings = s.session.obdLink.isOpen();
      pollingDuringSettings = b.host.timerActive(s, CTimingDialog::ObdTimer);
      b.host.click(d, button);
    });
    const std::size_t resets =
        static_cast<std::size_t>(std::count(sim.commands().begin(), sim.commands().end(), "ATZ"));
    b.host.click(s, IdSettings);
    EXPECT_FALSE(openDuringSettings);
    EXPECT_FALSE(pollingDuringSettings);
    EXPECT_TRUE(s.session.obdLink.isOpen());
    EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::ObdTimer));
    EXPECT_EQ(s.text(IdStatus), "OBD : Initializing...");
    EXPECT_EQ(static_cast<std::size_t>(std::count(sim.commands().begin(), sim.commands().end(), "ATZ")), resets + 1);
  }
}

// A poll that fails (no answer for three ticks): a warm restart, timer 3 runs again and
// the next parameter is polled.
TEST(TimingScreenObd, FailedPollWarmRestartsAndPollingGoesOn) {
  Bench b("obd-restart");
  elmsim::ElmFaults faults;
  faults.dropEvery = 2;  // every second mode 01 request gets no answer
  elmsim::CElmSimulator& sim = b.addElm(faults);
  sim.setFixedData(0x0D, {87});
  sim.setFixedData(0x0C, {0x46, 0x50});
  b.set("OBD", 1u);
  b.setBytes("ParamOBD", {0x0C, 0x0D});
  ScreenUnderTest& s = b.open();
  b.run(3000);
  int warmStarts = 0;
  for (const std::string& command : sim.commands()) warmStarts += command == "AT WS";
  EXPECT_GE(warmStarts, 2);
  EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::ObdTimer));
  EXPECT_EQ(b.host.timerPeriod(s, CTimingDialog::ObdTimer), 100);
  EXPECT_GT(sim.requestCount(), 10);
  // "01 00" of the initialisation and the response-count probe ("01 00 1", unanswered
  // here, so plain requests follow) are the first two requests: engine speed is always
  // answered, vehicle speed never and keeps its value.
  EXPECT_FALSE(s.session.obdLink.responseCount);
  EXPECT_EQ(s.session.obdLink.values[0], 4500);
  EXPECT_EQ(s.session.obdLink.values[1], 0);
}

}  // namespace

// --- Taking the receiver back

// A port that failed at start is tried again every second, silently; the status keeps
// saying so until it opens, then the screen starts as if it had opened at once.
TEST(TimingScreenGps, PortThatFailedAtStartIsRetriedUntilItOpens) {
  Bench b("gps-retry");
  const std::string link = b.folder + "gps-later";
  b.set(platform::serialDeviceValueName(1), link);
  b.host.answer(MessageResult::Ok);  // the port's own message, once
  ScreenUnderTest& s = b.open();
  EXPECT_EQ(s.text(IdStatus), "GPS : COM Port error.");
  b.run(3000);
  EXPECT_EQ(s.text(IdStatus), "GPS : COM Port error.");
  EXPECT_FALSE(b.host.timerActive(s, CTimingDialog::TimingTimer));
  EXPECT_EQ(b.host.messageBoxes().size(), 1u);

  ASSERT_EQ(::symlink(b.gps.slavePath().c_str(), link.c_str()), 0);  // plugged in
  b.run(1100);
  EXPECT_EQ(s.text(IdStatus), "Waiting for GPS signal...");
  EXPECT_TRUE(b.host.timerActive(s, CTimingDialog::TimingTimer));
  const auto count = s.session.gpsParser.fix.rmcCount;
  b.fix(genetsFixes()[0]);
  EXPECT_EQ(s.session.gpsParser.fix.rmcCount, count + 1);
  EXPECT_EQ(b.host.messageBoxes().size(), 1u);
}

// After "GPS lost" only the receiver that went comes back: a pseudo-terminal on the same
// path with another owner (another program's stream) is neither joined nor locked; the
// receiver's own comes back, and a first fix more than 2 km away or earlier in the day
// starts timing over instead of joining the lap in progress.
TEST(TimingScreenGps, OnlyItsOwnReceiverComesBackAndAJumpStartsOver) {
  enum class Back { Same, OtherOwner, FarAway, Earlier };
  struct Case {
    const char* label;
    Back back;
  };
  const Case cases[] = {
      {"the same receiver, the next fix", Back::Same},
      {"another program's pseudo-terminal on the path", Back::OtherOwner},
      {"the same receiver, 5 km away", Back::FarAway},
      {"the same receiver, a minute earlier", Back::Earlier},
  };
  const auto& fixes = genetsFixes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.back == Back::OtherOwner && ::geteuid() != 0) {
      std::printf("skipped: a pseudo-terminal of another owner needs root (CI runs as root)\n");
      continue;
    }
    Bench b("gps-own");
    const std::string link = b.folder + "gps";
    ASSERT_EQ(::symlink(b.gps.slavePath().c_str(), link.c_str()), 0);
    b.set(platform::serialDeviceValueName(1), link);
    ScreenUnderTest& s = b.open();
    b.fix(fixes[0]);
    b.host.click(s, IdStart);
    std::size_t i = 1;
    for (; i < 600; ++i) b.fix(fixes[i]);
    ASSERT_TRUE(s.timing.laps.startLineDefined());
    const std::size_t recorded = s.timing.laps.pathPoints().size();
    const GpsFix last = s.session.gpsParser.fix;

    b.gps.close();
    b.run(200);
    ASSERT_EQ(s.text(IdStatus), "GPS lost");

    gpssim::CPseudoTerminal back;
    std::string error;
    ASSERT_TRUE(back.open(error)) << error;
    if (c.back == Back::OtherOwner) {
      ASSERT_EQ(::chown(back.slavePath().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(back.slavePath().c_str(), link.c_str()), 0);
    b.run(1100);

    if (c.back == Back::OtherOwner) {
      b.send(back, fixes[i]);
      b.run(2100);
      EXPECT_EQ(s.text(IdStatus), "GPS lost");
      EXPECT_FALSE(s.session.gpsPort.isOpen());
      EXPECT_GT(back.pending(), 0);  // nothing of the other stream read
      const int theirs = ::open(back.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(theirs, 0);
      EXPECT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);  // free for its own program
      ::close(theirs);
      continue;
    }
    EXPECT_NE(s.text(IdStatus), "GPS lost");
    nmeatest::StreamOptions o;
    o.latitude = last.latitude;
    o.longitude = last.longitude;
    const std::uint32_t lastTenths =
        ((last.ggaHour * 60u + last.ggaMinute) * 60u + last.ggaSecond) * 10u + last.ggaHundredths / 10u;
    if (c.back == Back::Same) {
      for (std::size_t end = i + 20; i < end; ++i) {
        b.send(back, fixes[i]);
        b.run(100);
      }
      EXPECT_GT(s.timing.laps.pathPoints().size(), recorded);
      EXPECT_TRUE(s.timing.laps.startLineDefined());
      continue;
    }
    const nmeatest::Local at = c.back == Back::FarAway ? nmeatest::Local{5000, 0} : nmeatest::Local{3, 0};
    const std::uint32_t tenths = c.back == Back::FarAway ? lastTenths + 600 : lastTenths - 600;
    b.send(back, nmeatest::fixSentences(o, tenths, nmeatest::toGeo(o, at), 50));
    b.run(100);
    EXPECT_LE(s.timing.laps.pathPoints().size(), 1u);  // the path starts again
    EXPECT_TRUE(s.timing.laps.waitingForStart());
  }
}

namespace {

// Day mode (ModeJour): every control of the screen black on white, lap colours kept, the
// figures heavy; off, the screen's own colours.
TEST(TimingScreenOpening, DayModeIsBlackOnWhiteWithHeavyFigures) {
  for (bool day : {false, true}) {
    SCOPED_TRACE(day ? "day" : "normal");
    Bench b(day ? "day-mode" : "normal-mode");
    if (day) b.set("ModeJour", 1u);
    ScreenUnderTest& s = b.open();
    const platform::ControlColors status = s.controlColors(IdStatus);
    const platform::ControlColors best = s.controlColors(IdBestLap);
    EXPECT_EQ(s.windowBackground(), day ? std::optional<platform::Color>(platform::white) : std::nullopt);
    if (!day) {
      EXPECT_EQ(status, platform::ControlColors{});
      EXPECT_EQ(best.font, s.bigFont);
      continue;
    }
    for (int id : {IdStatus, IdSpeedLabel, IdSave, IdBestLap, IdSpeed, IdLapList}) {
      const platform::ControlColors c = s.controlColors(id);
      EXPECT_EQ(c.text, platform::black) << id;
      EXPECT_EQ(c.background, platform::white) << id;
    }
    ASSERT_TRUE(best.font.has_value());
    EXPECT_EQ(best.font->weight, CDisplayDialog::DayFigureWeight);
    EXPECT_EQ(best.font->height, s.bigFont.height);
    ASSERT_TRUE(status.font.has_value());
    EXPECT_EQ(status.font->weight, CDisplayDialog::DayTextWeight);
    EXPECT_EQ(status.font->height, s.dialogFont().height);
  }
}

}  // namespace

namespace {

// A Baud in the settings file beyond int never wraps into a rate that opens (4294976896 is
// 2^32 + 9600): it saturates, so a serial line refuses it (a pseudo-terminal takes any rate).
TEST(TimingScreenOpening, BaudBeyondIntDoesNotWrap) {
  Bench b("baud-beyond-int");
  b.set("Baud", "4294976896");
  ScreenUnderTest& s = b.open();
  EXPECT_EQ(s.session.gpsPort.baudRate, 2147483647);
  EXPECT_NE(s.session.gpsPort.baudRate, 9600);
}

}  // namespace
