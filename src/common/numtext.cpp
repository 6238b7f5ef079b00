#include "common/numtext.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace kartivo {
namespace {

// Created before main, so no conversion ever allocates it on a hot path.
const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// strtod in the "C" locale on a bounded text (used only for out-of-range numbers).
double slowConvert(const char* begin, const char* end) {
  char buffer[128];
  std::size_t n = static_cast<std::size_t>(end - begin);
  if (n >= sizeof buffer) n = sizeof buffer - 1;
  std::memcpy(buffer, begin, n);
  buffer[n] = '\0';
  return strtod_l(buffer, nullptr, cLocale);
}

// Plain decimals ("4355000.123456", "-12", ".5") of at most 15 digits: the digits as one
// whole number, which a double holds exactly, divided by the power of ten, exact too. One
// correctly rounded division gives what from_chars gives. False for anything else (an
// exponent, more digits, no digit), which from_chars reads.
bool plainDecimal(const char* p, const char* end, double& value) {
  constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t whole = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++digits > 15) return false;
      whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
      decimals += point;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (p < end && (*p == 'e' || *p == 'E'))) return false;
  value = static_cast<double>(whole) / Powers[decimals];
  return true;
}

}  // namespace

double textToDouble(const char* text) { return textToDouble(text, std::strlen(text)); }

double textToDouble(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && isSpace(*p)) ++p;
  const char* numberStart = p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p >= end || *p == '+' || *p == '-') return 0.0;

  double value = 0.0;
  std::from_chars_result r;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    r = std::from_chars(p + 2, end, value, std::chars_format::hex);
    if (r.ec == std::errc::invalid_argument) return negative ? -0.0 : 0.0;  // "0x" alone reads as 0
  } else if (plainDecimal(p, end, value)) {
    return negative ? -value : value;
  } else {
    r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return 0.0;
  }
  if (r.ec == std::errc::result_out_of_range) return slowConvert(numberStart, end);
  return negative ? -value : value;
}

long textToLong(const char* text) { return textToLong(text, std::strlen(text)); }

long textToLong(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && isSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  constexpr long limit = std::numeric_limits<long>::max();
  long value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

int textToInt(const char* text) {
  const long value = textToLong(text);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::size_t formatFixed(char* out, std::size_t capacity, double value, int decimals) {
  char buffer[400];  // the longest double in fixed notation with up to 40 decimals fits
  if (decimals < 0) decimals = 6;
  if (decimals > 40) decimals = 40;
  std::size_t n;
  if (std::isnan(value)) {
    const char* text = std::signbit(value) ? "-nan" : "nan";
    n = std::strlen(text);
    std::memcpy(buffer, text, n);
  } else {
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    n = static_cast<std::size_t>(r.ptr - buffer);
  }
  if (capacity > 0) {
    std::size_t copied = n < capacity - 1 ? n : capacity - 1;
    std::memcpy(out, buffer, copied);
    out[copied] = '\0';
  }
  return n;
}

std::string formatFixed(double value, int decimals) {
  char buffer[400];
  std::size_t n = formatFixed(buffer, sizeof buffer, value, decimals);
  return std::string(buffer, n < sizeof buffer ? n : sizeof buffer - 1);
}

}  // namespace kartivo
