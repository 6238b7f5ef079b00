/*
 * Computes the checksum, the XOR of the body's bytes, so that tests can write plain bodies.
 */
#pragma once
#include <cstdio>
#include <string>

// "$" + body + "*" + checksum + CR LF
inline std::string nmeaSentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}
