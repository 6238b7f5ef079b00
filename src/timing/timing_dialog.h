#pragma once
// CTimingDialog: the lap timing screen (dialog 102). It owns what a timing run needs: the
// GPS port and its NMEA parser, the optional ELM327 link, the settings in force, the
// timing model (with its trajectory log and results file), and drives them with its
// timers:
//   1  10 ms     sleep detection, then up to 255 bytes from the GPS port into the parser
//   2  100 ms    the timing step
//   3  Delai ms  one step of the OBD polling, when OBD is on and its port open
//   5  3000 ms   full-screen expansion (the display dialog base)
// It shows last, best and running lap time and speed in large figures, or the lap table
// while paused, and offers Settings, Start, Finish, Stop/Go, Save, Load, View and Close,
// also as the keys "1" to "8".
//
// The platform services (device clock, settings store with the serial device table,
// user locale, program folder) are injected, so tests run it in virtual time on an
// in-memory key and pseudo-terminals.

#include <cstdint>
#include <string>
#include <vector>

#include "app/display_dialog.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "gps/nmea_parser.h"
#include "gps/serial_port.h"
#include "obd/obd_link.h"
#include "obd/obd_settings_dialog.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "timing/timing_model.h"
#include "timing/timing_screen.h"

// What the screen takes from the platform; nullptr or empty means the program's own
// (platform::clock(), settingsStore(), userLocale(), programFolder()).
struct TimingDialogServices {
  platform::Clock* clock = nullptr;               // device clock: sleep detection, OBD waits
  platform::SettingsStore* settingsStore = nullptr;  // the settings key and its device table
  platform::UserLocale* locale = nullptr;         // the language rule
  std::string programFolder;                      // data files; ends with '/'
};

class CTimingDialog : public CDisplayDialog, private TimingScreen, private ObdPollOwner {
  // Message boxes and beeps of the model and the ports, owned by this dialog.
  class Messages : public platform::MessageBoxService {
   public:
    explicit Messages(CTimingDialog& owner) : owner_(owner) {}
    platform::MessageResult show(const std::string& caption, const std::string& text,
                                 platform::MessageButtons buttons, platform::MessageIcon icon) override;
    void beep(platform::MessageIcon icon) override;

   private:
    CTimingDialog& owner_;
  };

  // First, so that the members below may use them from their construction on.
  TimingDialogServices services_;
  std::string programFolder_;
  Messages messages_;

 public:
  static constexpr int GpsTimer = 1;
  static constexpr int TimingTimer = 2;
  static constexpr int ObdTimer = 3;
  static constexpr int GpsTimerMs = 10;
  static constexpr int TimingTimerMs = 100;
  static constexpr std::uint32_t SleepGapSeconds = 10;
  static constexpr int GpsReadBytes = 255;

  explicit CTimingDialog(const TimingDialogServices& services = {}, platform::Dialog* parent = nullptr);
  ~CTimingDialog() override;

  // --- Handlers
  bool onInitDialog() override;
  void onTimer(int id) override;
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
  CSerialPort gpsPort;
  CNmeaParser gpsParser;
  CObdLink obdLink;
  CSettingsDialog settingsDialog;  // its fields are the settings in force
  // Run from the settings dialog's OBD button; its loader fills obdLink's selection and
  // its own option, port, baud rate and delay, which open the link.
  CObdSettingsDialog obdSettings;
  CTimingModel timing;            // the timing state, the log and the results file
  platform::Font bigFont;
  std::uint32_t lastTickClock = 0;

  const std::string& programFolder() const { return programFolder_; }
  platform::Clock& deviceClock() const;

  // Texts of the running display, from the current state.
  std::string speedText() const;

 protected:
  // Runs the viewer (103) modally with this screen's full-screen flag, on the track name
  // and the program folder. View has stopped timers 1 and 2 and closed the log around
  // it. The default runs nothing.
  virtual void runViewer() {}

 private:
  // --- TimingScreen
  void refresh() override;
  void clearStatus() override;
  void showButton(TimingButton button, bool shown) override;
  void enableButton(TimingButton button, bool enabled) override;
  void showRunningDisplay() override;
  void showLapFigures() override;
  void loadSettings(TimingSettings& settings) override;

  // --- ObdPollOwner
  void obdNewValue(int index) override;
  void obdStopPolling() override;
  void obdStartPolling(int periodMs) override;

  void takeSettings(TimingSettings& settings) const;
  bool obdPolling() const;
  bool openGpsPort();
  void startObd();
  void syncLapList();
  void showFigures(bool shown);
  void gpsTick();
  void showText(int id, const std::string& text);

  std::vector<LapRow> shownLaps_;  // what the list control shows
};
