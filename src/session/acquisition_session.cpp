#include "session/acquisition_session.h"

#include <cmath>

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

// A rate beyond int saturates, so the port refuses it rather than opening at a wrapped one.
int decimal(const std::string& text) { return kartivo::textToInt(text.c_str()); }

}  // namespace

CAcquisitionSession::CAcquisitionSession(platform::Dialog& screen, SessionScreen& owner, const ScreenServices& services,
                                         platform::MessageBoxService& messages, std::uint32_t sleepGapSeconds)
    : gpsPort(&messages),
      gpsdSource(&messages),
      settingsDialog(&screen),
      screen_(screen),
      owner_(owner),
      services_(services),
      sleepGapSeconds_(sleepGapSeconds) {
  if (services_.programFolder.empty()) services_.programFolder = services_.folder();
  settingsDialog.services = services_;
  settingsDialog.obdSettings.services = services_;
  settingsDialog.obdSettings.obdLink = &obdLink;
  // The u-blox set-up of the settings runs on the receiver this session holds open, when
  // that is the port asked for: the port is locked, a second opening would be refused.
  settingsDialog.receiverSource = [this](const std::string& port) -> GpsByteSource* {
    const std::string open =
        gpsPort.portText.empty() ? std::to_string(static_cast<long>(gpsPort.portNumber)) : gpsPort.portText;
    return !usesGpsd_ && gpsPort.isOpen() && port == open ? &gpsPort : nullptr;
  };
  gpsPort.device.setSettingsStore(&services_.store());
  obdLink.device.setSettingsStore(&services_.store());
  obdLink.setClock(&services_.deviceClock());
  obdLink.setMessageBoxes(&messages);
  obdLink.setTraceFolder(services_.programFolder);
  obdLink.setOwner(this);
}

CAcquisitionSession::~CAcquisitionSession() {
  obdLink.setOwner(nullptr);
  closeObd();
  closeGpsPort();
}

// --- GPS

bool CAcquisitionSession::openGpsPort(bool silent) {
  screen_.unwatchReadable(GpsTimer);
  gpsdSource.close();
  gpsPort.close();
  usesGpsd_ = isGpsdPortText(settingsDialog.portText);
  const bool opened =
      usesGpsd_ ? gpsdSource.open(settingsDialog.portText, decimal(settingsDialog.baudText), silent)
                : gpsPort.open(settingsDialog.portText, decimal(settingsDialog.baudText), NoParity, DataBits,
                               OneStopBit, silent);
  if (usesGpsd_) {
    // What Settings shows next time: the port text as given.
    gpsPort.portText = settingsDialog.portText;
    gpsPort.baudRate = decimal(settingsDialog.baudText);
  }
  gpsPortFailed_ = !opened;
  gpsLost_ = false;
  if (!opened) {
    lastReopenTry_ = deviceClock().deviceSeconds();
    return false;
  }
  watchGps();
  return true;
}

void CAcquisitionSession::watchGps() { screen_.watchReadable(GpsTimer, gpsSource().fileDescriptor()); }

bool CAcquisitionSession::startGps() {
  const bool opened = openGpsPort();
  noteBlockingWait();
  screen_.setTimer(GpsTimer, GpsTimerMs);
  return opened;
}

bool CAcquisitionSession::reopenGpsPort() {
  closeGpsPort();
  return openGpsPort();
}

void CAcquisitionSession::closeGpsPort() {
  screen_.unwatchReadable(GpsTimer);
  gpsSource().close();
}

bool CAcquisitionSession::sleepDetected() {
  const std::uint32_t now = deviceClock().deviceSeconds();
  const bool slept = now - lastTickClock > sleepGapSeconds_;
  lastTickClock = now;
  return slept;
}

