#pragma once
#include <cstdint>

#include "gps/gps_fix.h"

// Turns an NMEA 0183 byte stream into one GpsFix holding the latest decoded values.
//
// Sentences may arrive split over any number of feed calls. Only "GPGGA", "GPGSA" and
// "GPRMC" are decoded; any other address is counted in sentenceCount and ignored.
// A checksum, when present, must match or the sentence is dropped silently; a sentence
// ended by a carriage return without '*' is decoded untested. Parsing uses fixed
// buffers only: feed never allocates.
class CNmeaParser {
 public:
  enum State { WaitDollar = 0, InAddress = 1, InData = 2, ChecksumHigh = 3, ChecksumLow = 4 };

  // Every field capacity the decoders pass to getField.
  static constexpr unsigned FieldCapacity = 25;

  CNmeaParser();
  virtual ~CNmeaParser() = default;

  bool feed(const std::uint8_t* bytes, unsigned count);
  bool feed(const char* bytes, unsigned count) { return feed(reinterpret_cast<const std::uint8_t*>(bytes), count); }
  void processChar(std::uint8_t c);
  bool dispatch(const char* address, const char* data);

  // Copies field `index` of `data` (0 = first field after the address) into `out`,
  // cut to capacity - 1 characters. True when the field exists and is not empty.
  static bool getField(const char* data, int index, char* out, unsigned capacity);

  void parseGga(const char* data);
  void parseGsa(const char* data);
  void parseRmc(const char* data);

  // Puts every GpsFix field back to its initial value; the sentence in progress and
  // sentenceCount are kept.
  void reset();

  int state = WaitDollar;
  std::uint8_t runningChecksum = 0;
  std::uint8_t receivedChecksum = 0;
  std::uint16_t length = 0;
  char dataBuffer[256] = {};
  char addressBuffer[8] = {};
  std::int32_t sentenceCount = 0;
  GpsFix fix;
};
