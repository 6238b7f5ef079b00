#include "gps/clock_time.h"

#include <cstdio>

ClockTime splitTimeOfDay(std::uint32_t hundredths) {
  ClockTime t;
  t.hour = static_cast<std::uint16_t>(hundredths / 360000);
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

long dayDifference(long later, long earlier) {
  long d = later - earlier;
  if (d < -static_cast<long>(DayHundredths) / 2) d += DayHundredths;
  return d;
}
