// Proves that feeding the parser allocates nothing: the global operator new counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "gps/nmea_parser.h"
#include "support/nmea_sentence.h"

namespace {
using testsupport::nmeaSentence;

// The count covers the whole process, so only the difference between two readings means anything.
std::atomic<long> allocations{0};
}

// GCC cannot see that these replace the global pair together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Counted before the attempt, so a request that fails is counted too.
  ++allocations;
  // malloc(0) may return null, which would read as a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(NmeaParserAllocation, FeedAllocatesNothing) {
  std::string stream;
  for (int i = 0; i < 20; ++i) {
    stream += nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    stream += nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    stream += nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    stream += nmeaSentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    stream += "garbage $GPGGA,1e999,inf,N,nan,E,1,99,1e-400,0x1p3,M*00\r\n";
    stream += nmeaSentence("GPRMC,123519,A,1e999999,N,-inf,E,1e400,084.4,230394,003.1,W");
  }
  CNmeaParser parser;
  // Read after the stream is built, so that the stream's own growth stays out of the difference.
  const long before = allocations.load();
  // Steps of 255 bytes cut sentences at changing places, so assembly across calls is measured too.
  for (std::size_t i = 0; i < stream.size(); i += 255)
    parser.feed(stream.data() + i, static_cast<unsigned>(std::min<std::size_t>(255, stream.size() - i)));
  const long after = allocations.load();
  EXPECT_EQ(after - before, 0);
  // Each pass holds two valid RMC, 2 * 20 = 40; the one with absurd numbers still counts, while
  // the GGA in the garbage does not.
  EXPECT_EQ(parser.fix.rmcCount, 40);
  EXPECT_EQ(parser.fix.ggaCount, 20);
}

}  // namespace
