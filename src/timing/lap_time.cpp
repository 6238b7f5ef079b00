#include "timing/lap_time.h"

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

std::optional<long> lapTimeHundredths(std::string_view text) {
  const std::size_t twoQuotes = text.find("''");
  if (twoQuotes == std::string_view::npos) return std::nullopt;
  const std::string_view after = text.substr(twoQuotes + 2);
  const long tenths = textToLong(after.data(), after.size());
  const std::size_t quote = text.find('\'');
  if (quote == twoQuotes) {
    return tenths * 10 + textToLong(text.data(), twoQuotes) * 100;
  }
  const std::string_view secondsText = text.substr(quote + 1, twoQuotes - quote - 1);
  return tenths * 10 + textToLong(secondsText.data(), secondsText.size()) * 100 +
         textToLong(text.data(), quote) * 6000;
}

long hundredthsToTenths(long hundredths) { return static_cast<long>(std::trunc(hundredths * 0.1 + 0.5)); }

}  // namespace kartivo
