#pragma once
// The settings dialog (resource 101): GPS port and baud rate, the current track name, the
// trajectory log and its mode, separate finish line, reset, signal check, performance mode
// and its rollout, full screen, times to the hundredth and day mode. It reaches the track
// definition dialog ("Dep/Arr") and the OBD settings, and sets a u-blox receiver on the port
// to 10 Hz.
//
// Each main screen embeds one for its whole life: the fields (those of SettingsFields, a
// base, so the screen reads them as members) are the settings in force. The screen loads
// them from the settings key at every reset (loadSettings) and runs the dialog modally from
// its Settings button; OK takes the fields from the controls and saves them to the key,
// Cancel closes and leaves the fields as the last exchange left them.

#include <functional>
#include <string>
#include <vector>

#include "obd/obd_settings_dialog.h"
#include "platform/dialog/dialog.h"
#include "platform/services.h"
#include "settings/settings.h"

class CNmeaParser;
class GpsByteSource;

class CSettingsDialog : public platform::Dialog, public SettingsFields {
 public:
  explicit CSettingsDialog(platform::Dialog* parent = nullptr);

  // Given by the owning screen before each run; handed to the track dialog for its
  // "Lat= " buttons. May stay null: the track dialog then takes zeros.
  CNmeaParser* gpsParser = nullptr;

  // The OBD settings, run modally by 1127 and loaded after the general values. The owning
  // screen sets obdSettings.obdLink before loading.
  CObdSettingsDialog obdSettings;

  // What 1127 runs (with this dialog as the owner) and what loadSettings runs after the
  // general values: obdSettings unless replaced. Unset: nothing happens.
  std::function<void(platform::Dialog& owner)> runObdSettings;
  std::function<void()> loadObdSettings;

  // "u-blox 10 Hz" (1191): the receiver on the port and baud rate of the controls is set to
  // UbloxButtonRate and the rate it then delivers is said in a message box. The source it
  // runs on: `receiverSource` when it gives one for that port (the owning screen's open
  // port), else the dialog opens the port itself for the set-up.
  static constexpr int UbloxButtonRate = 10;
  std::function<GpsByteSource*(const std::string& portText)> receiverSource;
  // What the last set-up said ("10.0 Hz", "rate not applied: 1.0 Hz", ...).
  std::string ubloxResult;

  // The owning screen's services: where OK saves and loadSettings reads, the program
  // folder of the track names, the language; handed to the OBD and track dialogs.
  platform::Services services;

  SettingsFields& fields() { return *this; }
  const SettingsFields& fields() const { return *this; }

  // The general settings load into the fields, then the OBD settings load. False when the
  // key cannot be opened (the fields are then left as they are).
  bool loadSettings(bool frenchUi);
  // Offered in the port list beside the numbered ports and the devices present now.
  static constexpr const char* GpsdPortText = "gpsd://localhost:2947";
  std::string deviceFolder = "/dev";  // where the port list looks for devices

  // Track names of the program folder, as the list of 1028 shows them: the files ending
  // with ".rel.txt" in performance mode, ".resultat.txt" otherwise, cut before the suffix.
  std::vector<std::string> trackNames() const;

  // Data exchange, as the handlers use it.
  void fillLists();
  void copyFieldsToControls();
  void takeFieldsFromControls();
  void enableLogModeButtons();

  bool onInitDialog() override;
  void onCommand(int id, platform::Notification code) override;
  void onOK() override;

 private:
  platform::SettingsStore& settingsStore() const;
  void shareStore();
  void runTrackDialog();
  void setUbloxRate();
};
