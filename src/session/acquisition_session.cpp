#include "session/acquisition_session.h"

#include "common/bilingual_text.h"
#include "common/numtext.h"
#include "platform/clock.h"

namespace {

constexpr BilingualText ObdInitializing{"OBD : Initializing...", "OBD : Initialisation..."};
constexpr BilingualText ObdPortError{"OBD : COM Port error.", "OBD : Problème port COM."};

constexpr std::uint8_t ObdVehicleSpeed = 0x0D;
constexpr std::uint8_t ObdEngineSpeed = 0x0C;

// Line settings of both ports: no parity, 8 data bits, one stop bit, errors shown.
constexpr int NoParity = 0, DataBits = 8, OneStopBit = 0;

int decimal(const std::string& text) { return static_cast<int>(kartivo::textToLong(text.c_str())); }

}  // namespace

CAcquisitionSession::CAcquisitionSession(platform::Dialog& screen, SessionScreen& owner, const ScreenServices& services,
                                         platform::MessageBoxService& messages, std::uint32_t sleepGapSeconds)
    : gpsPort(&messages),
      settingsDialog(&screen),
      screen_(screen),
      owner_(owner),
      services_(services),
      sleepGapSeconds_(sleepGapSeconds) {
  if (services_.programFolder.empty()) services_.programFolder = services_.folder();
  settingsDialog.services = services_;
  settingsDialog.obdSettings.services = services_;
  settingsDialog.obdSettings.obdLink = &obdLink;
  gpsPort.device.setSettingsStore(&services_.store());
  obdLink.device.setSettingsStore(&services_.store());
  obdLink.setClock(&services_.deviceClock());
  obdLink.setMessageBoxes(&messages);
  obdLink.setTraceFolder(services_.programFolder);
  obdLink.setOwner(this);
}

CAcquisitionSession::~CAcquisitionSession() {
  obdLink.setOwner(nullptr);
  obdLink.close();
  closeGpsPort();
}

// --- GPS

bool CAcquisitionSession::openGpsPort(bool silent) {
  screen_.unwatchReadable(GpsTimer);
  if (!gpsPort.open(settingsDialog.portText, decimal(settingsDialog.baudText), NoParity, DataBits, OneStopBit, silent))
    return false;
  screen_.watchReadable(GpsTimer, gpsPort.device.fileDescriptor());
  if (gpsLost_) {
    gpsLost_ = false;
    owner_.gpsLostChanged(false);
  }
  return true;
}

bool CAcquisitionSession::startGps() {
  if (!openGpsPort()) return false;
  noteBlockingWait();
  screen_.setTimer(GpsTimer, GpsTimerMs);
  return true;
}

bool CAcquisitionSession::reopenGpsPort() {
  closeGpsPort();
  return openGpsPort();
}

void CAcquisitionSession::closeGpsPort() {
  screen_.unwatchReadable(GpsTimer);
  gpsPort.close();
}

bool CAcquisitionSession::sleepDetected() {
  const std::uint32_t now = deviceClock().deviceSeconds();
  const bool slept = now - lastTickClock > sleepGapSeconds_;
  lastTickClock = now;
  return slept;
}

void CAcquisitionSession::readGps() {
  if (gpsLost_) {
    const std::uint32_t now = deviceClock().deviceSeconds();
    if (now == lastReopenTry_) return;
    lastReopenTry_ = now;
    closeGpsPort();
    if (!openGpsPort(true)) return;
  }
  // Everything that is waiting, so a fast receiver never falls behind the timer; bounded,
  // so a stream that never pauses cannot hold the screen.
  constexpr int MaxReadsPerTick = 64;
  std::uint8_t buffer[GpsReadBytes];
  for (int i = 0; i < MaxReadsPerTick; ++i) {
    const int n = gpsPort.read(buffer, GpsReadBytes);
    if (n <= 0) break;
    gpsFixes.feed(buffer, static_cast<std::size_t>(n));
    if (n < GpsReadBytes) break;
  }
  if (gpsPort.device.lost()) {
    screen_.unwatchReadable(GpsTimer);  // a vanished device reads as ready for ever
    gpsLost_ = true;
    lastReopenTry_ = deviceClock().deviceSeconds();
    owner_.gpsLostChanged(true);
  }
}

// --- OBD

bool CAcquisitionSession::obdPolling() const { return obdEnabled() && obdLink.isOpen() && obdLink.selectedCount > 0; }

void CAcquisitionSession::startObd(bool reportFailure) {
  if (!obdEnabled()) return;
  const CObdSettingsDialog& obd = settingsDialog.obdSettings;
  owner_.showSessionStatus(ObdInitializing.in(frenchUi));
  if (obdLink.open(obd.obdPortText, decimal(obd.obdBaudText), NoParity, DataBits, OneStopBit, false)) {
    initialiseObd();
  } else if (reportFailure) {
    owner_.showSessionStatus(ObdPortError.in(frenchUi));
  }
}

// The link is open: its delay, the adapter's initialisation (blocking), then polling.
void CAcquisitionSession::initialiseObd() {
  obdLink.responseDelayMs = settingsDialog.obdSettings.responseDelayMs();
  std::string transcript;
  obdLink.initialise(transcript);
  noteBlockingWait();
  screen_.setTimer(ObdTimer, obdLink.responseDelayMs);
}

void CAcquisitionSession::obdTick() {
  if (obdPolling()) obdLink.pollTick();
}

void CAcquisitionSession::obdNewValue(int /*index*/) { owner_.obdValueArrived(); }

void CAcquisitionSession::obdStopPolling() { screen_.killTimer(ObdTimer); }

void CAcquisitionSession::obdStartPolling(int periodMs) {
  noteBlockingWait();  // the warm restart before it blocked the screen
  screen_.setTimer(ObdTimer, periodMs);
}

// --- Settings

bool CAcquisitionSession::runSettings() {
  settingsDialog.baudText = std::to_string(static_cast<long>(gpsPort.baudRate));
  settingsDialog.portText =
      gpsPort.portText.empty() ? std::to_string(static_cast<long>(gpsPort.portNumber)) : gpsPort.portText;
  screen_.killTimer(ObdTimer);
  if (obdEnabled() && obdLink.isOpen()) obdLink.close();

  settingsDialog.gpsParser = &gpsParser;
  if (settingsDialog.doModal() != platform::IdOk) return false;
  screen_.killTimer(GpsTimer);
  closeGpsPort();
  startGps();
  return true;
}

void CAcquisitionSession::restartObd() {
  settingsDialog.obdSettings.loadObdSettings(&obdLink);
  startObd(false);
}

// --- Display

std::string CAcquisitionSession::speedText() const {
  const double gpsSpeed = speedKmh(gpsParser.fix);
  std::string speed = kartivo::formatFixed(gpsSpeed, 0);
  if (!obdPolling()) return speed;
  std::string engine;
  const int count = obdLink.selectedCount < CObdLink::MaxSelected ? obdLink.selectedCount : CObdLink::MaxSelected;
  for (int i = 0; i < count; ++i) {
    if (obdLink.selectedCodes[i] == ObdVehicleSpeed) speed = kartivo::formatFixed(obdLink.values[i], 0);
    if (obdLink.selectedCodes[i] == ObdEngineSpeed) engine = "," + kartivo::formatFixed(obdLink.values[i], 0);
  }
  return speed + engine;
}
