#include "gps/nmea_parser.h"

#include <cstring>

#include "common/numtext.h"

namespace {

// Value of an NMEA checksum digit, or -1. NMEA writes upper case; lower case is accepted.
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The decimal integer written by the `count` characters of `field` at `pos`, read as atoi
// reads them. Characters past the end of the field are not there: a short field gives
// the number of what remains, 0 when nothing does.
long fixedNumber(const char* field, std::size_t pos, std::size_t count) {
  std::size_t len = std::strlen(field);
  if (pos >= len) return 0;
  if (count > len - pos) count = len - pos;
  return kartivo::textToLong(field + pos, count);
}

long twoDigits(const char* field, std::size_t pos) { return fixedNumber(field, pos, 2); }

// ddmm.mmmm (degreeDigits 2) or dddmm.mmmm (degreeDigits 3) to decimal degrees.
double angle(const char* field, std::size_t degreeDigits) {
  double degrees = static_cast<double>(fixedNumber(field, 0, degreeDigits));
  double minutes = 0.0;
  if (std::strlen(field) > degreeDigits) minutes = kartivo::textToDouble(field + degreeDigits);
  return degrees + minutes * (1.0 / 60.0);
}

double number(const char* field) { return kartivo::textToDouble(field); }

}  // namespace

CNmeaParser::CNmeaParser() {
  state = WaitDollar;
  sentenceCount = 0;
  reset();
}

void CNmeaParser::reset() { fix = GpsFix{}; }

bool CNmeaParser::feed(const std::uint8_t* bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) processChar(bytes[i]);
  return true;
}

void CNmeaParser::processChar(std::uint8_t c) {
  switch (state) {
    case WaitDollar:
      if (c == '$') {
        length = 0;
        runningChecksum = 0;
        state = InAddress;
      }
      return;

    case InAddress:
      if (c == ',' || c == '*') {
        addressBuffer[length] = '\0';
        length = 0;
        runningChecksum ^= c;
        state = InData;
        return;
      }
      addressBuffer[length] = static_cast<char>(c);
      ++length;
      runningChecksum ^= c;
      if (length >= sizeof addressBuffer) state = WaitDollar;  // address too long
      return;

    case InData:
      if (c == '*') {
        dataBuffer[length] = '\0';
        state = ChecksumHigh;
        return;
      }
      if (c == '\r') {
        dataBuffer[length] = '\0';
        state = WaitDollar;
        dispatch(addressBuffer, dataBuffer);
        return;
      }
      runningChecksum ^= c;
      dataBuffer[length] = static_cast<char>(c);
      ++length;
      if (length >= sizeof dataBuffer) state = WaitDollar;  // data too long
      return;

    case ChecksumHigh:
    case ChecksumLow: {
      int v = hexValue(c);
      if (v < 0) {
        // Not a checksum digit: the sentence was cut off. Drop it; the character may
        // begin the next sentence (glued sentences).
        state = WaitDollar;
        processChar(c);
        return;
      }
      if (state == ChecksumHigh) {
        receivedChecksum = static_cast<std::uint8_t>(v * 16);
        state = ChecksumLow;
        return;
      }
      receivedChecksum = static_cast<std::uint8_t>(receivedChecksum | v);
      state = WaitDollar;
      if (receivedChecksum == runningChecksum) dispatch(addressBuffer, dataBuffer);
      return;
    }

    default: state = WaitDollar; return;
  }
}

bool CNmeaParser::dispatch(const char* address, const char* data) {
  if (std::strcmp(address, "GPGGA") == 0) {
    parseGga(data);
  } else if (std::strcmp(address, "GPGSA") == 0) {
    parseGsa(data);
  } else if (std::strcmp(address, "GPRMC") == 0) {
    parseRmc(data);
  }
  ++sentenceCount;
  return true;
}

bool CNmeaParser::getField(const char* data, int index, char* out, unsigned capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  if (index < 0) return false;
  const char* p = data;
  if (index > 0) {
    int commas = 0;
    while (*p != '\0' && commas < index) {
      if (*p == ',') ++commas;
      ++p;
    }
    if (commas < index) return false;  // the text ends before that comma
  }
  if (*p == '\0' || *p == ',' || *p == '*') return false;  // empty field
  unsigned n = 0;
  while (p[n] != '\0' && p[n] != ',' && p[n] != '*' && n < capacity - 1) {
    out[n] = p[n];
    ++n;
  }
  out[n] = '\0';
  return true;
}

