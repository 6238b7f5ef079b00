#pragma once
// Times of day as the GPS gives them: UTC hundredths of a second since midnight. A
// difference between two of them that is below minus half a day crossed midnight, so a
// lap or a fix pair spanning midnight is timed as the real interval.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ClockTime {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
  bool operator==(const ClockTime&) const = default;
};

inline constexpr std::uint32_t DayHundredths = 8640000;

// Time of day split into its parts; hundredths below one day.
ClockTime splitTimeOfDay(std::uint32_t hundredths);

// "hh:mm:ss:cc", as the Start and Finish cells and the trajectory log show it.
std::string formatClockTime(const ClockTime& time);

// The numbers of a clock text "hh:mm:ss:cc" as written, read leniently: up to four parts cut
// at ':', each as textToLong reads it; missing parts are 0.
struct ClockTextParts {
  long part[4] = {0, 0, 0, 0};  // hours, minutes, seconds, hundredths
};
ClockTextParts readClockText(std::string_view text);
// The same as hundredths since midnight; none for a negative part or a time beyond the day.
std::optional<std::uint32_t> clockTextHundredths(std::string_view text);

// Later minus earlier time of day, with a day added when the difference crossed midnight.
long dayDifference(long later, long earlier);