// Once a second while the receiver is away or the port never opened: only the receiver
// that went away is taken back (GpsByteSource::reopen).
bool CAcquisitionSession::retryGps() {
  const std::uint32_t now = deviceClock().deviceSeconds();
  if (now == lastReopenTry_) return false;
  lastReopenTry_ = now;
  if (!gpsSource().reopen()) return false;
  watchGps();
  if (gpsPortFailed_) {
    gpsPortFailed_ = false;
    owner_.gpsPortOpened();
  }
  if (gpsLost_) {
    gpsLost_ = false;
    checkFirstFixBack_ = true;
    owner_.gpsLostChanged(false);
  }
  return true;
}

namespace {

// Whole days since 2000 and hundredths of the day, for "earlier" across dates.
std::int64_t fixInstant(const GpsFix& f) {
  const std::int64_t days = (static_cast<std::int64_t>(f.year) * 12 + f.month) * 31 + f.day;
  const std::int64_t hundredths =
      ((static_cast<std::int64_t>(f.ggaHour) * 60 + f.ggaMinute) * 60 + f.ggaSecond) * 100 + f.ggaHundredths;
  return days * 8640000 + hundredths;
}

double groundDistanceMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double EarthRadius = 6371000.0, Radians = 3.14159265358979323846 / 180.0;
  const double dLat = (lat2 - lat1) * Radians, dLon = (lon2 - lon1) * Radians;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * Radians) * std::cos(lat2 * Radians) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * EarthRadius * std::asin(std::sqrt(a < 1 ? a : 1));
}

}  // namespace

// The first fix read after the receiver came back, before the screen steps it.
void CAcquisitionSession::checkRunBreak() {
  if (!checkFirstFixBack_ || gpsFixes.empty()) return;
  checkFirstFixBack_ = false;
  const GpsFix& first = gpsFixes.front();
  const GpsFix& last = lastFixBeforeLoss_;
  if (last.rmcCount == 0 && last.ggaCount == 0) return;  // nothing before the loss
  const bool far = groundDistanceMetres(last.latitude, last.longitude, first.latitude, first.longitude) > RunBreakMetres;
  const bool earlier = fixInstant(first) < fixInstant(last);
  if (far || earlier) owner_.gpsRunBroken();
}

void CAcquisitionSession::readGps() {
  if (gpsLost_ || gpsPortFailed_) {
    if (!retryGps()) return;
  }
  // Everything that is waiting, so a fast receiver never falls behind the timer; bounded,
  // so a stream that never pauses cannot hold the screen.
  constexpr int MaxReadsPerTick = 64;
  std::uint8_t buffer[GpsReadBytes];
  GpsByteSource& source = gpsSource();
  for (int i = 0; i < MaxReadsPerTick; ++i) {
    const int n = source.read(buffer, GpsReadBytes);
    if (n <= 0) break;
    gpsFixes.feed(buffer, static_cast<std::size_t>(n));
    if (n < GpsReadBytes) break;
  }
  checkRunBreak();
  if (source.lost()) {
    screen_.unwatchReadable(GpsTimer);  // a vanished device reads as ready for ever
    gpsLost_ = true;
    lastFixBeforeLoss_ = gpsParser.epochFix();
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
  obdLink.probeResponseCount();
  noteBlockingWait();
  screen_.setTimer(ObdTimer, obdLink.responseDelayMs);
  if (pollObdOnAnswer) screen_.watchReadable(ObdTimer, obdLink.device.fileDescriptor());
}

void CAcquisitionSession::closeObd() {
  screen_.unwatchReadable(ObdTimer);
  obdLink.close();
}

void CAcquisitionSession::obdTick() {
  if (obdPolling()) obdLink.pollTick();
  if (!obdLink.isOpen()) screen_.unwatchReadable(ObdTimer);  // an adapter that went away
}

void CAcquisitionSession::obdReadable() {
  if (!obdLink.isOpen()) {
    screen_.unwatchReadable(ObdTimer);
    return;
  }
  if (obdPolling() && obdLink.pollState == CObdLink::WaitingForAnswer) obdLink.pollTick();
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
  if (obdEnabled() && obdLink.isOpen()) closeObd();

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
