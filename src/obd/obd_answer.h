#pragma once
// Reading an ELM327 answer: hexadecimal byte pairs separated by single spaces, as the
// adapter prints them by default ("41 0C 1A F8 \r\r>").

#include <cstddef>
#include <cstdint>

// Most bytes a 255-character answer can hold (one every three characters).
constexpr int ObdMaxAnswerBytes = 86;

// Reads byte i as a hexadecimal number starting at character 3 * i of `text` (leading
// white space skipped, an optional sign and "0x" accepted, the value taken modulo 256),
// until a position holds no number, the text ends (at `length` or a zero byte) or
// `capacity` bytes are stored. Returns the number of bytes stored.
int parseHexBytes(const char* text, std::size_t length, std::uint8_t* bytes, int capacity);

// The answer check: carriage returns and line feeds at the start are skipped, the rest
// is parsed; the answer is valid when it has at least three bytes, the first 0x41 (mode
// 01 answer) and the second `code`, and `code` has a decoder. Then `value` is the
// decoded value; otherwise it is left alone.
bool checkObdAnswer(const char* text, std::size_t length, std::uint8_t code, double& value);

// The receive state of the polling cycle: one for the whole program (only one link polls
// at a time, every screen being modal), reached through obdReceiveState().
//
// Rule for answers that arrive in pieces: every read is appended after the bytes already
// held; the answer ends with the first '>' (the adapter's prompt) received, and bytes
// after it are dropped. A read without the prompt waits for more. The answer fails when
// three reads in a row bring nothing, or when the buffer fills up without a prompt.
// Either way, after an answer or a failure the next one starts from an empty buffer.
struct ObdReceiveState {
  enum Result { Valid = 1, Failed = 2, Waiting = 3 };
  static constexpr int Capacity = 255;
  static constexpr int EmptyReadsLimit = 3;

  char rxBuffer[Capacity + 1] = {};
  int rxLength = 0;
  int emptyReads = 0;

  // Where the next read goes, and how many bytes it may bring.
  char* freeSpace() { return rxBuffer + rxLength; }
  int freeCount() const { return Capacity - rxLength; }

  // Takes the `count` bytes just read into freeSpace() for a request of `code`; on
  // Valid, `value` is the decoded value.
  Result received(int count, std::uint8_t code, double& value);

  void reset() { *this = ObdReceiveState{}; }
};

ObdReceiveState& obdReceiveState();
