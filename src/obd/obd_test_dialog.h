#pragma once
// The OBD test dialog (resource 108): opens its own link with the trace file on, shows
// the adapter's answers to the initialisation, and requests one parameter ("Envoyer !")
// or watches every selected parameter on timer 3 ("Mode Monitoring"). Monitoring, once
// started, runs until the dialog is closed.

#include <string>

#include "obd/obd_link.h"
#include "platform/dialog/dialog.h"

class CObdSettingsDialog;

// The monitor counter, one for the whole program: 0 for the first text shown.
long& obdMonitorCounter();

class CObdTestDialog : public platform::Dialog, private ObdPollOwner {
 public:
  static constexpr int MonitorTimer = 3;

  explicit CObdTestDialog(platform::Dialog* parent = nullptr);

  CObdLink obdLink;
  CObdSettingsDialog* obdSettings = nullptr;
  bool frenchUi = true;
  std::string responseText;
  int monitoring = 0;

  // Data exchange of the response box and the monitoring option.
  void takeValuesFromControls();
  void showValues();

  bool onInitDialog() override;
  void onCommand(int id, platform::Notification code) override;
  void onTimer(int id) override;
  void onCancel() override;

 private:
  void send();
  void obdNewValue(int index) override;
  void obdStopPolling() override { killTimer(MonitorTimer); }
  void obdStartPolling(int periodMs) override { setTimer(MonitorTimer, periodMs); }
};
