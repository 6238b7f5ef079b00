#pragma once
// The link to an ELM327 OBD-II adapter on a serial port.
//
// It opens the port as the GPS port is opened, brings the adapter into a known state
// with a fixed sequence of AT commands (blocking sleeps through the platform clock), and
// then polls the selected engine parameters one mode 01 request per timer tick, keeping
// the latest decoded value of each. Optionally every byte written and read is traced to
// "obd.log.txt" in the program folder.
//
// The parameter table's enumeration and look-ups are reached through the link as well
// (firstParam, nextParam, paramLabel, paramColour, decode).
//
// A selected code outside the table or without a decoder (only possible in a hand-edited
// settings key) is skipped by the polling: it is never requested and keeps the value 0.
//
// Each selected code has a period (channelPeriodMs): engine and vehicle speed, load and
// throttle as often as the adapter answers, temperatures once a second, the rest four
// times a second. A tick that may send requests the code most overdue, so fast codes share
// what the slow ones leave. An adapter that takes the response-count digit ("01 0C 1":
// answer after the first ECU reply instead of waiting for its time-out) is asked that way;
// probeResponseCount tries it once after the initialisation. achievedHz says what each
// code got.

#include <cstdint>
#include <string>

#include "obd/obd_answer.h"
#include "obd/obd_param.h"
#include "obd/obd_value_source.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/serial_device.h"

// What the owner of a polling link is told by pollTick.
class ObdPollOwner {
 public:
  virtual ~ObdPollOwner() = default;
  // Entry `index` of the values holds a new value.
  virtual void obdNewValue(int /*index*/) {}
  // Around the warm restart after a failed exchange: the owner stops its polling timer,
  // then starts it again with `periodMs`.
  virtual void obdStopPolling() {}
  virtual void obdStartPolling(int /*periodMs*/) {}
};

class CObdLink : public ObdValueSource {
 public:
  static constexpr int MaxSelected = 50;
  static constexpr const char* TraceFileName = "obd.log.txt";

  enum PollState { ReadyToSend = 1, WaitingForAnswer = 2 };
  // pollResponse results.
  enum Response { AnswerValid = 1, AnswerFailed = 2, NoAnswerYet = 3 };
  // What one pollTick did.
  enum class TickResult { Nothing, Sent, NewValue, Restarted };

  CObdLink();
  ~CObdLink() override;
  CObdLink(const CObdLink&) = delete;
  CObdLink& operator=(const CObdLink&) = delete;

  // --- Port and trace
  // As the GPS port opens (device name, messages, line settings); then, when
  // traceEnabled, the trace file is opened.
  bool open(int portNumber, int baudRate, int parity, int byteSize, int stopBits, bool silent);
  // The port as the settings hold it: a number as decimal text, or a device path
  // starting with '/'.
  bool open(const std::string& portText, int baudRate, int parity, int byteSize, int stopBits, bool silent);
  void close();
  bool isOpen() const { return device.isOpen(); }

  int readRaw(char* buffer, int maxBytes);
  int writeRaw(const char* bytes, int length);

  // --- Adapter
  bool initialise(std::string& transcript);
  bool warmRestart(std::string& transcript);
  bool sendRequest(std::uint8_t code);
  // Sends "01 00 1" once: responseCount becomes true when the adapter answers it as a
  // request ("41 00 ..."), false when it refuses it (many clones answer "?").
  bool probeResponseCount();
  // The period of a code: 0 as often as possible, 1000 for temperatures, 250 otherwise.
  static int channelPeriodMs(std::uint8_t code);
  // Values per second that entry `index` received since the selection was made (0 before
  // two values).
  double achievedHz(int index) const;
  Response pollResponse(std::uint8_t code, double& value);
  TickResult pollTick();
  bool exchange(std::uint8_t code, double& value);
  static int parseHexBytes(const char* text, std::uint8_t* bytes, int capacity);

  // --- Parameter table
  bool firstParam(std::string& label, std::uint8_t& code, bool french);
  bool nextParam(std::string& label, std::uint8_t& code, bool french, bool includeExtra);
  static bool paramLabel(std::uint8_t code, std::string& label, bool french) {
    return obdParamLabel(code, label, french);
  }
  static ObdColour paramColour(std::uint8_t code) { return obdParamColour(code); }
  static double decode(std::uint8_t code, const std::uint8_t* answer, int count) {
    return obdDecode(code, answer, count);
  }

  // --- Selection
  // Replaces the selection (at most MaxSelected codes). The values go back to 0 unless
  // the selection is the same as before.
  void setSelection(const std::uint8_t* codes, int count);

  // --- ObdValueSource
  bool pairsAvailable() const override { return isOpen() && selectedCount > 0; }
  int pairCount() const override { return selectedCount; }
  std::uint8_t pairCode(int index) const override;
  double pairValue(int index) const override;

  // --- Services (the program's own when not set)
  void setClock(platform::Clock* c) { clock = c; }
  void setMessageBoxes(platform::MessageBoxService* m) { messageBoxes = m; }
  // Folder of the trace file, ending with '/'; the program folder when empty.
  void setTraceFolder(std::string folder) { traceFolder = std::move(folder); }
  std::string tracePath() const;
  void setOwner(ObdPollOwner* o) { owner = o; }

  int tableCursor = 0;
  bool traceEnabled = false;
  int traceFile = -1;  // file descriptor, -1 when closed
  platform::SerialDevice device;
  std::int32_t baudRate = 0;
  std::int32_t portNumber = 0;
  std::int32_t responseDelayMs = 100;
  std::uint8_t selectedCodes[MaxSelected] = {};
  std::int32_t selectedCount = 0;
  double values[MaxSelected] = {};
  std::int32_t currentIndex = -1;
  std::int32_t pollState = ReadyToSend;
  bool responseCount = false;  // requests carry the response-count digit

 private:
  struct Step {
    const char* command;
    int waitMs;
    const char* failure;
  };
  bool runSteps(const Step* steps, int count, std::string& transcript);
  bool sendCommand(const std::string& text);
  void sleep(int ms);
  void openTrace();
  void closeTrace();
  void trace(const char* bytes, std::size_t length);
  bool pollable(int index) const;
  std::int64_t nowMs();
  void resetRates();

  platform::Clock* clock = nullptr;
  platform::MessageBoxService* messageBoxes = nullptr;
  ObdPollOwner* owner = nullptr;
  std::string traceFolder;
  std::int64_t lastRequestMs_[MaxSelected] = {};
  bool requested_[MaxSelected] = {};
  int valueCount_[MaxSelected] = {};
  std::int64_t firstValueMs_[MaxSelected] = {};
  std::int64_t lastValueMs_[MaxSelected] = {};
};