// $GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//        0         1        2 3         4 5 6  7   8
void CNmeaParser::parseGga(const char* data) {
  char f[FieldCapacity];
  if (getField(data, 0, f, FieldCapacity)) {
    fix.ggaHour = static_cast<std::uint8_t>(twoDigits(f, 0));
    fix.ggaMinute = static_cast<std::uint8_t>(twoDigits(f, 2));
    fix.ggaSecond = static_cast<std::uint8_t>(twoDigits(f, 4));
    fix.ggaHundredths = 0;
    if (std::strlen(f) > 6 && f[6] == '.' && f[7] >= '0' && f[7] <= '9')
      fix.ggaHundredths = static_cast<std::uint8_t>((f[7] - '0') * 10);
  }
  if (getField(data, 1, f, FieldCapacity)) fix.latitude = angle(f, 2);
  if (getField(data, 2, f, FieldCapacity) && f[0] == 'S') fix.latitude = -fix.latitude;
  if (getField(data, 3, f, FieldCapacity)) fix.longitude = angle(f, 3);
  if (getField(data, 4, f, FieldCapacity) && f[0] == 'W') fix.longitude = -fix.longitude;
  if (getField(data, 5, f, FieldCapacity)) fix.fixQuality = static_cast<std::uint8_t>(f[0] - '0');
  if (getField(data, 6, f, FieldCapacity)) fix.ggaSatellites = static_cast<std::uint8_t>(twoDigits(f, 0));
  if (getField(data, 7, f, FieldCapacity)) fix.hdop = number(f);
  if (getField(data, 8, f, FieldCapacity)) fix.altitude = number(f);
  ++fix.ggaCount;
}

// $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39
//        0 1 2..13                 14  15  16
void CNmeaParser::parseGsa(const char* data) {
  char f[FieldCapacity];
  if (getField(data, 0, f, FieldCapacity)) fix.gsaMode = f[0];
  if (getField(data, 1, f, FieldCapacity)) fix.fixType = static_cast<std::uint8_t>(f[0] - '0');
  fix.satellitesUsed = 0;
  for (int i = 0; i < 12; ++i) {
    if (getField(data, i + 2, f, FieldCapacity)) {
      fix.satellitePrn[i] = static_cast<std::uint16_t>(twoDigits(f, 0));
      if (fix.satellitePrn[i] > 0) ++fix.satellitesUsed;
    } else {
      fix.satellitePrn[i] = 0;
    }
  }
  fix.pdop = getField(data, 14, f, FieldCapacity) ? number(f) : 0.0;
  fix.gsaHdop = getField(data, 15, f, FieldCapacity) ? number(f) : 0.0;
  fix.vdop = getField(data, 16, f, FieldCapacity) ? number(f) : 0.0;
  ++fix.gsaCount;
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//        0      1 2        3 4         5 6     7     8      9     10
void CNmeaParser::parseRmc(const char* data) {
  char f[FieldCapacity];
  if (getField(data, 0, f, FieldCapacity)) {
    fix.rmcHour = static_cast<std::uint8_t>(twoDigits(f, 0));
    fix.rmcMinute = static_cast<std::uint8_t>(twoDigits(f, 2));
    fix.rmcSecond = static_cast<std::uint8_t>(twoDigits(f, 4));
  }
  fix.status = getField(data, 1, f, FieldCapacity) ? f[0] : 'V';
  if (getField(data, 2, f, FieldCapacity)) fix.rmcLatitude = angle(f, 2);
  if (getField(data, 3, f, FieldCapacity) && f[0] == 'S') fix.rmcLatitude = -fix.rmcLatitude;
  if (getField(data, 4, f, FieldCapacity)) fix.rmcLongitude = angle(f, 3);
  if (getField(data, 5, f, FieldCapacity) && f[0] == 'W') fix.rmcLongitude = -fix.rmcLongitude;
  fix.speedKnots = getField(data, 6, f, FieldCapacity) ? number(f) : 0.0;
  fix.course = getField(data, 7, f, FieldCapacity) ? number(f) : 0.0;
  if (getField(data, 8, f, FieldCapacity)) {
    fix.day = static_cast<std::uint8_t>(twoDigits(f, 0));
    fix.month = static_cast<std::uint8_t>(twoDigits(f, 2));
    fix.year = static_cast<std::uint16_t>(2000 + twoDigits(f, 4));
  }
  fix.magneticVariation = getField(data, 9, f, FieldCapacity) ? number(f) : 0.0;
  if (getField(data, 10, f, FieldCapacity) && f[0] == 'W') fix.magneticVariation = -fix.magneticVariation;
  ++fix.rmcCount;
}
