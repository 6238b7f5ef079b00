// Any byte stream, in any split, leaves the parser in a defined state, and feed's fast paths
// end where the one-character state machine ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <tuple>

#include "gps/nmea_parser.h"

namespace {

template <class T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;  // NaN-safe: compares the bits
}

bool sameFix(const GpsFix& a, const GpsFix& b) {
  return std::apply([&](const auto&... x) { return std::apply([&](const auto&... y) { return (same(x, y) && ...); },
                                                              b.fields()); },
                    a.fields());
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
  for (std::size_t k = 0; k < size; ++k) NmeaParserProbe::processChar(stepped, data[k]);

  for (const CNmeaParser* other : {&split, &stepped}) {
    if (!sameFix(whole.fix, other->fix) || whole.sentenceCount != other->sentenceCount ||
        whole.checksumFailures != other->checksumFailures ||
        NmeaParserProbe::state(whole) != NmeaParserProbe::state(*other) ||
        NmeaParserProbe::length(whole) != NmeaParserProbe::length(*other) ||
        NmeaParserProbe::runningChecksum(whole) != NmeaParserProbe::runningChecksum(*other))
      std::abort();
  }
  const int state = NmeaParserProbe::state(whole);
  if (state < CNmeaParser::WaitDollar || state > CNmeaParser::ChecksumLow) std::abort();
  if (NmeaParserProbe::length(whole) > NmeaParserProbe::dataCapacity) std::abort();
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
