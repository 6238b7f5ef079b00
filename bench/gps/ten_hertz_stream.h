#pragma once
// A minute of a 10 Hz receiver as the parser sees it on the GPS port: every cycle a GGA,
// a GSA, an RMC and a full set of three GSV sentences (or only the first three kinds).
#include <cstdio>
#include <string>

#include "support/nmea_sentence.h"

namespace benchstream {

using testsupport::nmeaSentence;

inline std::string tenHertzMinute(bool withGsv = true) {
  std::string s;
  for (int i = 0; i < 600; ++i) {
    char time[16], body[160];
    std::snprintf(time, sizeof time, "1030%02d.%d", i / 10, i % 10);
    double minutes = 13.08 + i * 0.00001;
    std::snprintf(body, sizeof body, "GPGGA,%s,47%08.5f,N,00133.18000,W,1,08,0.9,35.2,M,48.0,M,,", time, minutes);
    s += nmeaSentence(body);
    s += nmeaSentence("GPGSA,A,3,02,05,09,12,15,18,21,25,,,,,1.8,0.9,1.5");
    std::snprintf(body, sizeof body, "GPRMC,%s,A,47%08.5f,N,00133.18000,W,55.3,91.2,221226,,,A", time, minutes);
    s += nmeaSentence(body);
    if (withGsv) {
      s += nmeaSentence("GPGSV,3,1,11,02,45,111,42,05,15,270,38,09,61,010,44,12,06,292,30");
      s += nmeaSentence("GPGSV,3,2,11,15,33,052,40,18,72,190,46,21,24,318,35,25,11,143,29");
      s += nmeaSentence("GPGSV,3,3,11,26,05,034,,29,48,227,41,31,02,355,");
    }
  }
  return s;
}

}  // namespace benchstream
