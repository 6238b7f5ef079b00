/*
 * Writes times as text in tenths or hundredths and reads the tenths text back into hundredths. The
 * signed forms pass a magnitude to the plain ones, and parsing clamps at the limits of long.
 */
#include "timing/lap_time.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "common/numtext.h"

namespace kartivo {

std::string formatLapTime(long tenths) {
  char text[64];
  const long seconds = tenths / 10;
  if (seconds >= 59) {
    std::snprintf(text, sizeof text, "%ld'%02ld''%ld", seconds / 60, seconds % 60, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%ld''%ld", seconds, tenths % 10);
  }
  return text;
}

// The two-digit field keeps the leading zero: 5004 is "50''04", distinct from "50''4".
std::string formatLapTimeHundredths(long hundredths) {
  char text[64];
  const long seconds = hundredths / 100;
  if (seconds >= 59) {
    std::snprintf(text, sizeof text, "%ld'%02ld''%02ld", seconds / 60, seconds % 60, hundredths % 100);
  } else {
    std::snprintf(text, sizeof text, "%ld''%02ld", seconds, hundredths % 100);
  }
  return text;
}

// The sign is taken off first because division would lose it: -4 / 100 is 0, and the plain form
// would give "0''-4".
std::string formatSignedLapTimeHundredths(long hundredths) {
  return (hundredths < 0 ? "-" : "+") + formatLapTimeHundredths(hundredths < 0 ? -hundredths : hundredths);
}

std::string formatShownLapTime(long hundredths, bool inHundredths) {
  return inHundredths ? formatLapTimeHundredths(hundredths) : formatLapTime(hundredthsToTenths(hundredths));
}

namespace {

// a * factor + b, held at the limits of long instead of overflowing (a file may hold any text).
long scaledSum(long a, long factor, long b) {
  // The factors used are positive, so the sign of a tells which limit was passed; a sum overflows
  // only when both terms share a sign, so b's sign tells it.
  long product, sum;
  if (__builtin_mul_overflow(a, factor, &product)) return (a < 0) ? LONG_MIN : LONG_MAX;
  if (__builtin_add_overflow(product, b, &sum)) return (b < 0) ? LONG_MIN : LONG_MAX;
  return sum;
}

}  // namespace

// In "1'05''3" the first single quote comes before the double one, so minutes are present: 5 * 100
// + 30, then 1 * 6000 + 530. When both are found at the same place, all the text before is
// seconds.
std::optional<long> lapTimeHundredths(std::string_view text) {
  const std::size_t twoQuotes = text.find("''");
  if (twoQuotes == std::string_view::npos) return std::nullopt;
  const std::string_view after = text.substr(twoQuotes + 2);
  const long tenths = textToLong(after.data(), after.size());
  const std::size_t quote = text.find('\'');
  if (quote == twoQuotes) {
    return scaledSum(textToLong(text.data(), twoQuotes), 100, scaledSum(tenths, 10, 0));
  }
  const std::string_view secondsText = text.substr(quote + 1, twoQuotes - quote - 1);
  const long belowMinutes =
      scaledSum(textToLong(secondsText.data(), secondsText.size()), 100, scaledSum(tenths, 10, 0));
  return scaledSum(textToLong(text.data(), quote), 6000, belowMinutes);
}

// 5086 becomes 508.6 + 0.5, cut to 509; -1, the mark of an unread time, becomes 0.
long hundredthsToTenths(long hundredths) { return static_cast<long>(std::trunc(hundredths * 0.1 + 0.5)); }

std::string formatSignedLapTime(long tenths) {
  return (tenths < 0 ? "-" : "+") + formatLapTime(tenths < 0 ? -tenths : tenths);
}

}  // namespace kartivo
