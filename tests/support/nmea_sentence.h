#pragma once
// NMEA 0183 sentences as a receiver sends them.
#include <string>

namespace testsupport {

// The two upper-case hexadecimal digits of the XOR of every byte of `body` (the text
// between '$' and '*').
std::string nmeaChecksum(const std::string& body);
// "$" + body + "*" + checksum + CR LF.
std::string nmeaSentence(const std::string& body);

}  // namespace testsupport
