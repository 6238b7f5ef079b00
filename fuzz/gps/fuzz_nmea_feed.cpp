// Any byte stream, in any split, leaves the parser in a defined state, and feed's fast paths
// end where the one-character state machine ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gps/nmea_parser.h"

namespace {

template <class T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;  // NaN-safe: compares the bits
}

bool sameFix(const GpsFix& a, const GpsFix& b) {
  return same(a.ggaHour, b.ggaHour) && same(a.ggaMinute, b.ggaMinute) && same(a.ggaSecond, b.ggaSecond) &&
         same(a.ggaHundredths, b.ggaHundredths) && same(a.latitude, b.latitude) && same(a.longitude, b.longitude) &&
         same(a.fixQuality, b.fixQuality) && same(a.ggaSatellites, b.ggaSatellites) && same(a.hdop, b.hdop) &&
         same(a.altitude, b.altitude) && same(a.ggaCount, b.ggaCount) && same(a.gsaMode, b.gsaMode) &&
         same(a.fixType, b.fixType) && same(a.satellitePrn, b.satellitePrn) &&
         same(a.satellitesUsed, b.satellitesUsed) && same(a.pdop, b.pdop) && same(a.gsaHdop, b.gsaHdop) &&
         same(a.vdop, b.vdop) && same(a.gsaCount, b.gsaCount) && same(a.rmcHour, b.rmcHour) &&
         same(a.rmcMinute, b.rmcMinute) && same(a.rmcSecond, b.rmcSecond) &&
         same(a.rmcHundredths, b.rmcHundredths) && same(a.rmcHasPosition, b.rmcHasPosition) && same(a.status, b.status) &&
         same(a.rmcLatitude, b.rmcLatitude) && same(a.rmcLongitude, b.rmcLongitude) &&
         same(a.speedKnots, b.speedKnots) && same(a.course, b.course) && same(a.day, b.day) && same(a.month, b.month) &&
         same(a.year, b.year) && same(a.magneticVariation, b.magneticVariation) && same(a.rmcCount, b.rmcCount);
}

// The fixes a parser hands on: how many, and the last one.
struct Epochs : FixSink {
  long count = 0;
  GpsFix last;
  void fixCompleted(const GpsFix& fix) override {
    ++count;
    last = fix;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CNmeaParser whole;
  Epochs wholeEpochs, splitEpochs;
  whole.fixSink = &wholeEpochs;
  whole.feed(data, static_cast<unsigned>(size));

  // The same bytes in pieces whose sizes come from the data itself.
  CNmeaParser split;
  split.fixSink = &splitEpochs;
  std::size_t i = 0;
  while (i < size) {
    std::size_t n = 1 + data[i] % 255;
    if (n > size - i) n = size - i;
    split.feed(data + i, static_cast<unsigned>(n));
    i += n;
  }
  // Character by character, without feed.
  CNmeaParser stepped;
  for (std::size_t k = 0; k < size; ++k) stepped.processChar(data[k]);

  for (const CNmeaParser* other : {&split, &stepped}) {
    if (!sameFix(whole.fix, other->fix) || whole.sentenceCount != other->sentenceCount ||
        whole.checksumFailures != other->checksumFailures || whole.state != other->state ||
        whole.length != other->length || whole.runningChecksum != other->runningChecksum)
      std::abort();
  }
  if (whole.state < CNmeaParser::WaitDollar || whole.state > CNmeaParser::ChecksumLow) std::abort();
  if (whole.length > sizeof whole.dataBuffer) std::abort();
  // Consecutive GSA sentences add up their channels, twelve at most each; without any GSA
  // the count is GGA's.
  if (whole.fix.gsaCount == 0 ? whole.fix.satellitesUsed != whole.fix.ggaSatellites
                              : whole.fix.satellitesUsed > 12 * static_cast<long>(whole.fix.gsaCount))
    std::abort();
  // One fix per RMC, the same in any split.
  if (wholeEpochs.count != whole.fix.rmcCount || splitEpochs.count != wholeEpochs.count) std::abort();
  if (wholeEpochs.count > 0 && (!sameFix(wholeEpochs.last, splitEpochs.last))) std::abort();
  return 0;
}
