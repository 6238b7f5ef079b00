#pragma once
// What every large screen acquires with: the GPS port and its NMEA parser, the optional
// ELM327 link, the settings in force (the embedded settings dialog, which embeds the OBD
// settings), sleep detection on the device clock, and the speed the screen shows. The
// screen owns one for its whole life and forwards its timers and its port:
//   1  100 ms    sleepDetected, then readGps (reopening a lost receiver once a second)
//   readable     the same, as soon as the GPS port has bytes (onReadable with GpsTimer)
//   3  Delai ms  obdTick
// so a fix is read within milliseconds of its last byte and a silent port costs no wake-up.
// The screen keeps its own timers and decides what a sleep or a failed port means to it;
// the session reports its status texts through SessionScreen.

#include <cstdint>
#include <string>

#include "gps/fix_queue.h"
#include "gps/gps_source.h"
#include "gps/gpsd_source.h"
#include "gps/nmea_parser.h"
#include "gps/serial_port.h"
#include "obd/obd_link.h"
#include "platform/dialog/dialog.h"
#include "platform/message_box.h"
#include "session/screen_services.h"
#include "session/settings_dialog.h"

// What the session tells its screen.
class SessionScreen {
 public:
  virtual ~SessionScreen() = default;
  // A status text for the status line (OBD initialisation, port errors).
  virtual void showSessionStatus(const std::string& text) = 0;
  // A new OBD value arrived: the speed figure may have changed.
  virtual void obdValueArrived() {}
  // The GPS device went away (true) or is back (false).
  virtual void gpsLostChanged(bool /*lost*/) {}
  // The GPS port that failed to open at start (or after Settings) opened on a retry.
  virtual void gpsPortOpened() {}
  // The first fix after the receiver came back lies more than 2 km from the last one before
  // it went, or earlier: it does not continue the lap in progress. Told before that fix is
  // stepped.
  virtual void gpsRunBroken() {}
};

class CAcquisitionSession : private ObdPollOwner {
 public:
  static constexpr int GpsTimer = 1;
  static constexpr int ObdTimer = 3;
  static constexpr int GpsTimerMs = 100;
  static constexpr int GpsReadBytes = 255;

  // `screen` holds the timers; `sleepGapSeconds` is the longest gap between two GPS ticks
  // that is not a sleep of the device.
  CAcquisitionSession(platform::Dialog& screen, SessionScreen& owner, const ScreenServices& services,
                      platform::MessageBoxService& messages, std::uint32_t sleepGapSeconds);
  ~CAcquisitionSession() override;
  CAcquisitionSession(const CAcquisitionSession&) = delete;
  CAcquisitionSession& operator=(const CAcquisitionSession&) = delete;

  const ScreenServices& services() const { return services_; }
  platform::Clock& deviceClock() const { return services_.deviceClock(); }
  bool frenchUi = true;  // the screen's language, for the session's texts

  static constexpr double RunBreakMetres = 2000;

  CSerialPort gpsPort;      // the source for a port number or a device path
  CGpsdSource gpsdSource;   // the source for a "gpsd://" port text
  CNmeaParser gpsParser;
  CFixQueue gpsFixes{gpsParser};  // every fix read, in order, until the screen's step takes them
  CObdLink obdLink;
  CSettingsDialog settingsDialog;   // its fields are the settings in force
  std::uint32_t lastTickClock = 0;  // device clock (seconds) at the last GPS tick

  // The general and OBD settings from the store into the settings dialog's fields.
  void loadSettings() { settingsDialog.loadSettings(frenchUi); }
  bool obdEnabled() const { return settingsDialog.obdSettings.useObd != 0; }

  // --- GPS
  // The source the settings' port text names: gpsd for "gpsd://...", else the serial port.
  GpsByteSource& gpsSource() { return usesGpsd_ ? static_cast<GpsByteSource&>(gpsdSource) : gpsPort; }
  const GpsByteSource& gpsSource() const {
    return usesGpsd_ ? static_cast<const GpsByteSource&>(gpsdSource) : gpsPort;
  }
  // Opens the GPS source with the settings' port and baud rate (`silent`: no message box on
  // failure). A receiver that was lost is back once this succeeds.
  bool openGpsPort(bool silent = false);
  // Opens the GPS source and starts the GPS timer (the device clock noted). A port that
  // does not open is retried from the timer, silently, once a second (gpsPortFailed() until
  // then); false when it did not open now.
  bool startGps();
  // Closes and reopens the GPS port on the settings (after a sleep).
  bool reopenGpsPort();
  // Closes the GPS port; its bytes are no longer watched.
  void closeGpsPort();
  // Timer 1, first: the device clock now. True when more than the sleep gap passed since the
  // last tick (unsigned, so a clock that went backwards counts too); the clock is stored
  // first either way, so ticks during the screen's reaction see no gap.
  bool sleepDetected();
  // Timer 1, then: what has arrived on the GPS port (255 bytes a read) into the parser, whose
  // fixes queue in gpsFixes. A device that went
  // away (unplugged, out of range) is reopened on the same settings once a second, silently,
  // until it is back; the screen is told when it goes and when it comes back.
  void readGps();
  bool gpsLost() const { return gpsLost_; }
  // The port failed to open at start (or after Settings) and has not opened since.
  bool gpsPortFailed() const { return gpsPortFailed_; }
  // After a wait that blocked the screen (a modal dialog, the adapter's initialisation):
  // no sleep of the device.
  void noteBlockingWait() { lastTickClock = deviceClock().deviceSeconds(); }

  // --- OBD
  // Polling runs: OBD on, its port open, at least one parameter selected.
  bool obdPolling() const;
  // When OBD is on: status "OBD : Initializing...", the link opened and initialised
  // (blocking), polling started. A link that does not open shows "OBD : COM Port error."
  // when `reportFailure`.
  void startObd(bool reportFailure);
  // Timer 3.
  void obdTick();
  // With pollObdOnAnswer the adapter's port is watched (id ObdTimer): each answer is taken
  // as it arrives and the next request sent at once, so fast codes go at the adapter's pace.
  bool pollObdOnAnswer = false;
  // The watched adapter port has bytes.
  void obdReadable();

  // --- Settings
  // The settings dialog run modally from the screen's Settings button: the open port's
  // number and baud rate as its defaults, OBD polling stopped and the link closed meanwhile
  // (the GPS timer keeps running, so the track dialog sees the live position). On OK the
  // GPS port is reopened on the new settings and its timer restarted when it opens. True on OK.
  bool runSettings();
  // After Settings, whatever the answer: the OBD settings reloaded, the link restarted.
  void restartObd();

  // The speed figure: GPS speed "%.0lf", or with OBD polling the vehicle speed (code 13) in
  // its place and ",rpm" (code 12) after it; the last entry of a code counts.
  std::string speedText() const;

 private:
  void obdNewValue(int index) override;
  void obdStopPolling() override;
  void obdStartPolling(int periodMs) override;
  void initialiseObd();
  void closeObd();

  platform::Dialog& screen_;
  SessionScreen& owner_;
  ScreenServices services_;
  std::uint32_t sleepGapSeconds_;
  void watchGps();
  bool retryGps();
  void checkRunBreak();

  bool usesGpsd_ = false;
  bool gpsLost_ = false;
  bool gpsPortFailed_ = false;
  std::uint32_t lastReopenTry_ = 0;
  // The receiver came back: its first fix is compared with lastFixBeforeLoss_.
  bool checkFirstFixBack_ = false;
  GpsFix lastFixBeforeLoss_;
};
