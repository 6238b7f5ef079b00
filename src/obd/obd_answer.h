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
