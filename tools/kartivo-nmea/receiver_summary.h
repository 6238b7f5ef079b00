#pragma once
#include <map>
#include <string>
#include <utility>

#include "gps/nmea_parser.h"

// What a receiver sent, for kartivo-nmea's summary: the sentences per talker and type, the
// checksum failures, the fix rates, the satellites used at the fixes, and a plain hint for
// each reason the timing screen would time nothing.
//
// Watch the parser after every byte fed (one byte at a time, so that no sentence goes by
// unseen); text() gives the summary.
class ReceiverSummary {
 public:
  void watch(const CNmeaParser& parser);

  // The summary, lines ended by '\n'. `wallSeconds` (above 0 for a port run) gives the rates
  // when the sentences carry no running time.
  std::string text(double wallSeconds = 0) const;

 private:
  // The rate of one sentence kind from the receiver's whole-second time stamps: the
  // sentences between the first and the last change of second, over the seconds between.
  struct Rate {
    long count = 0;
    long previous = -1;  // time of the previous sentence, seconds since the first day's midnight
    long firstChange = -1, countAtFirstChange = 0;
    long lastChange = -1, countAtLastChange = 0;
    void add(int hour, int minute, int second);
    std::string text(double wallSeconds) const;
  };

  std::int32_t sentences = 0, ggaCount = 0, gsaCount = 0, rmcCount = 0;
  std::int32_t checksumFailures = 0;
  std::map<std::pair<std::string, std::string>, long> seen;  // (talker, type) -> sentences
  Rate rmcRate, ggaRate;
  long rmcValid = 0;
  int lastSatellites = 0, fewestSatellites = -1, mostSatellites = 0;
};
