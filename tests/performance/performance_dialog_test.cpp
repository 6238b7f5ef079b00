// The performance screen on the headless host, in virtual time: the GPS receiver is a real
// pseudo-terminal fed with a simulated launch (whose instants are known), the OBD adapter
// the ELM327 simulator with a speed ramp on another one, the settings key an in-memory
// store, the beep a recording player.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "gpssim/launch.h"
#include "gpssim/output.h"
#include "performance/perf_graph.h"
#include "performance/performance_dialog.h"
#include "platform/testing/null_canvas.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "platform/sound.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/pty_wait.h"

namespace {

using testsupport::queuedBytes;
using testsupport::readFile;
using testsupport::waitQueued;
using testsupport::waitReadable;
using namespace resources::performance;

// The device clock and its UTC time follow the host's virtual time (plus any suspension);
// a blocking sleep blocks the host.
class ScreenClock : public platform::Clock {
 public:
  static constexpr std::int64_t EpochMs = 1781359200000;  // 2026-06-13 14:00:00 UTC

  explicit ScreenClock(platform::HeadlessHost& host) : host_(host) {}
  std::int64_t nowMs() const { return EpochMs + host_.now() + skippedMs; }
  std::uint32_t deviceSeconds() override { return static_cast<std::uint32_t>(nowMs() / 1000); }
  platform::UtcTimeOfDay utcTimeOfDay() override {
    const std::int64_t ms = nowMs() % 86400000;
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
            static_cast<int>(ms % 1000)};
  }
  void sleep(std::uint32_t ms) override {
    if (beforeSleep) beforeSleep();
    host_.block(ms);
    if (afterSleep) afterSleep();
  }
  std::int64_t skippedMs = 0;
  std::function<void()> beforeSleep, afterSleep;

 private:
  platform::HeadlessHost& host_;
};

struct Bench {
  platform::HeadlessHost host;
  platform::MemorySettingsStore store;
  platform::FixedUserLocale locale{platform::kLcidEnglishUs};
  ScreenClock clock{host};
  platform::RecordingSoundPlayer sound;
  std::string folder;
  gpssim::CPseudoTerminal gps;
  std::unique_ptr<elmsim::CElmPty> elm;
  std::unique_ptr<elmsim::CElmSimulator> elmSim;
  std::unique_ptr<CPerformanceDialog> screen;

  explicit Bench(const std::string& name) {
    folder = testing::TempDir() + "kartivo-perf-screen-" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    platform::setSoundPlayer(&sound);
    std::string error;
    EXPECT_TRUE(gps.open(error)) << error;
    set("Port", "1");
    set(platform::serialDeviceValueName(1), gps.slavePath());
    set("Fichier", "circuit");
  }
  ~Bench() {
    screen.reset();
    platform::setSoundPlayer(nullptr);
  }

  void set(const std::string& name, const std::string& text) {
    store.stored().set(name, platform::SettingValue{platform::SettingType::String, 0, text, {}});
  }
  void set(const std::string& name, std::uint32_t value) {
    store.stored().set(name, platform::SettingValue{platform::SettingType::Dword, value, {}, {}});
  }

  elmsim::CElmSimulator& addElm() {
    elm = std::make_unique<elmsim::CElmPty>();
    elmSim = std::make_unique<elmsim::CElmSimulator>();
    std::string error;
    EXPECT_TRUE(elm->open(error)) << error;
    set("OBD", 1u);
    set("PortOBD", "3");
    set(platform::serialDeviceValueName(3), elm->slaveName());
    clock.beforeSleep = [this] {
      waitReadable(elm->masterFd(), 200);
      pumpElm();
    };
    clock.afterSleep = [this] { pumpElm(); };
    return *elmSim;
  }
  double elmSeconds() const { return static_cast<double>(clock.nowMs() - ScreenClock::EpochMs) / 1000.0; }
  void pumpElm() {
    if (!elm) return;
    const int linkFd = screen ? screen->session.obdLink.device.fileDescriptor() : -1;
    const int before = queuedBytes(linkFd);
    const int written = elm->pump(*elmSim, elmSeconds());
    if (written > 0 && linkFd >= 0) waitQueued(linkFd, before + written);
  }

