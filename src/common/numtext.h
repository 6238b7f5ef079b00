#pragma once
// Locale-free number text, as the "C" locale writes and reads it.
//
// Every file format and every parse goes through these, never through printf("%f"),
// atof or strtod: the toolkit sets the C library's locale from the environment, and
// under fr_FR those would write and expect a decimal comma.

#include <cstddef>
#include <string>
#include <string_view>

namespace kartivo {

// As atof in the "C" locale: leading white space, a sign, then the longest decimal
// (or hexadecimal, "inf", "nan") number; the rest is ignored; no number gives 0.
// Allocates nothing.
double textToDouble(const char* text);
double textToDouble(const char* text, std::size_t length);
inline double textToDouble(std::string_view text) { return textToDouble(text.data(), text.size()); }

// As atol in the "C" locale: white space, sign, digits; no digits gives 0.
// Saturates instead of overflowing.
long textToLong(const char* text);
long textToLong(const char* text, std::size_t length);
inline long textToLong(std::string_view text) { return textToLong(text.data(), text.size()); }
// The same, saturated to the range of int (a rate of 4294976896 never wraps to 9600).
int textToInt(const char* text);

// As snprintf("%.*f", decimals, value) in the "C" locale. Writes at most capacity - 1
// characters and a terminating zero; returns the length it would have had.
std::size_t formatFixed(char* out, std::size_t capacity, double value, int decimals);
std::string formatFixed(double value, int decimals);

}  // namespace kartivo
