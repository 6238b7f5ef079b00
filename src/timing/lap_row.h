#pragma once
// A row of the lap table and the times of day it is made of.
//
// Times of day are UTC hundredths of a second since midnight, as the GPS gives them. A
// difference between two of them that is below minus half a day crossed midnight, so a
// lap or a fix pair spanning midnight is timed as the real interval.

#include <array>
#include <cstdint>
#include <string>

struct ClockTime {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
  bool operator==(const ClockTime&) const = default;
};

// One row of the lap table: #, Time, Delta, MaxSp, AvrSp, Distance, Start, Finish.
struct LapRow {
  std::array<std::string, 8> cells;
  bool operator==(const LapRow&) const = default;
};

inline constexpr std::uint32_t DayHundredths = 8640000;

// Time of day split into its parts; hundredths below one day.
ClockTime splitTimeOfDay(std::uint32_t hundredths);

// "hh:mm:ss:cc", as the Start and Finish cells show it.
std::string formatClockTime(const ClockTime& time);

// Later minus earlier time of day, with a day added when the difference crossed midnight.
long dayDifference(long later, long earlier);
