/*
 * Converts times of day between a count of hundredths and four-part text, and takes differences of
 * such counts. Parts read from text are signed, so a negative one can still be refused when they
 * are summed.
 */
#include "gps/clock_time.h"

#include <cstdio>

#include "common/numtext.h"

ClockTime splitTimeOfDay(std::uint32_t hundredths) {
  ClockTime t;
  t.hour = static_cast<std::uint16_t>(hundredths / 360000);
  // Each step removes the larger units first: 4529678 gives 12 h, then 34 min from 209678, then 56
  // s and 78 from 5678.
  t.minute = static_cast<std::uint16_t>((hundredths - t.hour * 360000u) / 6000);
  t.second = static_cast<std::uint16_t>((hundredths - t.hour * 360000u - t.minute * 6000u) / 100);
  t.hundredths = static_cast<std::uint16_t>(hundredths - t.hour * 360000u - t.minute * 6000u - t.second * 100u);
  return t;
}

std::string formatClockTime(const ClockTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", t.hour, t.minute, t.second, t.hundredths);
  return text;
}

ClockTextParts readClockText(std::string_view text) {
  ClockTextParts t;
  std::size_t start = 0;
  for (long& part : t.part) {
    const std::size_t colon = text.find(':', start);
    const std::string_view field = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    part = kartivo::textToLong(field.data(), field.size());
    // Later parts keep their 0, so "1:30" reads as 1 h 30 min.
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return t;
}

std::optional<std::uint32_t> clockTextHundredths(std::string_view text) {
  static constexpr long Scale[4] = {360000, 6000, 100, 1};
  constexpr long Day = DayHundredths;
  const ClockTextParts parts = readClockText(text);
  long t = 0;
  for (int i = 0; i < 4; ++i) {
    const long value = parts.part[i];
    // Minutes and seconds may exceed 59: "0:90" gives 540000, the same as "1:30".
    if (value < 0 || value >= Day) return std::nullopt;
    t += value * Scale[i];
    if (t >= Day) return std::nullopt;
  }
  return static_cast<std::uint32_t>(t);
}

long dayDifference(long later, long earlier) {
  long d = later - earlier;
  // From 8639900 to 100 the raw -8639800 becomes 200, two seconds; a small step back such as -50
  // stays negative.
  if (d < -static_cast<long>(DayHundredths) / 2) d += DayHundredths;
  return d;
}
