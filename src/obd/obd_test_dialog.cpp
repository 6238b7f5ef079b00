/*
 * Runs an OBD link that belongs to one dialog. Initialisation opens the port and fills the command
 * list; Send then either makes a single exchange or starts a timer whose ticks drive the link's
 * polling. The link reports back through the owner interface set in the constructor, and each
 * report rebuilds the response text. obdSettings must be assigned before initialisation, otherwise
 * no port is opened.
 */
#include "obd/obd_test_dialog.h"

#include <cstdio>

#include "common/numtext.h"
#include "obd/obd_settings_dialog.h"
#include "resources/resources.h"

using namespace resources::obdTest;
using platform::Notification;

long& obdMonitorCounter() {
  static long counter = 0;
  return counter;
}

CObdTestDialog::CObdTestDialog(platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resources::DialogObdTest), parent) {
  obdLink.setOwner(this);
}

void CObdTestDialog::takeValuesFromControls() {
  responseText = text(IdResponse);
  monitoring = check(IdMonitoring) ? 1 : 0;
}

void CObdTestDialog::showValues() {
  setText(IdResponse, responseText);
  setCheck(IdMonitoring, monitoring ? 1 : 0);
}

bool CObdTestDialog::onInitDialog() {
  const platform::Services services = obdSettings ? obdSettings->services : platform::Services();
  frenchUi = services.frenchUi();
  if (!frenchUi) applyEnglishTexts(*this);
  if (!obdSettings) return true;
  obdLink.setClock(&services.deviceClock());
  obdLink.setTraceFolder(services.folder());
  obdLink.device.setSettingsStore(&services.store());
  obdSettings->loadObdSettings(&obdLink);
  if (!obdSettings->useObd) return true;
  obdLink.traceEnabled = true;
  obdLink.setMessageBoxes(host());
  const int baud = static_cast<int>(kartivo::textToLong(obdSettings->obdBaudText.c_str()));
  // A failed open still returns true: the dialog appears, but with Send disabled and the command
  // list left unfilled.
  if (!obdLink.open(obdSettings->obdPortText, baud, 0, 8, 0, false)) {
    enable(IdSend, false);
    return true;
  }
  obdLink.responseDelayMs = obdSettings->responseDelayMs();
  comboReset(IdCommand);
  std::string label;
  std::uint8_t code = 0;
  for (bool more = obdLink.firstParam(label, code, frenchUi); more;
       more = obdLink.nextParam(label, code, frenchUi, false)) {
    int index = comboAdd(IdCommand, label);
    // The code travels as item data, so send() gets it back from the selection without parsing a
    // label that depends on the language.
    comboSetData(IdCommand, index, code);
  }
  if (comboCount(IdCommand) > 0) comboSetSelection(IdCommand, 0);
  obdLink.initialise(responseText);
  showValues();
  return true;
}

void CObdTestDialog::onCommand(int id, Notification code) {
  if (id == IdSend && code == Notification::Clicked) {
    send();
    return;
  }
  platform::Dialog::onCommand(id, code);
}

void CObdTestDialog::send() {
  // This reads the response box too, so showValues() below puts its text back when monitoring has
  // only just started and no value has arrived.
  takeValuesFromControls();
  if (monitoring) {
    // A delay of 0 or less becomes 1, so the timer gets a positive period.
    setTimer(MonitorTimer, obdLink.responseDelayMs > 0 ? obdLink.responseDelayMs : 1);
  } else {
    int selected = comboSelection(IdCommand);
    if (selected < 0) return;
    auto code = static_cast<std::uint8_t>(comboData(IdCommand, selected));
    std::string label;
    if (CObdLink::paramLabel(code, label, frenchUi)) {
      double value = 0;
      // Without a valid answer the label is followed by "?", as the transcript marks a
      // silent step.
      responseText = obdLink.exchange(code, value) ? label + " " + kartivo::formatFixed(value, 2) : label + " ?";
    }
  }
  showValues();
}

void CObdTestDialog::onTimer(int id) {
  if (id != MonitorTimer) return;
  if (!obdSettings || !obdSettings->useObd || !obdLink.isOpen() || obdLink.selectedCount <= 0) return;
  obdLink.pollTick();
}

// The index is ignored: one new value redraws the lines of all selected codes, up to MaxSelected,
// from the link's stored values.
void CObdTestDialog::obdNewValue(int) {
  char counter[32];
  std::snprintf(counter, sizeof counter, "%ld:", obdMonitorCounter()++);
  std::string text = counter;
  for (int i = 0; i < obdLink.selectedCount && i < CObdLink::MaxSelected; ++i) {
    std::string label;
    if (!CObdLink::paramLabel(obdLink.selectedCodes[i], label, frenchUi)) continue;
    text += label + " " + kartivo::formatFixed(obdLink.values[i], 2);
    // The rate the code achieved, once it has one.
    if (const double hz = obdLink.achievedHz(i); hz > 0) text += " (" + kartivo::formatFixed(hz, 1) + " Hz)";
    text += "\r\n";
  }
  responseText = text;
  showValues();
}

void CObdTestDialog::onCancel() {
  // The timer stops before the port closes, so polling ends while the link is still open.
  killTimer(MonitorTimer);
  obdLink.close();
  endDialog(platform::IdCancel);
}
