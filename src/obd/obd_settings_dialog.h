#pragma once
// The OBD settings dialog (resource 107): switches the OBD option on or off, sets the
// adapter's port, baud rate and response delay, and chooses the parameters recorded. It
// keeps them in the settings key:
//   OBD       DWORD   0       the option
//   PortOBD   string  "1"     port number as decimal text, or a device path
//   BaudOBD   string  "9600"
//   Delai     string  "100"   response delay in milliseconds
//   ParamOBD  bytes   none    the selected codes, one byte each, in list order
// Its "&Test" button saves, then runs the OBD test dialog.
//
// The settings dialog embeds one; its loader also fills the owning screen's link with
// the stored selection, and these members with the stored port, baud rate, delay and
// option, which the screens read to open the link.

#include <string>

#include "obd/obd_link.h"
#include "platform/dialog/dialog.h"
#include "platform/services.h"
#include "settings/settings.h"

class CObdSettingsDialog : public platform::Dialog {
 public:
  explicit CObdSettingsDialog(platform::Dialog* parent = nullptr);

  // The link whose selection is edited (the owning screen's), set before loading.
  CObdLink* obdLink = nullptr;
  bool frenchUi = true;
  std::string deviceFolder = "/dev";  // where the port list looks for devices
  std::string obdBaudText = "9600";
  int useObd = 0;
  std::string obdPortText = "1";
  std::string obdDelayText = "100";

  // The owner's services: the settings store read and written, the language, and the
  // clock, store and folder of the test dialog's link.
  platform::Services services;

  // Reads OBD into useObd, ParamOBD into the target's selection, PortOBD, BaudOBD and
  // Delai into the texts. Absent values leave their member (or the selection) as it is;
  // a key that cannot be opened leaves everything.
  void loadObdSettings(CObdLink* target);
  // Takes the control values (false when they cannot be read) and writes them with the
  // checked rows' codes in list order; false when the key cannot be opened or kept.
  bool saveObdSettings();

  // Data exchange. takeValuesFromControls checks the delay (a whole number, at least 1)
  // before copying; copyControlValues copies without a check.
  bool takeValuesFromControls();
  void copyControlValues();
  void showValues();
  void applyEnableRule();

  bool onInitDialog() override;
  void onCommand(int id, platform::Notification code) override;
  void onOK() override;

  // The response delay as the link uses it, 1 to 1000 ms.
  static constexpr long MinDelayMs = 1;
  static constexpr long MaxDelayMs = 1000;
  int responseDelayMs() const;

 private:
  platform::SettingsStore& settings() const;
  void fillControls();
  void runTest();
};

// The texts of every control with an English text, and the caption, in English.
void applyEnglishTexts(platform::Dialog& dialog);
