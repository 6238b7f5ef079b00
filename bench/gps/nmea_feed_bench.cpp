// Throughput of CNmeaParser::feed on a realistic 10 Hz stream (GGA, GSA, RMC and three GSV
// every cycle), fed in reads of 255 bytes as the 10 ms timer does; and on the GGA, GSA and
// RMC sentences alone, the ones the parser decodes.
#include <benchmark/benchmark.h>

#include <string>

#include "gps/nmea_parser.h"
#include "ten_hertz_stream.h"

namespace {

void feedStream(benchmark::State& state, bool withGsv) {
  const std::string stream = benchstream::tenHertzMinute(withGsv);
  CNmeaParser parser;
  for (auto _ : state) {
    for (std::size_t i = 0; i < stream.size(); i += 255) {
      std::size_t n = stream.size() - i < 255 ? stream.size() - i : 255;
      parser.feed(stream.data() + i, static_cast<unsigned>(n));
    }
    benchmark::DoNotOptimize(parser.fix);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
  state.counters["fixes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 600, benchmark::Counter::kIsRate);
}

void BM_FeedTenHertzStream(benchmark::State& state) { feedStream(state, true); }
void BM_FeedDecodedSentencesOnly(benchmark::State& state) { feedStream(state, false); }
BENCHMARK(BM_FeedTenHertzStream);
BENCHMARK(BM_FeedDecodedSentencesOnly);

}  // namespace

BENCHMARK_MAIN();
