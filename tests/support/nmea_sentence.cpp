/*
 * Frames a sentence body for sending, with the checksum covering the body alone.
 */
#include "support/nmea_sentence.h"

#include <cstdio>

namespace testsupport {

std::string nmeaChecksum(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char digits[4];
  // Padding to two digits turns 5 into "05".
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return digits;
}

std::string nmeaSentence(const std::string& body) { return "$" + body + "*" + nmeaChecksum(body) + "\r\n"; }

}  // namespace testsupport
