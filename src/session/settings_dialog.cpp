/*
 * Keeps the general settings as fields that outlive each showing of the dialog, and edits them
 * through its controls. loadSettings fills the fields from the store, onInitDialog copies them to
 * the controls, and onOK checks the track name, takes the controls back into the fields and saves
 * them. The lists have to be filled before the fields are copied, since a combo looks for the
 * field's text among its items. The track, OBD and u-blox buttons start their own work from here,
 * using the same services.
 */
#include "session/settings_dialog.h"

#include <chrono>
#include <thread>

#include "common/numtext.h"
#include "gps/serial_port.h"
#include "gps/ublox.h"
#include "platform/program_folder.h"
#include "platform/serial_device.h"
#include "platform/settings_store.h"
#include "resources/resources.h"
#include "track/circuit_line.h"
#include "track/track_dialog.h"
#include "ui/display_dialog.h"

using namespace resources::settings;
using platform::Notification;

namespace {

constexpr int EnglishControls[] = {IdPortLabel,    IdBaudLabel,      IdFileLabel,     IdNewLog,
                                   IdAppendLog,    IdSeparateFinish, resources::IdOk, resources::IdCancel,
                                   IdRecordTracks, IdResetAll,       IdFullScreen,    IdPerformanceMode,
                                   IdCheckSignal,  IdLines,          IdRollout,       IdHundredths,
                                   IdDayMode,      IdUbloxRate};

// Only the rates offered in the list: a stored rate that is missing here still shows, because
// copyFieldsToControls passes baudText itself.
constexpr const char* BaudRates[] = {"4800", "9600", "19200", "38400", "57600", "115200", "128000"};

constexpr const char* PerformanceSuffix = ".rel.txt";

// Runs on the steady clock, so setting the system time during the receiver's set-up cannot stretch
// or cut its waits.
class SteadyUbloxClock : public UbloxClock {
 public:
  // Seconds from an arbitrary origin, fractions included; only the difference of two readings
  // means anything.
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void sleep(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

}  // namespace

// Both hooks capture this object, so it must stay where it was built. They are tested before each
// call and may be replaced or emptied.
CSettingsDialog::CSettingsDialog(platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resources::DialogSettings), parent), obdSettings(this) {
  runObdSettings = [this](platform::Dialog&) { obdSettings.doModal(); };
  // The link is read when the hook runs, not here: the session sets obdSettings.obdLink only after
  // this constructor has finished.
  loadObdSettings = [this] { obdSettings.loadObdSettings(obdSettings.obdLink); };
}

void CSettingsDialog::shareStore() { obdSettings.services = services; }

platform::SettingsStore& CSettingsDialog::settingsStore() const { return services.store(); }

// The services are shared first, so that the OBD load started by the callback works on the same
// store as the general settings.
bool CSettingsDialog::loadSettings(bool frenchUi) {
  shareStore();
  return loadGeneralSettings(settingsStore(), fields(), frenchUi, [this] {
    if (loadObdSettings) loadObdSettings();
  });
}

// Track names come from the files in the program folder: in performance mode "Lac.rel.txt" is
// listed as "Lac", otherwise the results suffix decides.
std::vector<std::string> CSettingsDialog::trackNames() const {
  const char* suffix = performanceMode == 1 ? PerformanceSuffix : ResultsFileSuffix;
  std::vector<std::string> names;
  for (const std::string& file : platform::findFilesWithSuffix(services.folder(), suffix))
    names.push_back(platform::nameBeforeSuffix(file, suffix));
  return names;
}

// Each list is emptied before it is filled, so repeated calls add no duplicates. That also drops
// the selections, which is why callers follow it with copyFieldsToControls.
void CSettingsDialog::fillLists() {
  comboReset(IdTrackName);
  for (const std::string& name : trackNames()) comboAdd(IdTrackName, name);  // the combo sorts
  // Ascending order matters to the selection by beginning: for port "1" the item "1" is met before
  // "10" to "15".
  comboReset(IdPort);
  // The numbered ports, then the devices present now by their stable names.
  for (int port = 1; port <= 15; ++port) comboAdd(IdPort, std::to_string(port));
  for (const std::string& device : platform::listSerialPorts(deviceFolder)) comboAdd(IdPort, device);
  comboAdd(IdPort, GpsdPortText);
  comboReset(IdBaud);
  for (const char* baud : BaudRates) comboAdd(IdBaud, baud);
}

void CSettingsDialog::copyFieldsToControls() {
  // A combo selects the first item that begins with the field's text, else shows the text.
  comboSelectText(IdBaud, baudText);
  // A value other than 0 or 1 checks neither button, and takeFieldsFromControls then leaves it as
  // it was.
  checkRadio(IdNewLog, IdAppendLog, appendLog == 0 ? IdNewLog : appendLog == 1 ? IdAppendLog : platform::NoId);
  comboSelectText(IdTrackName, trackName);
  setCheck(IdSeparateFinish, separateFinish);
  setCheck(IdRecordTracks, recordTracks);
  comboSelectText(IdPort, portText);
  setCheck(IdResetAll, resetAll);
  setCheck(IdFullScreen, fullScreen);
  setCheck(IdPerformanceMode, performanceMode);
  setCheck(IdCheckSignal, checkSignal);
  setCheck(IdRollout, rollout);
  setCheck(IdHundredths, hundredths);
  setCheck(IdDayMode, dayMode);
}

void CSettingsDialog::takeFieldsFromControls() {
  baudText = text(IdBaud);
  // The index of the checked button in the group (1040 lies between the two ids but is not
  // in it); neither checked (a stored value other than 0 or 1): the field stays.
  if (check(IdNewLog))
    appendLog = 0;
  else if (check(IdAppendLog))
    appendLog = 1;
  trackName = text(IdTrackName);
  separateFinish = check(IdSeparateFinish);
  recordTracks = check(IdRecordTracks);
  portText = text(IdPort);
  resetAll = check(IdResetAll);
  fullScreen = check(IdFullScreen);
  performanceMode = check(IdPerformanceMode);
  checkSignal = check(IdCheckSignal);
  rollout = check(IdRollout);
  hundredths = check(IdHundredths);
  dayMode = check(IdDayMode);
}

// Reads the field, not the check box, so the field must be up to date before the call.
void CSettingsDialog::enableLogModeButtons() {
  const bool on = recordTracks == 1;
  enable(IdNewLog, on);
  enable(IdAppendLog, on);
}

bool CSettingsDialog::onInitDialog() {
  comboSetDroppedWidth(IdTrackName, 2 * comboDroppedWidth(IdTrackName));
  fillLists();
  copyFieldsToControls();
  applyLanguage(*this, EnglishControls, true, services.lcid());
  enableLogModeButtons();
  return true;
}

// Starts from the name now in the combo, even if it was not confirmed with OK. After OK the lists
// are rebuilt, as the track files may have changed.
void CSettingsDialog::runTrackDialog() {
  CTrackDialog track(this);
  track.services = services;
  track.gpsParser = gpsParser;
  track.fileName = text(IdTrackName);
  if (track.doModal() == platform::IdOk) {
    fillLists();
    copyFieldsToControls();
  }
}

// Blocks for the set-up and its measurement (a few seconds), as the OBD test does.
void CSettingsDialog::setUbloxRate() {
  // Port and rate come from the controls, so a choice not yet confirmed can be tried.
  const bool frenchUi = services.frenchUi();
  const std::string port = text(IdPort);
  const int baud = kartivo::textToInt(text(IdBaud).c_str());
  // Null when the session does not hold this port open; the dialog then opens a port of its own.
  GpsByteSource* source = receiverSource ? receiverSource(port) : nullptr;
  // Declared outside the branch because source may point to it until the set-up has returned.
  CSerialPort own;
  if (!source) {
    if (!own.open(port, baud, true)) {
      ubloxResult = own.device.lastOpenProblem();
      messageBox(ubloxResult, frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
      return;
    }
    source = &own;
  }
  SteadyUbloxClock clock;
  UbloxRequest request;
  request.rateHz = UbloxButtonRate;
  // The leading :: reaches the free function; without it the member of the same name would hide
  // it.
  const UbloxOutcome outcome = ::setUbloxRate(*source, clock, request);
  ubloxResult = outcome.text;
  messageBox(ubloxResult, "u-blox", platform::MessageButtons::Ok,
             outcome.result == UbloxOutcome::Applied ? platform::MessageIcon::Information : platform::MessageIcon::Error);
}

void CSettingsDialog::onCommand(int id, Notification code) {
  // The three combos matter here only for the soft keyboard, and their other notifications end
  // here.
  if (id == IdPort || id == IdBaud || id == IdTrackName) {
    if (code == Notification::FocusGained) showSoftKeyboard(*this);
    if (code == Notification::FocusLost) hideSoftKeyboard(*this);
    return;
  }
  if (code != Notification::Clicked) return platform::Dialog::onCommand(id, code);
  switch (id) {
    case IdRecordTracks:
      // Brings recordTracks up to date, which enableLogModeButtons reads next.
      takeFieldsFromControls();
      enableLogModeButtons();
      break;
    case IdPerformanceMode:
      // Must precede fillLists, which picks the file suffix by this field.
      performanceMode = check(IdPerformanceMode);
      fillLists();
      copyFieldsToControls();
      break;
    case IdLines: runTrackDialog(); break;
    case IdUbloxRate: setUbloxRate(); break;
    case IdObd:
      shareStore();
      if (runObdSettings) runObdSettings(*this);
      break;
    default: platform::Dialog::onCommand(id, code);
  }
}

void CSettingsDialog::onOK() {
  const bool frenchUi = services.frenchUi();
  // A refused name leaves the dialog open with nothing taken or saved, and puts the focus back on
  // the combo.
  if (!isValidTrackName(text(IdTrackName))) {
    messageBox(invalidTrackNameText(frenchUi), frenchUi ? "Erreur" : "Error", platform::MessageButtons::Ok,
               platform::MessageIcon::Error);
    setFocus(IdTrackName);
    return;
  }
  takeFieldsFromControls();
  // The key may be unwritable: the changes then last until the next load.
  saveGeneralSettings(settingsStore(), fields());
  // IdOk is what the session's runSettings waits for before it reopens the GPS port on the new
  // fields.
  endDialog(platform::IdOk);
}
