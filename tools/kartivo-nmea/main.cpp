// kartivo-nmea: shows what a GPS receiver sends, one line per RMC sentence.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fix_line.h"
#include "gps/nmea_parser.h"

namespace {

const char* const usage =
    "Usage: kartivo-nmea [FILE]\n"
    "Reads NMEA 0183 from FILE (standard input without FILE) and prints one line for\n"
    "every GPRMC sentence, with the values in force when it was decoded:\n"
    "  UTC time of the GGA position hh:mm:ss.cc; latitude; longitude (degrees, %.6f);\n"
    "  altitude (m, %.2f); RMC speed (km/h, %.2f); satellites used (GSA);\n"
    "  planar X; Y (metres, %f)\n"
    "fields separated by ';'. Only GPGGA, GPGSA and GPRMC sentences are decoded.\n";

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "kartivo-nmea: unknown option %s\n%s", arg.c_str(), usage);
      return 2;
    }
    if (path) {
      std::fprintf(stderr, "kartivo-nmea: one file at most\n%s", usage);
      return 2;
    }
    path = argv[i];
  }

  int fd = 0;
  if (path) {
    fd = ::open(path, O_RDONLY);
    if (fd < 0) {
      std::fprintf(stderr, "kartivo-nmea: cannot open %s: %s\n", path, std::strerror(errno));
      return 1;
    }
  }

  CNmeaParser parser;
  std::uint8_t chunk[255];  // what the 10 ms timer reads at most
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "kartivo-nmea: read error: %s\n", std::strerror(errno));
      return 1;
    }
    if (n == 0) break;
    bool printed = false;
    for (ssize_t i = 0; i < n; ++i) {
      const std::int32_t before = parser.fix.rmcCount;
      parser.feed(&chunk[i], 1);
      if (parser.fix.rmcCount != before) {
        std::string line = fixLine(parser.fix);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        printed = true;
      }
    }
    if (printed && !path) std::fflush(stdout);
  }
  if (fd > 0) ::close(fd);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
