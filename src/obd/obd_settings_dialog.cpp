/*
 * Moves the OBD settings between the store, the dialog's members and its controls. On opening, the
 * store is loaded into the members and the link's selection, and the controls are then filled from
 * those. Saving runs the other way: the delay is checked, the controls are copied to the members,
 * and the members and the ticked codes are written. Saving does not touch the link, so the test
 * run loads the store again to bring the new selection into it.
 */
#include "obd/obd_settings_dialog.h"

#include <vector>

#include "common/numtext.h"
#include "obd/obd_test_dialog.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resources.h"
#include "ui/dialog_language.h"

using namespace resources::obdSettings;
using platform::Notification;

namespace {

// The controls that follow the OBD option.
constexpr int DependentControls[] = {IdPortLabel, IdPort,      IdBaudLabel,  IdBaud,      IdDelayLabel,
                                     IdDelay,     IdDelayUnit, IdParamLabel, IdParamList, IdTest};

// Suggestions only: a stored rate missing from this list is still shown, as plain text, by
// selectOrType.
constexpr const char* BaudRates[] = {"4800", "9600", "19200", "38400", "57600", "115200", "128000"};

// Selects the item whose text is exactly `text`, or shows `text` in the edit field.
void selectOrType(platform::Dialog& d, int id, const std::string& text) {
  for (int i = 0; i < d.comboCount(id); ++i) {
    if (d.comboItemText(id, i) == text) {
      d.comboSetSelection(id, i);
      return;
    }
  }
  // Reached for a text that is not in the list, such as the path of a device no longer plugged in.
  // The selection is dropped so that no item stays chosen beside a text that differs from it.
  d.comboSetSelection(id, -1);
  d.setText(id, text);
}

}  // namespace

void applyEnglishTexts(platform::Dialog& dialog) {
  std::vector<int> ids;
  for (int i = 0; i < dialog.controlCount(); ++i) {
    // Controls without an id of their own are left out, since applyLanguage is told by id which
    // ones to change.
    if (dialog.controlAt(i).id != platform::NoId) ids.push_back(dialog.controlAt(i).id);
  }
  applyLanguage(dialog, ids, true, platform::kLcidEnglishUs);
}

CObdSettingsDialog::CObdSettingsDialog(platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resources::DialogObdSettings), parent) {}

platform::SettingsStore& CObdSettingsDialog::settings() const { return services.store(); }

int CObdSettingsDialog::responseDelayMs() const {
  // A stored value out of range (a hand-edited key) is held at the nearer bound.
  const long delay = kartivo::textToLong(obdDelayText.c_str());
  // Clamped while still a long, so the cast to int loses nothing: "5000" gives 1000 and "0" gives
  // 1.
  return static_cast<int>(delay < MinDelayMs ? MinDelayMs : delay > MaxDelayMs ? MaxDelayMs : delay);
}

void CObdSettingsDialog::loadObdSettings(CObdLink* target) {
  platform::SettingsStore& s = settings();
  if (!s.open()) return;
  if (auto v = s.readDword(settings::kObd)) useObd = static_cast<int>(*v);
  // With a null target the stored selection is passed over, but the other values still load.
  if (auto codes = s.readBytes(settings::kObdParams); codes && target)
    target->setSelection(codes->data(), static_cast<int>(codes->size()));
  if (auto v = s.readString(settings::kObdPort)) obdPortText = *v;
  if (auto v = s.readString(settings::kObdBaud)) obdBaudText = *v;
  if (auto v = s.readString(settings::kObdDelay)) obdDelayText = *v;
  s.close();
}

bool CObdSettingsDialog::saveObdSettings() {
  // Comes before the store is opened, so a refused delay leaves the stored settings as they were.
  if (!takeValuesFromControls()) return false;
  platform::SettingsStore& s = settings();
  if (!s.open()) return false;
  // Codes are gathered from the rows, so they are saved in table order whatever order the link
  // held. A selected code that has no row, such as 0x06, drops out here.
  std::vector<std::uint8_t> codes;
  for (int row = 0; row < listCount(IdParamList); ++row)
    if (listCheck(IdParamList, row)) codes.push_back(static_cast<std::uint8_t>(listItemData(IdParamList, row)));
  s.writeString(settings::kObdPort, obdPortText);
  s.writeString(settings::kObdBaud, obdBaudText);
  s.writeString(settings::kObdDelay, obdDelayText);
  s.writeDword(settings::kObd, static_cast<std::uint32_t>(useObd));
  s.writeBytes(settings::kObdParams, codes);
  // The values count as saved only when closing the store succeeds too.
  return s.close();
}

