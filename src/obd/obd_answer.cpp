/*
 * Turns the adapter's text into bytes, checks them against the requested code and decodes the
 * value. ObdReceiveState gathers the pieces of an answer until the prompt, then passes the whole
 * text to checkObdAnswer, which relies on parseHexBytes and the decoder table.
 */
#include "obd/obd_answer.h"

#include "obd/obd_param.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%X" conversion at text[pos, end): true with the low byte of the number read.
bool readHex(const char* text, std::size_t pos, std::size_t end, std::uint8_t& out) {
  while (pos < end && isSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // "0x" is skipped only when a hexadecimal digit follows; otherwise its zero is read as the
  // number.
  if (pos + 2 < end && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      hexDigit(text[pos + 2]) >= 0)
    pos += 2;
  if (pos >= end || hexDigit(text[pos]) < 0) return false;
  unsigned value = 0;
  // Masking at each digit keeps the low byte without overflow: "1F8" gives F8.
  for (; pos < end && hexDigit(text[pos]) >= 0; ++pos)
    value = (value * 16 + static_cast<unsigned>(hexDigit(text[pos]))) & 0xFFu;
  // A negative number wraps modulo 256, so "-1" gives FF.
  out = static_cast<std::uint8_t>(negative ? (0x100u - value) & 0xFFu : value);
  return true;
}

}  // namespace

int parseHexBytes(const char* text, std::size_t length, std::uint8_t* bytes, int capacity) {
  std::size_t end = 0;
  while (end < length && text[end] != '\0') ++end;
  int count = 0;
  while (count < capacity) {
    // Positions are fixed, not searched for: in "41 0C 1A F8" the bytes start at 0, 3, 6 and 9.
    std::size_t pos = 3 * static_cast<std::size_t>(count);
    if (pos >= end || !readHex(text, pos, end, bytes[count])) break;
    ++count;
  }
  return count;
}

bool checkObdAnswer(const char* text, std::size_t length, std::uint8_t code, double& value) {
  std::size_t start = 0;
  while (start < length && (text[start] == '\r' || text[start] == '\n')) ++start;
  std::uint8_t bytes[ObdMaxAnswerBytes];
  int count = parseHexBytes(text + start, length - start, bytes, ObdMaxAnswerBytes);
  // The count is tested first, since fewer than three bytes would leave some of the array unset.
  if (count < 3 || bytes[0] != 0x41 || bytes[1] != code || !obdCodeDecodable(code)) return false;
  value = obdDecode(code, bytes, count);
  return true;
}

ObdReceiveState::Result ObdReceiveState::received(int count, std::uint8_t code, double& value) {
  if (count <= 0) {
    // Two empty reads in a row keep waiting and the third fails; a read that brings bytes restarts
    // the count.
    if (++emptyReads < EmptyReadsLimit) return Waiting;
    reset();
    return Failed;
  }
  if (count > freeCount()) count = freeCount();
  emptyReads = 0;
  const char* piece = rxBuffer + rxLength;
  int prompt = 0;
  while (prompt < count && piece[prompt] != '>') ++prompt;
  if (prompt < count) {
    std::size_t length = static_cast<std::size_t>(rxLength + prompt);
    // The terminator replaces the prompt, so the parser sees only the answer.
    rxBuffer[length] = '\0';
    bool valid = checkObdAnswer(rxBuffer, length, code, value);
    reset();
    return valid ? Valid : Failed;
  }
  rxLength += count;
  // At most 255 bytes are held, so index 255 is still inside the 256-byte buffer.
  rxBuffer[rxLength] = '\0';
  if (rxLength >= Capacity) {
    reset();
    return Failed;
  }
  return Waiting;
}

ObdReceiveState& obdReceiveState() {
  static ObdReceiveState state;
  return state;
}
