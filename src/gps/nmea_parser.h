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

  void feed(const std::uint8_t* bytes, unsigned count);
  void feed(const char* bytes, unsigned count) { feed(reinterpret_cast<const std::uint8_t*>(bytes), count); }

  // Copies field `index` of `data` (0 = first field after the address) into `out`,
  // cut to capacity - 1 characters. True when the field exists and is not empty.
  static bool getField(const char* data, int index, char* out, unsigned capacity);

  // Splits `data` once: stores its first `maxFields` fields in `fields` and returns how
  // many it stored. Field i exists when i < the result; it starts after the i-th comma.
  static int splitFields(const char* data, NmeaField* fields, int maxFields);

  // The fix as of the RMC just decoded: the latest values, with the RMC's latitude,
  // longitude and time in place of GGA's when the RMC is valid (status A), carries a
  // position and is newer than the latest GGA (or no GGA came yet). Altitude, HDOP and the
  // satellites stay those of the latest GGA and GSA. A receiver that sends GGA with every
  // RMC gets its GGA values unchanged.
  GpsFix epochFix() const;

  // Puts every GpsFix field back to its initial value; the sentence in progress and
  // the counters of the stream (sentenceCount, checksumFailures) are kept.
  void reset();

  // The address of the last complete sentence ("GPRMC"), decoded or not.
  const char* lastAddress() const { return addressBuffer_; }

  std::int32_t sentenceCount = 0;
  std::int32_t checksumFailures = 0;  // complete sentences dropped for a wrong checksum
  GpsFix fix;
  FixSink* fixSink = nullptr;  // told of every RMC's fix; not owned

 private:
  friend class NmeaParserProbe;  // tests and the fuzzer: the state machine's inside
  struct FieldList;              // a sentence's fields, split once

  // A decoded sentence type: its three letters after the talker, how many fields its
  // decoder reads, and the decoder. Adding a sentence is adding a row and its decoder.
  struct SentenceType {
    char name[4];
    int fields;
    void (CNmeaParser::*decode)(const FieldList& fields);
  };
  static const SentenceType sentenceTypes[];

  void processChar(std::uint8_t c);
  // A complete sentence whose checksum held (or that had none).
  void dispatch(const char* address, const char* data);
  void decodeGga(const FieldList& f);
  // Adds this sentence's channels to the run of consecutive GSA sentences (one per
  // constellation) that dispatch is in, and sets satellitesUsed to the run's sum.
  void decodeGsa(const FieldList& f);
  void decodeRmc(const FieldList& f);
  void startSentence();
  const std::uint8_t* takeData(const std::uint8_t* p, const std::uint8_t* end);

  int state_ = WaitDollar;
  std::uint8_t runningChecksum_ = 0;
  std::uint8_t receivedChecksum_ = 0;
  std::uint16_t length_ = 0;
  char dataBuffer_[256] = {};
  char addressBuffer_[8] = {};
  // Consecutive GSA sentences, of any talker, make one run: the first one after any other
  // sentence handed to dispatch starts it again; those of a decoded talker add their channels.
  bool previousWasGsa_ = false;         // the last sentence handed to dispatch was a GSA
  std::uint16_t gsaRunSatellites_ = 0;  // channels with a PRN in the current run
};

// The parser's inside, for the tests and the fuzzer only.
class NmeaParserProbe {
 public:
  static void processChar(CNmeaParser& p, std::uint8_t c) { p.processChar(c); }
  static void dispatch(CNmeaParser& p, const char* address, const char* data) { p.dispatch(address, data); }
  static int state(const CNmeaParser& p) { return p.state_; }
  static unsigned length(const CNmeaParser& p) { return p.length_; }
  static std::uint8_t runningChecksum(const CNmeaParser& p) { return p.runningChecksum_; }
  static constexpr std::size_t dataCapacity = sizeof CNmeaParser::dataBuffer_;
};
