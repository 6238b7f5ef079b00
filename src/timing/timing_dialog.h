#pragma once
// CTimingDialog: the lap timing screen (dialog 102). It owns an acquisition session (GPS
// port and parser, OBD link, settings in force) and the presenter of a timing run (lap
// timer, trajectory log, results file), and drives them with its timers:
//   1  100 ms    sleep detection, then what the GPS port has into the parser; also run as
//                soon as the port has bytes; the fixes read are stepped at once
//   2  100 ms    the timing step on every fix queued (none, when they were stepped at once)
//   3  Delai ms  one step of the OBD polling, when OBD is on and its port open
//   5  3000 ms   full-screen expansion (the display dialog base)
// It shows last, best and running lap time and speed in large figures, or the lap table
// while paused, and offers Settings, Start, Finish, Stop/Go, Save, Load, View and Close,
// also as the keys "1" to "8". With no track chosen (the default track name) it times the
// circuit recognised where the car is, and its caption names it.
//
// The platform services and the viewer are injected, so tests run it in virtual time on an
// in-memory key and pseudo-terminals.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "session/acquisition_session.h"
#include "session/screen_services.h"
#include "timing/timing_presenter.h"
#include "timing/timing_screen.h"
#include "ui/dialog_messages.h"
#include "ui/display_dialog.h"

class CTimingDialog : public CDisplayDialog, private TimingScreen, private SessionScreen {
  // Message boxes of the presenter and the ports; first: the members below use it from
  // their construction on.
  DialogMessages messages_;

 public:
  static constexpr int GpsTimer = CAcquisitionSession::GpsTimer;
  static constexpr int TimingTimer = 2;
  static constexpr int ObdTimer = CAcquisitionSession::ObdTimer;
  static constexpr int TimingTimerMs = 100;
  static constexpr std::uint32_t SleepGapSeconds = 10;

  explicit CTimingDialog(const ScreenServices& services = {}, platform::Dialog* parent = nullptr);
  ~CTimingDialog() override;

  // --- Handlers
  bool onInitDialog() override;
  void onTimer(int id) override;
  void onReadable(int id) override;
  void onCommand(int id, platform::Notification code) override;
  void onCancel() override;  // Close
  bool onChar(int character) override;
  bool onCtlColor(int id, platform::ControlColors& colors) override;

  // --- Buttons (also the keys "1" to "8", in this order)
  void onSettings();
  void onStart();
  void onFinish();
  void onSave();
  void onLoad();
  void onView();
  void onStopGo();
  void onClose();

  // --- State
  bool frenchUi = true;
  CAcquisitionSession session;
  CTimingPresenter timing;  // the run, its log and its results file
  platform::Font bigFont;
  bool paused() const { return paused_; }  // the lap table shows; "Go !" resumes

 private:
  // --- TimingScreen
  void refresh() override;
  void clearStatus() override;
  void showButton(TimingButton button, bool shown) override;
  void enableButton(TimingButton button, bool enabled) override;
  void showRunningDisplay() override;
  void showLapFigures() override;
  void loadSettings(TimingSettings& settings) override;
  void showTrackName(const std::string& name) override;

  // --- SessionScreen
  void showSessionStatus(const std::string& text) override;
  void obdValueArrived() override { showRunningDisplay(); }
  void gpsLostChanged(bool lost) override;
  void gpsPortOpened() override;
  void gpsRunBroken() override { timing.gpsRunBroken(); }

  void takeSettings(TimingSettings& settings) const;
  void gpsTick();
  // The timing step: every fix queued since the last one, in order.
  void timingStep();
  void obdTick();
  void wakeFromSleep();
  void syncLapList();
  void showFigures(bool shown);
  void pause();
  void resume();
  void showText(int id, const std::string& text);

  std::vector<LapRow> shownLaps_;  // what the list control shows
  bool shownHundredths_ = false;   // ... and to which resolution
  bool showsSector() const;
  bool statusShowsSector_ = false;  // the status line shows the sector just timed
  LapColour deltaColour_ = LapColour::None;  // the running figure shows the live delta
  bool paused_ = false;
};
