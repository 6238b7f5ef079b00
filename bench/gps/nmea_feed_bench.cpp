// Throughput of CNmeaParser::feed on a realistic 10 Hz stream (GGA, GSA, RMC and GSV
// every cycle), fed in reads of 255 bytes as the 10 ms timer does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "gps/nmea_parser.h"

namespace {

std::string sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string tenHertzMinute() {
  std::string s;
  for (int i = 0; i < 600; ++i) {
    char time[16], body[160];
    std::snprintf(time, sizeof time, "1030%02d.%d", i / 10, i % 10);
    double minutes = 13.08 + i * 0.00001;
    std::snprintf(body, sizeof body, "GPGGA,%s,47%08.5f,N,00133.18000,W,1,08,0.9,35.2,M,48.0,M,,", time, minutes);
    s += sentence(body);
    s += sentence("GPGSA,A,3,02,05,09,12,15,18,21,25,,,,,1.8,0.9,1.5");
    std::snprintf(body, sizeof body, "GPRMC,%s,A,47%08.5f,N,00133.18000,W,55.3,91.2,221226,,,A", time, minutes);
    s += sentence(body);
    s += sentence("GPGSV,3,1,11,02,45,111,42,05,15,270,38,09,61,010,44,12,06,292,30");
  }
  return s;
}

void BM_FeedTenHertzStream(benchmark::State& state) {
  const std::string stream = tenHertzMinute();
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
BENCHMARK(BM_FeedTenHertzStream);

}  // namespace

BENCHMARK_MAIN();
