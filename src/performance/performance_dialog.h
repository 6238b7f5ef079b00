#pragma once
// CPerformanceDialog: the performance screen (dialog 104). It owns an acquisition session
// (GPS port and parser, OBD link, settings in force) and the test engine, and drives them
// with its timers:
//   1  100 ms    sleep detection (a gap of more than 15 s), then what the GPS port has into
//                the parser; also run as soon as the port has bytes; with GPS speed the
//                fixes read are stepped at once
//   2  100 ms    the engine's tick on every fix queued (with OBD speed, on the newest)
//   3  Delai ms  one step of the OBD polling (vehicle speed alone), when OBD is on
//   5  3000 ms   full-screen expansion (the display dialog base)
// The user picks a test, presses Go and drives at the beep (GPS) or when ready (OBD); the
// result line, or for the intermediate test the table of times between speed levels,
// shows at the end, over the graph of speed against distance. Save and Load keep a run
// per test and track name. Keys: 1 Conf, 2 Go, 4 Save, 5 Load, 8 Close, unless the From or
// Step field is being edited.
//
// The platform services are injected, so tests run it in virtual time on an in-memory key
// and pseudo-terminals; the beep goes through platform::soundPlayer().

#include <cstdint>
#include <string>

#include "performance/perf_engine.h"
#include "platform/message_box.h"
#include "session/acquisition_session.h"
#include "session/screen_services.h"
#include "ui/dialog_messages.h"
#include "ui/display_dialog.h"

class CPerformanceDialog : public CDisplayDialog, private SessionScreen {
  // Message boxes of the ports; first: the session uses it from its construction on.
  DialogMessages messages_;

 public:
  static constexpr int GpsTimer = CAcquisitionSession::GpsTimer;
  static constexpr int PerfTimer = 2;
  static constexpr int ObdTimer = CAcquisitionSession::ObdTimer;
  static constexpr int PerfTimerMs = 100;
  static constexpr std::uint32_t SleepGapSeconds = 15;
  static constexpr std::uint32_t ObdSilentSeconds = 3;

  explicit CPerformanceDialog(const ScreenServices& services = {}, platform::Dialog* parent = nullptr);
  ~CPerformanceDialog() override;

  // --- Handlers
  bool onInitDialog() override;
  void onTimer(int id) override;
  void onReadable(int id) override;
  void onCommand(int id, platform::Notification code) override;
  void onCancel() override;  // Close
  bool onChar(int character) override;
  void onPaint(platform::Canvas& canvas) override;

  // --- Buttons (keys 1, 2, 4, 5, 8)
  void onSettings();
  void onGo();
  void onSave();
  void onLoad();
  void onClose();

  // --- State
  bool frenchUi = true;
  std::string statusText;
  std::string resultLine;
  bool editHasFocus = false;  // From or Step is being edited
  CAcquisitionSession session;
  PerfEngine engine;

  // PROGRAM_FOLDER + "go.wav"; PROGRAM_FOLDER + track name + the test's suffix.
  std::string goSoundPath() const;
  std::string runPath(PerfTest test) const;
  // The OBD vehicle speed polling gives, 0 before the first answer.
  double obdSpeedKmh() const;

 private:
  // --- SessionScreen
  void showSessionStatus(const std::string& text) override;
  void gpsLostChanged(bool lost) override;
  void gpsPortOpened() override { refreshControls(); }
  void obdValueArrived() override;

  // The status line's text: statusText, or what stands in its place (below).
  std::string shownStatus() const;
  // OBD polls but no answer came for more than ObdSilentSeconds.
  bool obdSilent() const;

  void gpsTick();
  void perfTick();
  // The performance step on one fix (with OBD speed, the newest one).
  void perfStep(const GpsFix& fix);
  void wakeFromSleep();
  void startObd(bool reportFailure);

  // Data exchange: the test selection always; From and Step unless one is being edited
  // (a Step below 1, or a value that is no whole number, such as "7,5", is refused: the
  // status line says so and the previous value goes back into the field).
  void readControls();
  void refreshControls();
  void readSpeedField(int id, int& value, int minimum);
  void showResultLine();
  void showIntermediateTable();
  void showRun();
  void setTextIfChanged(int id, const std::string& text);
  void playGoSound();

  std::string notice_;              // a refused From or Step, shown in place of the prompts
  std::uint32_t lastObdAnswer_ = 0;  // device clock of the last OBD answer (or of the start)
};