bool CObdSettingsDialog::takeValuesFromControls() {
  // The delay becomes a timer period and the adapter's time-out ("AT ST", at most about
  // 1 s): a whole number of milliseconds from 1 to 1000.
  long delay = 0;
  if (!readInt(IdDelay, delay)) return false;
  if (delay < MinDelayMs || delay > MaxDelayMs) {
    messageBox("Please enter a number.", platform::applicationTitle(), platform::MessageButtons::Ok,
               platform::MessageIcon::Warning);
    setFocus(IdDelay);
    return false;
  }
  // Copied only after the checks, so a refused delay leaves all members unchanged.
  copyControlValues();
  return true;
}

// The delay text may be out of range after this copy; responseDelayMs still brings it within
// bounds.
void CObdSettingsDialog::copyControlValues() {
  useObd = check(IdUseObd) ? 1 : 0;
  obdPortText = text(IdPort);
  obdBaudText = text(IdBaud);
  obdDelayText = text(IdDelay);
}

// The combo lists must be filled first, because selectOrType looks for the texts among their
// items.
void CObdSettingsDialog::showValues() {
  setCheck(IdUseObd, useObd ? 1 : 0);
  selectOrType(*this, IdPort, obdPortText);
  selectOrType(*this, IdBaud, obdBaudText);
  setText(IdDelay, obdDelayText);
}

// Follows the member, not the check box, so a click must be copied into useObd before this is
// called.
void CObdSettingsDialog::applyEnableRule() {
  for (int id : DependentControls) enable(id, useObd != 0);
}

void CObdSettingsDialog::fillControls() {
  listDeleteAll(IdParamList);
  if (obdLink) {
    std::string label;
    std::uint8_t code = 0;
    for (bool more = obdLink->firstParam(label, code, frenchUi); more;
         more = obdLink->nextParam(label, code, frenchUi, false)) {
      int row = listInsertItem(IdParamList, listCount(IdParamList), label);
      // The row number is not the code (row 0 holds 0x04), so each row carries its code for
      // ticking and saving.
      listSetItemData(IdParamList, row, code);
    }
    for (int i = 0; i < obdLink->selectedCount && i < CObdLink::MaxSelected; ++i)
      for (int row = 0; row < listCount(IdParamList); ++row)
        if (listItemData(IdParamList, row) == obdLink->selectedCodes[i]) listSetCheck(IdParamList, row, true);
  }
  comboReset(IdPort);
  // The numbered ports, then the devices present now by their stable names.
  for (int port = 1; port <= 15; ++port) comboAdd(IdPort, std::to_string(port));
  for (const std::string& device : platform::listSerialPorts(deviceFolder)) comboAdd(IdPort, device);
  comboReset(IdBaud);
  for (const char* baud : BaudRates) comboAdd(IdBaud, baud);
}

bool CObdSettingsDialog::onInitDialog() {
  frenchUi = services.frenchUi();
  if (obdLink) {
    // The test dialog opens the port itself.
    obdLink->close();
    // Loading leaves the selection alone when none is stored, so it is emptied first; otherwise
    // codes from earlier use would appear ticked.
    obdLink->selectedCount = 0;
  }
  loadObdSettings(obdLink);
  if (!frenchUi) applyEnglishTexts(*this);
  listInsertColumn(IdParamList, 0, frenchUi ? "Paramètre" : "Parameter", 300);
  listSetStyles(IdParamList, platform::StyleCheckBoxes | platform::StyleFullRow | platform::StyleGridLines);
  // Needs the language, the loaded selection and the column set up above, and must precede
  // showValues.
  fillControls();
  showValues();
  applyEnableRule();
  return true;
}

void CObdSettingsDialog::onCommand(int id, Notification code) {
  switch (id) {
    case IdUseObd:
      if (code == Notification::Clicked) {
        // The delay is checked when saving, not here: the switch always works.
        copyControlValues();
        applyEnableRule();
      }
      return;
    case IdDelay:
    case IdPort:
    case IdBaud:
      // The on-screen keyboard follows the focus of the text fields, and is switched only when its
      // state has to change.
      if (code == Notification::FocusGained && inputPanelPresent() && !inputPanelVisible())
        setInputPanelVisible(true);
      else if (code == Notification::FocusLost && inputPanelVisible())
        setInputPanelVisible(false);
      return;
    case IdTest:
      if (code == Notification::Clicked) runTest();
      return;
    default: platform::Dialog::onCommand(id, code);
  }
}

void CObdSettingsDialog::runTest() {
  if (!saveObdSettings()) return;
  // Puts the rows just saved into the link's selection, which saving alone does not do.
  loadObdSettings(obdLink);
  CObdTestDialog test(this);
  test.obdSettings = this;
  test.doModal();
}

void CObdSettingsDialog::onOK() {
  // When saving fails the dialog stays open with the entries still in place.
  if (saveObdSettings()) endDialog(platform::IdOk);
}
