#pragma once
#include <cstddef>
#include <cstdint>

#include "gps/gps_fix.h"

// One field of a sentence's data text, in place: where it starts and how many characters
// it has up to the next ',', '*' or the end of the text. Nothing is copied.
struct NmeaField {
  const char* text;
  std::size_t length;
};

// Receives every fix a parser completes, in order: one per RMC sentence.
class FixSink {
 public:
  virtual ~FixSink() = default;
  virtual void fixCompleted(const GpsFix& fix) = 0;
};

// Turns an NMEA 0183 byte stream into one GpsFix holding the latest decoded values, and
// hands each RMC's fix (epochFix) to its sink when it has one.
//
// Sentences may arrive split over any number of feed calls. GGA, GSA and RMC are decoded
// for the talkers GP, GL, GA, GB, BD, GQ, QZ, GI and GN alike; any other address is
// counted in sentenceCount and ignored. A '$' always starts a new sentence: one being
// assembled is dropped (it was cut off). A checksum, when present, must match or the
// sentence is dropped (counted in checksumFailures); a sentence ended by a carriage return
// without '*' is decoded untested. Parsing uses fixed buffers only: feed never allocates.
class CNmeaParser {
 public:
  enum State { WaitDollar = 0, InAddress = 1, InData = 2, ChecksumHigh = 3, ChecksumLow = 4 };

  // Fields are read as getField would copy them into a buffer of this capacity: cut to
  // FieldCapacity - 1 characters.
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

  // Splits `data` once: stores its first `maxFields` fields in `fields` and returns how
  // many it stored. Field i exists when i < the result; it starts after the i-th comma.
  static int splitFields(const char* data, NmeaField* fields, int maxFields);

  void parseGga(const char* data);
  // Adds this sentence's channels to the run of consecutive GSA sentences (one per
  // constellation) that dispatch is in, and sets satellitesUsed to the run's sum.
  void parseGsa(const char* data);
  void parseRmc(const char* data);

  // The fix as of the RMC just decoded: the latest values, with the RMC's latitude,
  // longitude and time in place of GGA's when the RMC is valid (status A), carries a
  // position and is newer than the latest GGA (or no GGA came yet). Altitude, HDOP and the
  // satellites stay those of the latest GGA and GSA. A receiver that sends GGA with every
  // RMC gets its GGA values unchanged.
  GpsFix epochFix() const;

  // Puts every GpsFix field back to its initial value; the sentence in progress and
  // the counters of the stream (sentenceCount, checksumFailures) are kept.
  void reset();

  int state = WaitDollar;
  std::uint8_t runningChecksum = 0;
  std::uint8_t receivedChecksum = 0;
  std::uint16_t length = 0;
  char dataBuffer[256] = {};
  char addressBuffer[8] = {};
  std::int32_t sentenceCount = 0;
  std::int32_t checksumFailures = 0;  // complete sentences dropped for a wrong checksum
  // Consecutive GSA sentences, of any talker, make one run: the first one after any other
  // sentence handed to dispatch starts it again; those of a decoded talker add their channels.
  bool previousWasGsa = false;         // the last sentence handed to dispatch was a GSA
  std::uint16_t gsaRunSatellites = 0;  // channels with a PRN in the current run
  GpsFix fix;
  FixSink* fixSink = nullptr;  // told of every RMC's fix; not owned

 private:
  void startSentence();
  const std::uint8_t* takeData(const std::uint8_t* p, const std::uint8_t* end);
};
