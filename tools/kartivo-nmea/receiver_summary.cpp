/*
 * Turns the parser's running counters into totals, rates and hints. watch() compares the parser's
 * counts with those it kept at the call before; a difference marks a new sentence, which is filed
 * under its talker and type, and a new GGA or RMC passes its time to the Rate of its kind. text()
 * reads only the kept figures, so it can be called at any point, even before the first sentence.
 */
#include "receiver_summary.h"

#include <cstdio>

#include "common/numtext.h"

namespace {

// Printable as it stands, other bytes as \xHH (an address may hold anything but a zero byte).
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Space and backslash are escaped too, as \x20 and \x5C, so an escape in the output cannot be
    // confused with the same characters in the address.
    if (c >= 0x21 && c <= 0x7e && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// "GNRMC" is talker GN, type RMC; a proprietary "PUBX" is talker P, type UBX.
std::pair<std::string, std::string> talkerAndType(const std::string& address) {
  const std::size_t talker = !address.empty() && address[0] == 'P' ? 1 : 2;
  // An address no longer than the talker part has no type: "GP" gives talker "GP" and an empty
  // type, shown as "(none)".
  if (address.size() <= talker) return {printable(address), ""};
  return {printable(address.substr(0, talker)), printable(address.substr(talker))};
}

}  // namespace

void ReceiverSummary::Rate::add(int hour, int minute, int second) {
  long t = hour * 3600L + minute * 60L + second;
  // Only a step back of more than half a day counts as midnight: after 23:59:59 (86399), 00:00:05
  // becomes 86405. A smaller step back is a late sentence and stays as it is.
  if (previous >= 0) {
    while (t < previous - 43200) t += 86400;  // past midnight
  }
  // `count` does not yet include this sentence. With 3 sentences in second 10, 5 each in 11 and
  // 12, then one in 13, the first change holds 3 and the last 13: 10 sentences over 2 seconds, 5.0
  // Hz. The partly seen first second drops out.
  if (previous >= 0 && t > previous) {
    if (firstChange < 0) {
      firstChange = t;
      countAtFirstChange = count;
    }
    lastChange = t;
    countAtLastChange = count;
  }
  if (t > previous) previous = t;
  ++count;
}

std::string ReceiverSummary::Rate::text(double wallSeconds) const {
  if (count == 0) return "none";
  // Two changes of second are needed for a rate; with fewer, the wall time serves if there is one,
  // else the bare count is given.
  if (lastChange > firstChange) {
    const double hz =
        static_cast<double>(countAtLastChange - countAtFirstChange) / static_cast<double>(lastChange - firstChange);
    return kartivo::formatFixed(hz, 1) + " Hz";
  }
  if (wallSeconds > 0) return kartivo::formatFixed(static_cast<double>(count) / wallSeconds, 1) + " Hz";
  return std::to_string(count) + " in less than two seconds";
}

void ReceiverSummary::watch(const CNmeaParser& parser) {
  // Copied before the early return, so that a failure is noted even when the sentence count has
  // not moved.
  checksumFailures = parser.checksumFailures;
  if (parser.sentenceCount == sentences) return;
  sentences = parser.sentenceCount;
  ++seen[talkerAndType(parser.lastAddress())];
  const GpsFix& fix = parser.fix;
  gsaCount = fix.gsaCount;
  if (fix.ggaCount != ggaCount) {
    ggaCount = fix.ggaCount;
    ggaRate.add(fix.ggaHour, fix.ggaMinute, fix.ggaSecond);
  }
  if (fix.rmcCount != rmcCount) {
    rmcCount = fix.rmcCount;
    rmcRate.add(fix.rmcHour, fix.rmcMinute, fix.rmcSecond);
    if (fix.status == 'A') ++rmcValid;
    lastSatellites = fix.satellitesUsed;
    // -1 stands for no RMC yet, so the first one sets the minimum even if it is 0.
    if (fewestSatellites < 0 || lastSatellites < fewestSatellites) fewestSatellites = lastSatellites;
    if (lastSatellites > mostSatellites) mostSatellites = lastSatellites;
  }
}

std::string ReceiverSummary::text(double wallSeconds) const {
  std::string s = "kartivo-nmea summary\n";
  s += "sentences seen: " + std::to_string(sentences) + "\n";
  // One line per talker: "  GN: GGA 600, GSA 1200, RMC 600".
  const std::string* talker = nullptr;
  for (const auto& [key, count] : seen) {
    // The map is sorted by talker first, so all types of one talker follow each other and a change
    // of talker starts a new line.
    if (!talker || key.first != *talker) {
      if (talker) s += "\n";
      talker = &key.first;
      s += "  " + (talker->empty() ? std::string("(none)") : *talker) + ":";
    } else {
      s += ",";
    }
    s += " " + (key.second.empty() ? std::string("(none)") : key.second) + " " + std::to_string(count);
  }
  if (talker) s += "\n";
  s += "decoded: GGA " + std::to_string(ggaCount) + ", GSA " + std::to_string(gsaCount) + ", RMC " +
       std::to_string(rmcCount) + "\n";
  s += "checksum failures: " + std::to_string(checksumFailures) + "\n";
  s += "fix rate: RMC " + rmcRate.text(wallSeconds) + ", GGA " + ggaRate.text(wallSeconds) + "\n";
  if (gsaCount == 0 && ggaCount == 0) {
    s += "satellites used: none counted (no GSA, no GGA)\n";
  } else if (rmcCount == 0) {
    s += "satellites used: no RMC to count them at\n";
  } else {
    s += "satellites used: " + std::to_string(lastSatellites) + " at the last RMC (" +
         std::to_string(fewestSatellites) + " to " + std::to_string(mostSatellites) + ")" +
         (gsaCount == 0 ? ", from GGA (no GSA)" : "") + "\n";
  }

  // Why nothing would be timed, in the order a user can act on.
  if (sentences == 0) {
    // Stops here, since with no sentence at all the hints below would only repeat the same cause.
    s += "hint: no NMEA sentence: check the port and its baud rate\n";
    return s;
  }
  if (rmcCount == 0) s += "hint: no RMC sentence: no fix is ever taken\n";
  if (ggaCount == 0) s += "hint: no GGA sentence: positions from valid RMC only, no altitude\n";
  if (gsaCount == 0 && ggaCount == 0) {
    s += "hint: no GSA nor GGA counts satellites: switch the signal check off\n";
  } else if (rmcCount > 0 && mostSatellites <= 4) {
    s += "hint: at most " + std::to_string(mostSatellites) + " satellites used: the signal check needs more than 4\n";
  }
  if (rmcCount > 0 && rmcValid == 0) s += "hint: fix status V: no fix yet\n";
  return s;
}
