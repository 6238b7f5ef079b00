/*
 * Drives the OBD adapter over a serial device: opens the port and an optional trace, sets the
 * adapter up with AT commands, and polls the selected codes one request at a time. Traffic goes
 * through readRaw and writeRaw, which also copy it to the trace. pollTick alternates between
 * waiting for an answer and sending the next request, gathering the pieces in the program-wide
 * ObdReceiveState. Values, request times and rate counters share the index of selectedCodes, so a
 * changed selection clears them together.
 */
#include "obd/obd_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/numtext.h"
#include "common/write_all.h"
#include "platform/program_folder.h"

namespace {

constexpr char CR = 13;

}  // namespace

CObdLink::CObdLink() = default;

// Closes the trace without asking traceEnabled, so a file opened while the flag was set is not
// leaked.
CObdLink::~CObdLink() {
  device.close();
  closeTrace();
}

// --- Port and trace

bool CObdLink::open(int port, int baud, int parity, int byteSize, int stopBits, bool silent) {
  portNumber = port;
  baudRate = baud;
  // Handed over before the open, so that a failure there is shown through this link's own service.
  if (messageBoxes) device.setMessageBoxService(messageBoxes);
  if (!device.open(port, platform::SerialLineSettings{baud, parity, byteSize, stopBits}, silent)) return false;
  if (traceEnabled) openTrace();
  return true;
}

bool CObdLink::open(const std::string& portText, int baud, int parity, int byteSize, int stopBits, bool silent) {
  // Kept as a number for information; the device is opened by the text itself, which may be a
  // path.
  portNumber = static_cast<std::int32_t>(kartivo::textToLong(portText.c_str()));
  baudRate = baud;
  if (messageBoxes) device.setMessageBoxService(messageBoxes);
  if (!device.open(portText, platform::SerialLineSettings{baud, parity, byteSize, stopBits}, silent)) return false;
  if (traceEnabled) openTrace();
  return true;
}

void CObdLink::close() {
  device.close();
  if (traceEnabled) closeTrace();
}

std::string CObdLink::tracePath() const {
  std::string folder = traceFolder.empty() ? platform::programFolder() : traceFolder;
  // "/data" and "/data/" lead to the same file. An empty folder leaves the bare file name,
  // relative to the working directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + TraceFileName;
}

