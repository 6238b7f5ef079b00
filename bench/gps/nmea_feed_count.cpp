// Feeds the 10 Hz stream to the parser once, in reads of 255 bytes, so that an instruction
// counter can divide the cost of CNmeaParser::feed by the bytes fed:
//
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/nmea.cg
//       --toggle-collect='CNmeaParser::feed*' build/bench/gps/nmea_feed_count [--no-gsv]
//   then instructions per byte = the "Collected" total / the byte count printed here.
//
// bench/gps/instructions-per-byte.sh does both steps. --no-gsv leaves out the GSV sentences
// (GGA, GSA and RMC only).
#include <cstdio>
#include <cstring>
#include <string>

#include "gps/nmea_parser.h"
#include "ten_hertz_stream.h"

int main(int argc, char** argv) {
  const bool withGsv = !(argc > 1 && std::strcmp(argv[1], "--no-gsv") == 0);
  const std::string stream = benchstream::tenHertzMinute(withGsv);
  CNmeaParser parser;
  for (std::size_t i = 0; i < stream.size(); i += 255) {
    std::size_t n = stream.size() - i < 255 ? stream.size() - i : 255;
    parser.feed(stream.data() + i, static_cast<unsigned>(n));
  }
  std::printf("bytes %zu rmc %d gga %d gsa %d\n", stream.size(), parser.fix.rmcCount, parser.fix.ggaCount,
              parser.fix.gsaCount);
  return parser.fix.rmcCount == 600 ? 0 : 1;
}