  CPerformanceDialog& open() {
    ScreenServices services;
    services.clock = &clock;
    services.settingsStore = &store;
    services.locale = &locale;
    services.programFolder = folder;
    screen = std::make_unique<CPerformanceDialog>(services);
    screen->autoFullScreen = 0;
    EXPECT_TRUE(host.open(*screen));
    return *screen;
  }

  void run(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 10) {
      host.advance(10);
      if (elm) {
        waitReadable(elm->masterFd(), 1);
        pumpElm();
      }
    }
  }
  void send(const std::string& bytes) {
    const int before = gps.pending();
    std::string error;
    gpssim::FdSink sink(gps.masterFd(), "gps");
    ASSERT_TRUE(sink.write(bytes, error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (gps.pending() < before + static_cast<int>(bytes.size())) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "receiver bytes did not arrive";
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
};

// A 10 Hz launch from 10:00:00.00 UTC: 5 s standing, 5 m/s^2 to 250 km/h, braking at 1200 m.
struct LaunchFixes {
  gpssim::LaunchOptions options;
  std::vector<std::string> fixes;
  std::unique_ptr<gpssim::CLaunchSimulator> marks;
  LaunchFixes() {
    gpssim::CLaunchSimulator sim(options);
    for (gpssim::LaunchFix f; sim.next(f);) fixes.push_back(sim.sentences(f));
    marks = std::make_unique<gpssim::CLaunchSimulator>(options);
  }
  // Seconds of the day of a mark.
  double at(const char* label) const { return 36000.0 + marks->mark(label)->seconds; }
};

// Fixes from `from` on, one per 100 ms, until `done` holds or `limit` fixes.
std::size_t drive(Bench& b, const LaunchFixes& l, std::size_t from, const std::function<bool()>& done,
                  std::size_t limit = 1000) {
  std::size_t i = from;
  for (; i < l.fixes.size() && i < from + limit && !done(); ++i) {
    b.send(l.fixes[i]);
    b.run(100);
  }
  return i;
}

bool hasRedPen(const std::vector<platform::DrawCall>& calls) {
  for (const auto& c : calls)
    if (c.kind == platform::DrawCall::Kind::Pen && c.pen.color == platform::rgb(255, 0, 0)) return true;
  return false;
}

bool hasText(const std::vector<platform::DrawCall>& calls, const std::string& text) {
  for (const auto& c : calls)
    if (c.kind == platform::DrawCall::Kind::Text && c.text == text) return true;
  return false;
}

TEST(PerformanceScreen, OpensWaitingWithTheEnglishTexts) {
  Bench b("open");
  CPerformanceDialog& s = b.open();
  EXPECT_EQ(s.caption(), "Performances");
  EXPECT_EQ(s.text(IdSave), "Save");
  EXPECT_EQ(s.text(IdSettings), "Set.");
  EXPECT_EQ(s.text(IdClose), "&Close");
  EXPECT_EQ(s.text(IdTestLabel), "Record :");
  EXPECT_EQ(s.text(IdKmhLabel), "km/h");
  EXPECT_EQ(s.text(IdGo), "Go !");
  EXPECT_FALSE(s.isEnabled(IdGo));
  EXPECT_EQ(s.text(IdStatus), "Waiting for GPS signal...");
  ASSERT_EQ(s.comboCount(IdTest), 5);
  EXPECT_EQ(s.comboItemText(IdTest, 4), "60-90-120... km/h");
  EXPECT_EQ(s.comboSelection(IdTest), 0);
  EXPECT_EQ(s.listColumn(IdIntermediateList, 1).title, "Lap");
  EXPECT_FALSE(s.isVisible(IdIntermediateList));
  EXPECT_FALSE(s.isVisible(IdGraphFrame));
  EXPECT_TRUE(b.host.timerActive(s, 1));
  EXPECT_TRUE(b.host.timerActive(s, 2));
  // The default beep is put in the program folder and loaded once.
  EXPECT_EQ(readFile(b.folder + "go.wav").substr(0, 4), "RIFF");
  EXPECT_EQ(b.sound.preloaded, std::vector<std::string>{b.folder + "go.wav"});
}

TEST(PerformanceScreen, FrenchTextsConfAndClose) {
  const LaunchFixes l;
  Bench b("french");
  b.locale.set(platform::kLcidFrench);
  CPerformanceDialog& s = b.open();
  EXPECT_EQ(s.text(IdSave), "&Enregistrer");
  EXPECT_EQ(s.listColumn(IdIntermediateList, 0).title, "Vitesse");
  EXPECT_EQ(s.text(IdStatus), "En attente du signal GPS...");
  b.send(l.fixes[0]);
  b.run(100);
  EXPECT_EQ(s.text(IdStatus), "Cliquez sur Go! et attendez le bip");
  b.host.click(s, IdGo);
  EXPECT_EQ(s.text(IdGo), "&Recommencer");

  // '1': the settings dialog, timer 2 stopped meanwhile and started again after it.
  bool perfTimerDuringSettings = true;
  b.host.onModal(resources::DialogSettings, [&](platform::Dialog& d) {
    perfTimerDuringSettings = b.host.timerActive(s, CPerformanceDialog::PerfTimer);
    d.endDialog(platform::IdCancel);
  });
  b.host.typeChar(s, '1');
  EXPECT_FALSE(perfTimerDuringSettings);
  EXPECT_TRUE(b.host.timerActive(s, CPerformanceDialog::PerfTimer));
  EXPECT_TRUE(b.host.timerActive(s, CPerformanceDialog::GpsTimer));
  b.host.typeChar(s, '8');
  EXPECT_FALSE(s.isOpen());
}

// Go, the beep 4 s later, the run to 100 km/h, the result, Save and Load, as the user
// drives the simulated launch.
TEST(PerformanceScreen, ZeroTo100FromGoToReloadedRun) {
  const LaunchFixes l;
  Bench b("zero100");
  CPerformanceDialog& s = b.open();
  b.send(l.fixes[0]);
  b.run(100);
  EXPECT_EQ(s.text(IdStatus), "Press Go! button and wait for beep");
  ASSERT_TRUE(s.isEnabled(IdGo));

  b.host.click(s, IdGo);
  EXPECT_EQ(s.text(IdGo), "&Retry");
  std::size_t i = drive(b, l, 1, [&] { return s.engine.started; });
  EXPECT_EQ(s.text(IdStatus), "Go ! Be careful !");
  EXPECT_EQ(b.sound.played, std::vector<std::string>{b.folder + "go.wav"});
  EXPECT_NEAR(static_cast<double>(i), 41, 1);  // 4 s after Go, whole device seconds

  i = drive(b, l, i, [&] { return !s.engine.armed; });
  EXPECT_EQ(s.text(IdStatus), "End of test. View results");
  EXPECT_EQ(b.sound.played.size(), 2u);
  const double first = s.engine.samples.front().timeOfDay / 100.0;
  EXPECT_NEAR(s.engine.resultTime / 100.0, l.at("100 km/h") - first, 0.02);
  EXPECT_EQ(s.text(IdResult), s.engine.resultText(false));
  EXPECT_NE(s.text(IdResult).find(", 77 m (reaction "), std::string::npos) << s.text(IdResult);
  // The graph of the run: grid, titles and the red curve.
  const auto& calls = b.host.drawCalls(s);
  EXPECT_TRUE(hasRedPen(calls));
  EXPECT_TRUE(hasText(calls, "speed (km/h)"));
  EXPECT_TRUE(hasText(calls, "d(m)"));
  EXPECT_TRUE(hasText(calls, "25"));  // the speed grid: a quarter of the top speed

  drive(
      b, l, i, [] { return false; }, 1);
  EXPECT_EQ(s.text(IdStatus), "Press Go! button and wait for beep");
  const std::string result = s.text(IdResult);
  EXPECT_EQ(result, s.engine.resultText(false));  // the result stays

  b.host.typeChar(s, '4');  // Save
  const std::string saved = readFile(b.folder + "circuit.0-100kmh.txt");
  EXPECT_EQ(saved.substr(0, saved.find(';') + 4), std::to_string(s.engine.resultTime) + ";77;");

  // 400 m selected: the 0-100 run is not shown as a 400 m result, and Save writes only
  // the 0-100 file.
  b.host.selectCombo(s, IdTest, 2);
  EXPECT_EQ(s.text(IdResult), "-");
  b.host.click(s, IdSave);
  EXPECT_FALSE(std::filesystem::exists(b.folder + "circuit.400m.txt"));
  EXPECT_EQ(readFile(b.folder + "circuit.0-100kmh.txt"), saved);
  b.host.click(s, IdLoad);  // no 400 m file: nothing changes
  EXPECT_EQ(s.engine.samplesTest, PerfTest::ZeroTo100);

  // Go, then Save while armed: the stored run stays.
  b.host.click(s, IdGo);
  b.host.click(s, IdSave);
  EXPECT_EQ(readFile(b.folder + "circuit.0-100kmh.txt"), saved);
  // Load during the run: the run is disarmed, the stored one shown.
  b.host.selectCombo(s, IdTest, 0);
  b.host.typeChar(s, '5');
  EXPECT_FALSE(s.engine.armed);
  EXPECT_EQ(s.text(IdResult), result);
  drive(
      b, l, i, [] { return false; }, 10);  // further fixes add nothing to the loaded run
  EXPECT_EQ(s.text(IdResult), result);
  EXPECT_EQ(s.engine.samples.size(), static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n') - 1));
}

TEST(PerformanceScreen, IntermediateTableFromAndStep) {
  const LaunchFixes l;
  Bench b("intermediate");
  CPerformanceDialog& s = b.open();
  b.send(l.fixes[0]);
  b.run(100);
  b.host.selectCombo(s, IdTest, 4);
  for (int id : {IdFromLabel, IdFrom, IdKmhLabel, IdStepLabel, IdStep, IdIntermediateList})
    EXPECT_TRUE(s.isVisible(id)) << id;
  EXPECT_FALSE(s.isVisible(IdGraphFrame));

  // '2' typed into From is a digit; on the test list it is Go.
  b.host.focus(s, IdFrom);
  b.host.typeChar(s, '2');
  EXPECT_FALSE(s.engine.armed);
  EXPECT_EQ(s.text(IdFrom), "602");
  // While From is edited, the ticks neither read nor rewrite it.
  b.host.editText(s, IdFrom, "");
  b.send(l.fixes[1]);
  b.run(100);
  EXPECT_EQ(s.text(IdFrom), "");
  EXPECT_EQ(s.engine.fromSpeed, 60);
  b.host.editText(s, IdFrom, "60");
  // A step of 0 is refused: the previous one goes back.
  b.host.focus(s, IdStep);
  b.host.editText(s, IdStep, "0");
  b.host.focus(s, IdTest);
  EXPECT_EQ(s.text(IdStep), "20");
  EXPECT_EQ(s.engine.stepSpeed, 20);
  EXPECT_EQ(s.text(IdStatus), "Step 0 refused: whole km/h, 1 or more");
  // "7,5" is no 75: refused and said, also over the next ready prompts.
  b.host.focus(s, IdStep);
  b.host.editText(s, IdStep, "7,5");
  b.host.focus(s, IdTest);
  EXPECT_EQ(s.text(IdStep), "20");
  EXPECT_EQ(s.engine.stepSpeed, 20);
  b.send(l.fixes[2]);
  b.run(100);
  EXPECT_EQ(s.text(IdStatus), "Step 7,5 refused: whole km/h, 1 or more");
  b.host.focus(s, IdFrom);
  b.host.editText(s, IdFrom, "6O");
  b.host.focus(s, IdTest);
  EXPECT_EQ(s.text(IdStatus), "From 6O refused: whole km/h");
  EXPECT_EQ(s.text(IdFrom), "60");
  b.host.focus(s, IdStep);  // a value that reads clears the word
  b.host.editText(s, IdStep, "25");
  b.host.focus(s, IdTest);
  EXPECT_EQ(s.text(IdStatus), "Press Go! button and wait for beep");
  b.host.focus(s, IdStep);
  b.host.editText(s, IdStep, "20");
  b.host.focus(s, IdTest);
  b.host.typeChar(s, '2');
  EXPECT_TRUE(s.engine.armed);

  std::size_t i = drive(
      b, l, 3, [&] { return !s.engine.armed; }, 600);
  ASSERT_FALSE(s.engine.armed);
  EXPECT_EQ(s.text(IdStatus), "End of test. View results");
  ASSERT_GE(s.listCount(IdIntermediateList), 5);
  EXPECT_EQ(s.listItemText(IdIntermediateList, 0, 0), "60-80 km/h");
  EXPECT_EQ(s.listItemText(IdIntermediateList, 0, 1), "1.1 sec.");
  (void)i;
  b.host.clearDrawCalls(s);
  b.host.flushPaints();
  s.invalidate(true);
  b.host.flushPaints();
  EXPECT_FALSE(hasRedPen(b.host.drawCalls(s)));  // no graph with the table

  // From 80, then leaving the field: the table again at once.
  b.host.focus(s, IdFrom);
  b.host.editText(s, IdFrom, "80");
  b.host.focus(s, IdTest);
  EXPECT_EQ(s.listItemText(IdIntermediateList, 0, 0), "80-100 km/h");
  // Save and load the run: the same table.
  b.host.click(s, IdSave);
  const int rows = s.listCount(IdIntermediateList);
  b.host.click(s, IdLoad);
  EXPECT_EQ(s.listCount(IdIntermediateList), rows);
  EXPECT_EQ(readFile(b.folder + "circuit.rel.txt").find(';'), 14u);  // a sample line first: no header
}

TEST(PerformanceScreen, GraphOfARunWithoutDistanceDrawsTheAxesOnly) {
  Bench b("graph");
  std::ofstream(b.folder + "circuit.0-100kmh.txt", std::ios::binary)
      << "0;0\r\n4470351.060226;-121984.302102;0.000000;36004.00\r\n";
  CPerformanceDialog& s = b.open();
  b.host.click(s, IdLoad);
  EXPECT_EQ(s.text(IdResult), "0.0 sec., 0 m");
  b.host.clearDrawCalls(s);
  s.invalidate(true);
  b.host.flushPaints();
  const auto& calls = b.host.drawCalls(s);
  EXPECT_TRUE(hasText(calls, "speed (km/h)"));
  EXPECT_FALSE(hasRedPen(calls));
  int lines = 0;
  for (const auto& c : calls) lines += c.kind == platform::DrawCall::Kind::LineTo;
  EXPECT_EQ(lines, 2);  // the two axes
}

TEST(PerformanceScreen, GoTakesTheRolloutSetting) {
  const LaunchFixes l;
  for (std::uint32_t rollout : {0u, 1u}) {
    Bench b(rollout ? "rollout" : "no-rollout");
    b.set("Roulage", rollout);
    CPerformanceDialog& s = b.open();
    b.send(l.fixes[0]);
    b.run(100);
    b.host.click(s, IdGo);
    EXPECT_EQ(s.engine.rollout, rollout == 1);
  }
}

// A damaged or edited stored run: speeds of 8e18, 1e300 and -1e10 km/h, an X of 1e300, a
// time of 1e12 s. Load refuses those samples and keeps the others; the screen draws the run.
TEST(PerformanceScreen, LoadRefusesSamplesNoCarGives) {
  Bench b("absurd");
  std::ofstream(b.folder + "circuit.0-100kmh.txt", std::ios::binary)
      << "520;60\r\n"
         "4470351.060226;-121984.302102;0.000000;36004.00\r\n"
         "4470352.060226;-121984.302102;8000000000000000000;36004.10\r\n"
         "4470353.060226;-121984.302102;1e300;36004.20\r\n"
         "4470354.060226;-121984.302102;-1e10;36004.30\r\n"
         "1e300;-121984.302102;50.000000;36004.40\r\n"
         "4470355.060226;-121984.302102;50.000000;1e12\r\n"
         "4470371.060226;-121984.302102;100.000000;36009.20\r\n";
  CPerformanceDialog& s = b.open();
  b.host.click(s, IdLoad);
  ASSERT_EQ(s.engine.samples.size(), 2u);
  EXPECT_EQ(s.engine.samples[1].speed, 100.0);
  b.host.clearDrawCalls(s);
  s.invalidate(true);
  b.host.flushPaints();
  EXPECT_TRUE(hasText(b.host.drawCalls(s), "100"));
  EXPECT_TRUE(hasRedPen(b.host.drawCalls(s)));
}

// The graph itself, given any run (a live one is not read from a file): the grid loops end,
// no cast overflows (the sanitizer build checks each), labels stay short.
TEST(PerformanceGraph, AnyValuesDrawInBoundedWork) {
  const double values[] = {8e18, 4e18 * 1.852, 1e300, -1e10, 9.2e18, 1e19, std::nan(""), INFINITY};
  for (const double v : values) {
    SCOPED_TRACE(v);
    std::vector<PerfSample> samples(3);
    samples[1].x = 10;
    samples[1].speed = v;
    samples[2].x = v;
    samples[2].speed = 50;
    platform::NullCanvas canvas;
    drawPerfGraph(canvas, {0, 0, 480, 300}, samples, false);
    EXPECT_LT(canvas.calls, 200u);
    EXPECT_LE(canvas.longestText, 20u);
  }
}

TEST(PerformanceScreen, SleepAbandonsTheRun) {
  const LaunchFixes l;
  Bench b("sleep");
  CPerformanceDialog& s = b.open();
  b.send(l.fixes[0]);
  b.run(100);
  b.host.click(s, IdGo);
  drive(b, l, 1, [&] { return s.engine.started; });
  ASSERT_TRUE(s.engine.armed);
  b.clock.skippedMs += 16000;  // the device slept 16 s
  b.run(CAcquisitionSession::GpsTimerMs);
  EXPECT_FALSE(s.engine.armed);
  EXPECT_FALSE(s.isEnabled(IdGo));
  EXPECT_EQ(s.text(IdStatus), "Waiting for GPS signal...");
  EXPECT_EQ(b.host.beeps().size(), 1u);
  b.send(l.fixes[60]);
  b.run(100);
  EXPECT_TRUE(s.isEnabled(IdGo));  // the next usable fix
  b.clock.skippedMs += 15000;      // 15 s is no sleep
  b.run(CAcquisitionSession::GpsTimerMs);
  EXPECT_TRUE(s.isEnabled(IdGo));
}

// The OBD vehicle speed through a pseudo-terminal to the ELM327 simulator's speed ramp:
// the run starts when the car moves, without a beep, timed on the device's UTC clock.
TEST(PerformanceScreen, ObdSpeedRunsTheTest) {
  const LaunchFixes l;
  Bench b("obd");
  elmsim::CElmSimulator& elm = b.addElm();
  elmsim::SpeedRamp ramp;
  ramp.enabled = true;
  ramp.startSeconds = 30;  // after the adapter's initialisation
  ramp.kmhPerSecond = 20;
  ramp.topKmh = 150;
  elm.setSpeedRamp(ramp);
  CPerformanceDialog& s = b.open();
  ASSERT_TRUE(s.session.obdPolling());
  EXPECT_EQ(s.session.obdLink.selectedCount, 1);
  EXPECT_EQ(s.session.obdLink.selectedCodes[0], 0x0D);
  b.send(l.fixes[0]);  // one usable fix; the ticks go on with the OBD speed
  b.run(200);
  EXPECT_EQ(s.text(IdStatus), "Press Go! and start when you want");
  b.host.click(s, IdGo);
  while (!s.engine.started && b.elmSeconds() < 40) b.run(100);
  ASSERT_TRUE(s.engine.started);
  EXPECT_EQ(s.text(IdStatus), "Timing in progress ! Be careful !");
  EXPECT_TRUE(b.sound.played.empty());  // no start beep
  while (s.engine.armed && b.elmSeconds() < 50) b.run(100);
  ASSERT_FALSE(s.engine.armed);
  EXPECT_EQ(b.sound.played.size(), 1u);
  // Leaving 0 at 30 s, 100 km/h at 35 s, within the polling delays.
  EXPECT_NEAR(s.engine.resultTime / 100.0, 5.0, 0.15);
}

// The adapter goes away during the run: the run is abandoned rather than finished on GPS
// speed and GPS time, and the screen says why; then the lost adapter stands in place of
// the ready prompt.
TEST(PerformanceScreen, ObdAdapterLostMidRunAbandonsTheRun) {
  const LaunchFixes l;
  Bench b("obd-lost");
  elmsim::CElmSimulator& elm = b.addElm();
  elmsim::SpeedRamp ramp;
  ramp.enabled = true;
  ramp.startSeconds = 30;
  ramp.kmhPerSecond = 20;
  ramp.topKmh = 150;
  elm.setSpeedRamp(ramp);
  CPerformanceDialog& s = b.open();
  b.send(l.fixes[0]);
  b.run(200);
  b.host.click(s, IdGo);
  while (!s.engine.started && b.elmSeconds() < 40) b.run(100);
  ASSERT_TRUE(s.engine.started);
  b.run(1000);
  ASSERT_TRUE(s.engine.armed);
  b.elm->close();  // unplugged
  b.elm.reset();
  for (std::size_t i = 1; i < 30 && s.engine.armed; ++i) {
    b.send(l.fixes[i]);
    b.run(100);
  }
  EXPECT_FALSE(s.engine.armed);
  EXPECT_FALSE(s.engine.hasResult);
  EXPECT_EQ(s.text(IdStatus), "OBD : adapter lost, run abandoned");
  EXPECT_EQ(s.text(IdResult), "");
  b.send(l.fixes[30]);
  b.run(100);
  EXPECT_TRUE(s.isEnabled(IdGo));  // GPS speed from now on
  EXPECT_EQ(s.text(IdStatus), "OBD : adapter lost");
}

// An adapter that never answers, then a receiver that goes away: each said in the status
// line, in both languages.
TEST(PerformanceScreen, SilentAdapterAndLostReceiverAreSaid) {
  for (bool french : {false, true}) {
    SCOPED_TRACE(french);
    const LaunchFixes l;
    Bench b(french ? "silent-fr" : "silent");
    if (french) b.locale.set(platform::kLcidFrench);
    gpssim::CPseudoTerminal mute;  // an adapter port where nothing answers
    std::string error;
    ASSERT_TRUE(mute.open(error)) << error;
    b.set("OBD", 1u);
    b.set("PortOBD", "3");
    b.set(platform::serialDeviceValueName(3), mute.slavePath());
    CPerformanceDialog& s = b.open();
    ASSERT_TRUE(s.session.obdPolling());
    b.send(l.fixes[0]);
    b.run(1000);
    EXPECT_EQ(s.text(IdStatus), french ? "Cliquez sur Go! et démarrez" : "Press Go! and start when you want");
    b.run(3000);
    EXPECT_EQ(s.text(IdStatus), french ? "OBD : pas de réponse" : "OBD : no answer");
    b.gps.close();  // the receiver unplugged
    b.run(100);
    EXPECT_EQ(s.text(IdStatus), french ? "GPS perdu" : "GPS lost");
  }
}

}  // namespace