void CObdLink::openTrace() {
  // An earlier trace is closed first, or its descriptor would be lost when traceFile is
  // overwritten.
  closeTrace();
  // Kept across sessions: opened without truncation, written at its end, created when absent.
  // Never through a symbolic link planted in the data folder.
  traceFile = ::open(tracePath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (traceFile >= 0) return;
  // The link's own service comes first, then the program's; with neither, the failure passes
  // silently. The port stays open either way.
  platform::MessageBoxService* boxes = messageBoxes ? messageBoxes : platform::messageBoxService();
  if (boxes)
    boxes->show("Information", "OBD Trace impossible", platform::MessageButtons::Ok,
                platform::MessageIcon::Information);
}

void CObdLink::closeTrace() {
  if (traceFile >= 0) ::close(traceFile);
  // -1 marks no trace, so a second call does nothing and trace() becomes a no-op.
  traceFile = -1;
}

void CObdLink::trace(const char* bytes, std::size_t length) {
  if (traceFile >= 0) kartivo::writeAll(traceFile, std::string_view(bytes, length));
}

int CObdLink::readRaw(char* buffer, int maxBytes) {
  int n = maxBytes > 0 ? device.read(reinterpret_cast<std::uint8_t*>(buffer), maxBytes) : 0;
  // Errors count as nothing read, so callers need only tell zero from more.
  if (n < 0) n = 0;
  // Empty reads are traced too, with "(0)", so the file also shows the polls that found nothing.
  if (traceFile >= 0) {
    static const char Header[] = "---Lecture---\r\n";
    trace(Header, sizeof Header - 1);
    // The text shown stops at a zero byte, while the count after it gives all the bytes read.
    std::size_t shown = 0;
    while (shown < static_cast<std::size_t>(n) && buffer[shown] != '\0') ++shown;
    trace(buffer, shown);
    char count[32];
    int length = std::snprintf(count, sizeof count, "(%ld)\r\n", static_cast<long>(n));
    trace(count, static_cast<std::size_t>(length));
  }
  return n;
}

int CObdLink::writeRaw(const char* bytes, int length) {
  int n = length > 0 ? device.write(reinterpret_cast<const std::uint8_t*>(bytes), length) : 0;
  if (n < 0) n = 0;
  if (traceFile >= 0) {
    static const char Header[] = "---Ecriture---\r\n";
    trace(Header, sizeof Header - 1);
    // Only the bytes the device took are traced, which makes a short write visible.
    trace(bytes, static_cast<std::size_t>(n));
  }
  return n;
}

// --- Adapter

void CObdLink::sleep(int ms) {
  if (ms <= 0) return;
  platform::Clock& c = clock ? *clock : platform::clock();
  c.sleep(static_cast<std::uint32_t>(ms));
}

bool CObdLink::sendCommand(const std::string& text) {
  return writeRaw(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

// Runs the steps in order and stops at the first one that brings no bytes, adding its failure text
// to the transcript. The content is not judged: an error message from the adapter counts as an
// answer. The call blocks for the sum of the waits.
bool CObdLink::runSteps(const Step* steps, int count, std::string& transcript) {
  transcript.clear();
  char buffer[ObdReceiveState::Capacity + 1];
  for (int i = 0; i < count; ++i) {
    sendCommand(std::string(steps[i].command) + CR);
    sleep(steps[i].waitMs);
    int n = readRaw(buffer, ObdReceiveState::Capacity);
    if (n <= 0) {
      transcript += steps[i].failure;
      return false;
    }
    // As text: the answer ends at a zero byte.
    transcript.append(buffer, strnlen(buffer, static_cast<std::size_t>(n)));
  }
  return true;
}

bool CObdLink::initialise(std::string& transcript) {
  // A new session with the adapter: nothing half-received from before counts.
  obdReceiveState().reset();
  // The set-up waits scale with this delay, except for the fixed five seconds after "01 00".
  const int d = responseDelayMs;
  // The adapter's time-out in units of 4 ms, two hexadecimal digits: delays above
  // 1023 ms ask for the longest one it takes rather than a value it would refuse.
  int units = d / 4 < 0 ? 0 : d / 4 > 0xFF ? 0xFF : d / 4;
  // A delay of 200 ms gives 50 units and "AT ST 32". The steps point into this array, so it has to
  // live until runSteps returns.
  char timeout[16];
  std::snprintf(timeout, sizeof timeout, "AT ST %02X", static_cast<unsigned>(units));
  const Step steps[] = {
      {"ATZ", 4 * d, "?(ATZ)"},    {"AT E0", 2 * d, "?(ATE0)"}, {"AT L0", 2 * d, "?(ATL0)"},
      {timeout, 2 * d, "?(ATST)"}, {"01 00", 5000, "?(01 00)"},
  };
  return runSteps(steps, 5, transcript);
}

// A shorter set-up for use between polls: one delay per step, and neither the time-out nor "01 00"
// is sent.
bool CObdLink::warmRestart(std::string& transcript) {
  const int d = responseDelayMs;
  const Step steps[] = {
      {"AT WS", d, "?(ATWS)"},
      {"AT E0", d, "?(ATE0)"},
      {"AT L0", d, "?(ATL0)"},
  };
  return runSteps(steps, 3, transcript);
}

// For code 0x0C this sends "01 0C" and a carriage return, or "01 0C 1" when responseCount is set;
// the extra digit asks the adapter to stop after one response.
bool CObdLink::sendRequest(std::uint8_t code) {
  char request[16];
  int length = responseCount
                   ? std::snprintf(request, sizeof request, "%02X %02X 1%c", 1u, static_cast<unsigned>(code), CR)
                   : std::snprintf(request, sizeof request, "%02X %02X%c", 1u, static_cast<unsigned>(code), CR);
  return writeRaw(request, length) == length;
}

// Finds out whether the adapter accepts the response count by sending "01 00 1" once. Until a
// proper answer proves it, responseCount stays false and requests go out in the plain form.
bool CObdLink::probeResponseCount() {
  responseCount = false;
  if (!sendCommand(std::string("01 00 1") + CR)) return false;
  // An answer to the first ECU comes at once; the adapter's time-out bounds the wait.
  char buffer[ObdReceiveState::Capacity + 1];
  int length = 0;
  // With a delay of 200 ms this polls every 10 ms for up to 500 ms, leaving early at the prompt or
  // when the buffer is full.
  for (int waited = 0; waited < 2 * responseDelayMs + 100 && length < ObdReceiveState::Capacity; waited += 10) {
    sleep(10);
    const int n = readRaw(buffer + length, ObdReceiveState::Capacity - length);
    if (n > 0) length += n;
    if (length > 0 && buffer[length - 1] == '>') break;
  }
  buffer[length] = '\0';
  const char* text = buffer;
  while (*text == '\r' || *text == '\n') ++text;
  std::uint8_t bytes[4];
  const int count = ::parseHexBytes(text, std::strlen(text), bytes, 4);
  // Only 41 00 at the start counts. A reply such as "?" yields no bytes and leaves the plain form
  // in use.
  responseCount = count >= 2 && bytes[0] == 0x41 && bytes[1] == 0x00;
  obdReceiveState().reset();
  return responseCount;
}

// The shortest time between two requests for a code. Zero means as often as the line allows;
// slowly changing temperatures are asked once a second, so they take few turns from the fast
// codes.
int CObdLink::channelPeriodMs(std::uint8_t code) {
  switch (code) {
    case 0x04:  // load
    case 0x0C:  // engine speed
    case 0x0D:  // vehicle speed
    case 0x11:  // throttle
      return 0;
    case 0x05:  // coolant temperature
    case 0x0F:  // intake air temperature
      return 1000;
    default: return 250;
  }
}

std::int64_t CObdLink::nowMs() {
  platform::Clock& c = clock ? *clock : platform::clock();
  return c.milliseconds();
}

void CObdLink::resetRates() {
  for (int i = 0; i < MaxSelected; ++i) {
    // With this cleared, pollTick treats each code as never asked and due at once.
    requested_[i] = false;
    valueCount_[i] = 0;
    lastRequestMs_[i] = firstValueMs_[i] = lastValueMs_[i] = 0;
  }
}

// The average rate since the last reset: 11 values with 2000 ms between first and last make 10 *
// 1000 / 2000 = 5 Hz. Fewer than two values, or no time between them, give 0.
double CObdLink::achievedHz(int index) const {
  if (index < 0 || index >= MaxSelected || valueCount_[index] < 2) return 0;
  const std::int64_t span = lastValueMs_[index] - firstValueMs_[index];
  return span > 0 ? (valueCount_[index] - 1) * 1000.0 / static_cast<double>(span) : 0;
}

int CObdLink::parseHexBytes(const char* text, std::uint8_t* bytes, int capacity) {
  return ::parseHexBytes(text, std::strlen(text), bytes, capacity);
}

CObdLink::Response CObdLink::pollResponse(std::uint8_t code, double& value) {
  ObdReceiveState& rx = obdReceiveState();
  // Reads straight into the shared buffer behind the bytes already held, so received() must follow
  // before anything else reads or resets that state.
  int n = readRaw(rx.freeSpace(), rx.freeCount());
  switch (rx.received(n, code, value)) {
    case ObdReceiveState::Valid: return AnswerValid;
    case ObdReceiveState::Failed: return AnswerFailed;
    case ObdReceiveState::Waiting: break;
  }
  return NoAnswerYet;
}

bool CObdLink::pollable(int index) const {
  // The bounds are tested before the code is looked up, so any index may be passed.
  return index >= 0 && index < selectedCount && obdCodeDecodable(selectedCodes[index]);
}

// One step of the polling cycle. A single call can both take an answer and send the next request;
// the result then reports the answer or restart, and Sent is returned only when nothing else
// happened.
CObdLink::TickResult CObdLink::pollTick() {
  TickResult result = TickResult::Nothing;
  if (pollState == WaitingForAnswer) {
    if (!pollable(currentIndex)) {
      pollState = ReadyToSend;  // the selection changed under the request
    } else {
      double value = 0;
      switch (pollResponse(selectedCodes[currentIndex], value)) {
        case AnswerValid: {
          values[currentIndex] = value;
          const std::int64_t now = nowMs();
          // The first time is stamped once and the last time at each value; achievedHz divides by
          // the span between them.
          if (valueCount_[currentIndex]++ == 0) firstValueMs_[currentIndex] = now;
          lastValueMs_[currentIndex] = now;
          // Set before the owner is told, so obdNewValue runs with the link no longer waiting.
          pollState = ReadyToSend;
          if (owner) owner->obdNewValue(currentIndex);
          result = TickResult::NewValue;
          break;
        }
        case AnswerFailed: {
          // The restart sends commands and reads replies on the same port, blocking for up to
          // three delays, so the owner is told to stop before it and to start again after it.
          if (owner) owner->obdStopPolling();
          std::string discarded;
          warmRestart(discarded);
          if (owner) owner->obdStartPolling(responseDelayMs);
          pollState = ReadyToSend;
          result = TickResult::Restarted;
          break;
        }
        case NoAnswerYet: break;
      }
    }
  }
  if (pollState == ReadyToSend) {
    // A code with a period that is due goes first (the most overdue); otherwise the fast
    // codes in turn. None when no selected code has a decoder or none is due yet.
    int count = selectedCount < 0 ? 0 : selectedCount > MaxSelected ? MaxSelected : selectedCount;
    const std::int64_t now = nowMs();
    int chosen = -1;
    std::int64_t chosenDue = 0;
    bool chosenFast = true;
    for (int tries = 0; tries < count; ++tries) {
      // The search begins after the code asked last: with index 1 of 3 it tries 2, 0, 1. An index
      // outside the list starts it at 0.
      const int start = currentIndex < 0 || currentIndex >= count ? count - 1 : currentIndex;
      const int index = (start + 1 + tries) % count;
      if (!pollable(index)) continue;
      // Never asked yet: due at once, in list order.
      const std::int64_t due =
          requested_[index] ? lastRequestMs_[index] + channelPeriodMs(selectedCodes[index]) : now - 1000000 + tries;
      if (due > now) continue;
      // A fast code that was never asked does not count as fast yet, so its first request is not
      // held back by the others.
      const bool fast = requested_[index] && channelPeriodMs(selectedCodes[index]) == 0;
      // At 5000 ms, engine speed last asked at 4900 and coolant last asked at 3900 are both due
      // since 4900; coolant wins because it has a period. Within one group the earliest due time
      // wins, and a tie keeps the one found first.
      if (chosen < 0 || (chosenFast && !fast) || (fast == chosenFast && due < chosenDue)) {
        chosen = index;
        chosenDue = due;
        chosenFast = fast;
      }
    }
    if (chosen >= 0) {
      currentIndex = chosen;
      requested_[chosen] = true;
      // Periods run from request to request, so a slow answer does not stretch them.
      lastRequestMs_[chosen] = now;
      pollState = WaitingForAnswer;
      // The result is not checked: if the request never left and nothing arrives, three empty
      // reads lead to the warm restart.
      sendRequest(selectedCodes[currentIndex]);
      if (result == TickResult::Nothing) result = TickResult::Sent;
    }
  }
  return result;
}

// One blocking request outside the polling cycle. It uses its own buffer and a single read after
// the delay, so an answer arriving later is not picked up here.
bool CObdLink::exchange(std::uint8_t code, double& value) {
  if (!sendRequest(code)) return false;
  sleep(responseDelayMs);
  char buffer[ObdReceiveState::Capacity + 1];
  int n = readRaw(buffer, ObdReceiveState::Capacity);
  if (n <= 0) return false;
  buffer[n] = '\0';
  return checkObdAnswer(buffer, static_cast<std::size_t>(n), code, value);
}

// --- Parameter table and selection

bool CObdLink::firstParam(std::string& label, std::uint8_t& code, bool french) {
  // firstParam and nextParam share tableCursor, so a walk starts here and two walks on one link
  // cannot be interleaved.
  return obdFirstParam(tableCursor, label, code, french);
}

bool CObdLink::nextParam(std::string& label, std::uint8_t& code, bool french, bool includeExtra) {
  return obdNextParam(tableCursor, label, code, french, includeExtra);
}

void CObdLink::setSelection(const std::uint8_t* codes, int count) {
  if (count < 0) count = 0;
  if (count > MaxSelected) count = MaxSelected;
  // Setting the same codes in the same order again keeps the values and rates; a different order
  // counts as a new selection. With a count of zero, codes is not read and may be null.
  if (count == selectedCount && (count == 0 || std::memcmp(codes, selectedCodes, static_cast<std::size_t>(count)) == 0))
    return;
  for (int i = 0; i < count; ++i) selectedCodes[i] = codes[i];
  // Unused slots are zeroed, so no code from an earlier, longer selection remains.
  for (int i = count; i < MaxSelected; ++i) selectedCodes[i] = 0;
  selectedCount = count;
  for (double& v : values) v = 0;
  resetRates();
}

std::uint8_t CObdLink::pairCode(int index) const {
  // 0 stands for an index outside the selection, but it is also a possible code, so callers should
  // check the index where the difference matters.
  return index >= 0 && index < selectedCount && index < MaxSelected ? selectedCodes[index] : 0;
}

double CObdLink::pairValue(int index) const {
  return index >= 0 && index < selectedCount && index < MaxSelected ? values[index] : 0;
}
