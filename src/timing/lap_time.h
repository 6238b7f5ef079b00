#pragma once
// The lap time text shown in the lap table and the figures, and its parsing.
// The timing screen, the results file and the viewer all use these two.

#include <optional>
#include <string>
#include <string_view>

namespace kartivo {

// A time in tenths of a second P as "%ld''%ld" (seconds''tenths) when P / 10 is below 59,
// otherwise "%ld'%02ld''%ld" (minutes'seconds''tenths). The threshold is 59 s: 59.4 s
// reads 0'59''4, 58.9 s reads 58''9, 65.3 s reads 1'05''3. Integer division as in C, so a
// negative value reads as C's printf would show it (-12 gives "-1''-2").
std::string formatLapTime(long tenths);

// Hundredths of a second from a lap time text: the number after the first "''" is the
// tenths digit; before it come either seconds alone or minutes'seconds. Numbers are read
// as decimal integers ("1'05''3" gives 6530, "58''7" gives 5870). No "''" in the text:
// not a lap time (nullopt).
std::optional<long> lapTimeHundredths(std::string_view text);

// A signed difference in tenths: "+0''4", "-1'02''3", "+0''0" for none: the sign always,
// then the lap time rule's text of its size.
std::string formatSignedLapTime(long tenths);

// A time in hundredths H with the same rule to the hundredth: "%ld''%02ld" when H / 100 is
// below 59, otherwise "%ld'%02ld''%02ld": 50.83 s reads 50''83, 61.27 s reads 1'01''27,
// 59.04 s reads 0'59''04. Only shown: the files keep the tenths texts.
std::string formatLapTimeHundredths(long hundredths);
// The signed difference to the hundredth: "+0''04", "-1'02''31".
std::string formatSignedLapTimeHundredths(long hundredths);
// A time in hundredths as shown: to the hundredth, or rounded to the tenth (the table's rule).
std::string formatShownLapTime(long hundredths, bool inHundredths);

// Hundredths to tenths as the lap table rounds them: trunc(H * 0.1 + 0.5).
long hundredthsToTenths(long hundredths);

}  // namespace kartivo
