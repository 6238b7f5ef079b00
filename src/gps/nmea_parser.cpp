#include "gps/nmea_parser.h"

#include <bit>
#include <cstring>
#include <limits>

#include "common/numtext.h"

namespace {

// The fastest speed an RMC may give, km/h: beyond it the sentence is damaged.
constexpr double MaxRmcSpeedKmh = 1000;

// Value of an NMEA checksum digit, or -1. NMEA writes upper case; lower case is accepted.
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ---- Fields -------------------------------------------------------------------------

// ',', '*' and the end of the text end a field's content.
struct ContentEnds {
  bool at[256] = {};
  constexpr ContentEnds() { at[static_cast<unsigned char>(',')] = at[static_cast<unsigned char>('*')] = at[0] = true; }
};
constexpr ContentEnds contentEnds;

const char* contentEnd(const char* p) {
  while (!contentEnds.at[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The start of the field after the one whose content ends at `end`, or null at the end of
// the text. Fields are separated by commas only: text after a '*' belongs to no field.
const char* nextFieldStart(const char* end) {
  while (*end != ',' && *end != '\0') ++end;
  return *end == ',' ? end + 1 : nullptr;
}

// A field as the decoders read it: cut as getField cuts it into a buffer of FieldCapacity.
struct Field {
  const char* text;
  std::size_t length;
  bool empty() const { return length == 0; }
  char first() const { return text[0]; }
};

// ---- Conversions ----------------------------------------------------------------------

// The decimal integer written by the `count` characters of `f` at `pos`, read as atoi reads
// them. Characters past the end of the field are not there: a short field gives the number
// of what remains, 0 when nothing does.
long fixedNumber(Field f, std::size_t pos, std::size_t count) {
  if (pos >= f.length) return 0;
  if (count > f.length - pos) count = f.length - pos;
  long value = 0;
  for (std::size_t i = 0; i < count; ++i) {  // all digits, the usual case
    const unsigned digit = static_cast<unsigned char>(f.text[pos + i]) - '0';
    if (digit > 9) return kartivo::textToLong(f.text + pos, count);
    value = value * 10 + static_cast<long>(digit);
  }
  return value;
}

long twoDigits(Field f, std::size_t pos) { return fixedNumber(f, pos, 2); }

// The field as a decimal number, read as atof reads it. Plain decimals ("545.4", "-12.50",
// "0133.18000"), nearly every field, skip the general conversion: a mantissa of at most 15
// digits and an exact power of ten make one correctly rounded division, which is the very
// double the general conversion gives. Anything else (exponent, spaces, hexadecimal, longer
// mantissas, text after the number) goes the general way.
double number(const char* text, std::size_t length) {
  static constexpr double powersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text;
  const char* const end = text + length;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  const char* const integerStart = p;
  for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
  if (p == integerStart) return kartivo::textToDouble(text, length);
  if (p != end && *p == '.') {
    for (++p; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++decimals) mantissa = mantissa * 10 + (*p - '0');
  }
  if (p != end || digits + decimals > 15) return kartivo::textToDouble(text, length);
  const double value = static_cast<double>(mantissa) / powersOfTen[decimals];
  return negative ? -value : value;
}

double number(Field f) { return number(f.text, f.length); }

// ddmm.mmmm (degreeDigits 2) or dddmm.mmmm (degreeDigits 3) to decimal degrees; NaN for a
// field that is not digits with at most one point ("nan", text), so no fix is taken from it.
double angle(Field f, std::size_t degreeDigits) {
  bool point = false;
  for (std::size_t i = 0; i < f.length; ++i) {
    const char c = f.text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }
  double degrees = static_cast<double>(fixedNumber(f, 0, degreeDigits));
  double minutes = 0.0;
  if (f.length > degreeDigits) minutes = number(f.text + degreeDigits, f.length - degreeDigits);
  return degrees + minutes * (1.0 / 60.0);
}

// hhmmss.ss as written: hours, minutes, seconds and the first two decimals (a receiver at
// 25 Hz gives fixes 0.04 s apart).
struct TimeOfDayField {
  std::uint8_t hour, minute, second, hundredths;
};

TimeOfDayField timeOfDayField(Field t) {
  TimeOfDayField time{static_cast<std::uint8_t>(twoDigits(t, 0)), static_cast<std::uint8_t>(twoDigits(t, 2)),
                      static_cast<std::uint8_t>(twoDigits(t, 4)), 0};
  const auto digit = [&t](std::size_t i) { return t.length > i && t.text[i] >= '0' && t.text[i] <= '9'; };
  if (t.length > 7 && t.text[6] == '.' && digit(7)) {
    time.hundredths = static_cast<std::uint8_t>((t.text[7] - '0') * 10 + (digit(8) ? t.text[8] - '0' : 0));
  }
  return time;
}

// ---- Addresses ------------------------------------------------------------------------

constexpr unsigned pair(char a, char b) { return static_cast<unsigned char>(a) << 8 | static_cast<unsigned char>(b); }

// GPS, GLONASS, Galileo, BeiDou (GB and BD), QZSS (GQ and QZ), NavIC and combined (GN).
bool decodedTalker(const char* a) {
  switch (pair(a[0], a[1])) {
    case pair('G', 'P'):
    case pair('G', 'L'):
    case pair('G', 'A'):
    case pair('G', 'B'):
    case pair('B', 'D'):
    case pair('G', 'Q'):
    case pair('Q', 'Z'):
    case pair('G', 'I'):
    case pair('G', 'N'): return true;
    default: return false;
  }
}

// A five-character address: its type after the talker, whatever the talker (the reads stop
// at the first zero); null for any other address.
const char* typeOf(const char* a) {
  if (!a[0] || !a[1] || !a[2] || !a[3] || !a[4] || a[5]) return nullptr;
  return a + 2;
}

bool isGsa(const char* type) { return type && type[0] == 'G' && type[1] == 'S' && type[2] == 'A'; }

// ---- Data characters, eight at a time -------------------------------------------------

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

// The high bit of every byte of `w` equal to `b`. Bits above the lowest one may be false
// (borrows), the lowest one is exact: enough to find the first such byte.
inline std::uint64_t bytesEqual(std::uint64_t w, std::uint8_t b) {
  const std::uint64_t v = w ^ (Ones * b);
  return (v - Ones) & ~v & Highs;
}

inline bool endsData(std::uint8_t c) { return c == '$' || c == '*' || c == '\r'; }

}  // namespace

// The data text split once, for as many fields as the decoder reads; fields past the end of
// the text read as empty.
struct CNmeaParser::FieldList {
  static constexpr int Max = 17;
  NmeaField all[Max];
  int present;
  FieldList(const char* data, int count) : present(splitFields(data, all, count < Max ? count : Max)) {}
  Field operator[](int i) const {
    if (i >= present) return {"", 0};
    const std::size_t cut = all[i].length < FieldCapacity - 1 ? all[i].length : FieldCapacity - 1;
    return {all[i].text, cut};
  }
};

// The decoded sentences, each with an example above its decoder below.
const CNmeaParser::SentenceType CNmeaParser::sentenceTypes[] = {
    {"GGA", 9, &CNmeaParser::decodeGga},
    {"GSA", 17, &CNmeaParser::decodeGsa},
    {"RMC", 11, &CNmeaParser::decodeRmc},
};

CNmeaParser::CNmeaParser() {
  state_ = WaitDollar;
  sentenceCount = 0;
  reset();
}

void CNmeaParser::reset() { fix = GpsFix{}; }

void CNmeaParser::startSentence() {
  length_ = 0;
  runningChecksum_ = 0;
  state_ = InAddress;
}

// The ordinary data characters at p (neither '$', '*' nor CR) go into dataBuffer_ and the
// checksum, up to the first other character, the end of the read, or a full buffer (one
// more character is processChar's: it makes the data too long). Returns where it stopped.
const std::uint8_t* CNmeaParser::takeData(const std::uint8_t* p, const std::uint8_t* end) {
  const std::size_t room = sizeof dataBuffer_ - 1 - length_;
  const std::size_t n = static_cast<std::size_t>(end - p) < room ? static_cast<std::size_t>(end - p) : room;
  char* out = dataBuffer_ + length_;
  std::uint64_t sum = 0;
  std::size_t k = 0;
  bool stopped = false;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 8 <= n; k += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + k, 8);
      std::memcpy(out + k, &w, 8);  // within the buffer: length_ + k + 8 <= 255
      const std::uint64_t special = bytesEqual(w, '$') | bytesEqual(w, '*') | bytesEqual(w, '\r');
      if (special) {
        const unsigned ordinary = static_cast<unsigned>(std::countr_zero(special)) / 8;  // 0 to 7
        sum ^= w & ((std::uint64_t{1} << (8 * ordinary)) - 1);
        k += ordinary;
        stopped = true;
        break;
      }
      sum ^= w;
    }
  }
  if (!stopped) {
    for (; k < n && !endsData(p[k]); ++k) {
      sum ^= p[k];
      out[k] = static_cast<char>(p[k]);
    }
  }
  sum ^= sum >> 32;
  sum ^= sum >> 16;
  sum ^= sum >> 8;
  runningChecksum_ = static_cast<std::uint8_t>(runningChecksum_ ^ sum);
  length_ = static_cast<std::uint16_t>(length_ + k);
  return p + k;
}

void CNmeaParser::feed(const std::uint8_t* bytes, unsigned count) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  while (p != end) {
    // Runs of bytes whose effect is plain (between sentences, address, data) are taken here;
    // processChar takes the byte that ends each run.
    if (state_ == WaitDollar) {
      while (p != end && *p != '$') ++p;
      if (p == end) break;
      startSentence();
      ++p;
      continue;
    }
    if (state_ == InAddress) {
      // Up to the character that ends the address, or the one that would make it too long.
      while (p != end && length_ < sizeof addressBuffer_ - 1 && *p != ',' && *p != '*' && *p != '$' && *p != '\0') {
        addressBuffer_[length_++] = static_cast<char>(*p);
        runningChecksum_ ^= *p++;
      }
      if (p == end) break;
    } else if (state_ == InData) {
      p = takeData(p, end);
      if (p == end) break;
    }
    processChar(*p++);
  }
}

void CNmeaParser::processChar(std::uint8_t c) {
  if (c == '$') {  // in every state_: whatever was being assembled was cut off
    startSentence();
    return;
  }
  switch (state_) {
    case WaitDollar: return;

    case InAddress:
      if (c == ',' || c == '*') {
        addressBuffer_[length_] = '\0';
        length_ = 0;
        runningChecksum_ ^= c;
        state_ = InData;
        return;
      }
      if (c == '\0') {  // not an address
        state_ = WaitDollar;
        return;
      }
      addressBuffer_[length_] = static_cast<char>(c);
      ++length_;
      runningChecksum_ ^= c;
      if (length_ >= sizeof addressBuffer_) state_ = WaitDollar;  // address too long
      return;

    case InData:
      if (c == '*') {
        dataBuffer_[length_] = '\0';
        state_ = ChecksumHigh;
        return;
      }
      if (c == '\r') {
        dataBuffer_[length_] = '\0';
        state_ = WaitDollar;
        dispatch(addressBuffer_, dataBuffer_);
        return;
      }
      runningChecksum_ ^= c;
      dataBuffer_[length_] = static_cast<char>(c);
      ++length_;
      if (length_ >= sizeof dataBuffer_) state_ = WaitDollar;  // data too long
      return;

    case ChecksumHigh:
    case ChecksumLow: {
      const int v = hexValue(c);
      if (v < 0) {  // not a checksum digit: the sentence was cut off
        state_ = WaitDollar;
        return;
      }
      if (state_ == ChecksumHigh) {
        receivedChecksum_ = static_cast<std::uint8_t>(v * 16);
        state_ = ChecksumLow;
        return;
      }
      receivedChecksum_ = static_cast<std::uint8_t>(receivedChecksum_ | v);
      state_ = WaitDollar;
      if (receivedChecksum_ == runningChecksum_) {
        dispatch(addressBuffer_, dataBuffer_);
      } else {
        ++checksumFailures;
      }
      return;
    }

    default: state_ = WaitDollar; return;
  }
}

void CNmeaParser::dispatch(const char* address, const char* data) {
  const char* type = typeOf(address);
  const bool gsa = isGsa(type);
  if (gsa && !previousWasGsa_) gsaRunSatellites_ = 0;  // a new run of GSA sentences
  if (type && decodedTalker(address)) {
    for (const SentenceType& t : sentenceTypes) {
      if (type[0] == t.name[0] && type[1] == t.name[1] && type[2] == t.name[2]) {
        (this->*t.decode)(FieldList(data, t.fields));
        break;
      }
    }
  }
  previousWasGsa_ = gsa;
  ++sentenceCount;
}

int CNmeaParser::splitFields(const char* data, NmeaField* fields, int maxFields) {
  int n = 0;
  const char* p = data;
  while (p && n < maxFields) {
    const char* end = contentEnd(p);
    fields[n++] = {p, static_cast<std::size_t>(end - p)};
    p = nextFieldStart(end);
  }
  return n;
}

bool CNmeaParser::getField(const char* data, int index, char* out, unsigned capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  if (index < 0) return false;
  const char* p = data;
  for (int i = 0; i < index && p; ++i) p = nextFieldStart(contentEnd(p));
  if (!p) return false;  // the text ends before that field
  std::size_t n = static_cast<std::size_t>(contentEnd(p) - p);
  if (n == 0) return false;
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, p, n);
  out[n] = '\0';
  return true;
}

// $GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//        0         1        2 3         4 5 6  7   8
void CNmeaParser::decodeGga(const FieldList& f) {
  if (const Field t = f[0]; !t.empty()) {
    const TimeOfDayField time = timeOfDayField(t);
    fix.ggaHour = time.hour;
    fix.ggaMinute = time.minute;
    fix.ggaSecond = time.second;
    fix.ggaHundredths = time.hundredths;
  }
  if (!f[1].empty()) fix.latitude = angle(f[1], 2);
  if (!f[2].empty() && f[2].first() == 'S') fix.latitude = -fix.latitude;
  if (!f[3].empty()) fix.longitude = angle(f[3], 3);
  if (!f[4].empty() && f[4].first() == 'W') fix.longitude = -fix.longitude;
  if (!f[5].empty()) fix.fixQuality = static_cast<std::uint8_t>(f[5].first() - '0');
  if (!f[6].empty()) fix.ggaSatellites = static_cast<std::uint8_t>(twoDigits(f[6], 0));
  if (!f[7].empty()) fix.hdop = number(f[7]);
  if (!f[8].empty()) fix.altitude = number(f[8]);
  if (fix.gsaCount == 0) fix.satellitesUsed = fix.ggaSatellites;  // no GSA seen: GGA's count
  ++fix.ggaCount;
}

// $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39
//        0 1 2..13                 14  15  16
void CNmeaParser::decodeGsa(const FieldList& f) {
  if (!f[0].empty()) fix.gsaMode = f[0].first();
  if (!f[1].empty()) fix.fixType = static_cast<std::uint8_t>(f[1].first() - '0');
  unsigned used = gsaRunSatellites_;
  for (int i = 0; i < 12; ++i) {
    if (const Field prn = f[i + 2]; !prn.empty()) {
      fix.satellitePrn[i] = static_cast<std::uint16_t>(twoDigits(prn, 0));
      if (fix.satellitePrn[i] > 0) ++used;
    } else {
      fix.satellitePrn[i] = 0;
    }
  }
  gsaRunSatellites_ = static_cast<std::uint16_t>(used < 0xffff ? used : 0xffff);
  fix.satellitesUsed = gsaRunSatellites_;
  fix.pdop = f[14].empty() ? 0.0 : number(f[14]);
  fix.gsaHdop = f[15].empty() ? 0.0 : number(f[15]);
  fix.vdop = f[16].empty() ? 0.0 : number(f[16]);
  ++fix.gsaCount;
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//        0      1 2        3 4         5 6     7     8      9     10
void CNmeaParser::decodeRmc(const FieldList& f) {
  if (const Field t = f[0]; !t.empty()) {
    const TimeOfDayField time = timeOfDayField(t);
    fix.rmcHour = time.hour;
    fix.rmcMinute = time.minute;
    fix.rmcSecond = time.second;
    fix.rmcHundredths = time.hundredths;
  }
  fix.status = f[1].empty() ? 'V' : f[1].first();
  if (!f[2].empty()) fix.rmcLatitude = angle(f[2], 2);
  if (!f[3].empty() && f[3].first() == 'S') fix.rmcLatitude = -fix.rmcLatitude;
  if (!f[4].empty()) fix.rmcLongitude = angle(f[4], 3);
  if (!f[5].empty() && f[5].first() == 'W') fix.rmcLongitude = -fix.rmcLongitude;
  fix.rmcHasPosition = !f[2].empty() && !f[4].empty();
  fix.speedKnots = f[6].empty() ? 0.0 : number(f[6]);
  // Faster than any car (or below 0): no speed at all, so no fix is taken from it.
  if (!(fix.speedKnots >= 0 && fix.speedKnots * 1.852 <= MaxRmcSpeedKmh))
    fix.speedKnots = std::numeric_limits<double>::quiet_NaN();
  fix.course = f[7].empty() ? 0.0 : number(f[7]);
  fix.rmcHasCourse = !f[7].empty();
  if (const Field d = f[8]; !d.empty()) {
    fix.day = static_cast<std::uint8_t>(twoDigits(d, 0));
    fix.month = static_cast<std::uint8_t>(twoDigits(d, 2));
    fix.year = static_cast<std::uint16_t>(2000 + twoDigits(d, 4));
  }
  fix.magneticVariation = f[9].empty() ? 0.0 : number(f[9]);
  if (!f[10].empty() && f[10].first() == 'W') fix.magneticVariation = -fix.magneticVariation;
  ++fix.rmcCount;
  if (fixSink) fixSink->fixCompleted(epochFix());
}

GpsFix CNmeaParser::epochFix() const {
  GpsFix epoch = fix;
  if (fix.status != 'A' || !fix.rmcHasPosition) return epoch;
  // Newer: ahead of the GGA time by less than half a day (a fix just after midnight is
  // newer than one just before it).
  constexpr std::uint32_t Day = 8640000, HalfDay = Day / 2;
  const std::uint32_t ahead = (rmcTimeOfDay(fix) + Day - ggaTimeOfDay(fix) % Day) % Day;
  if (fix.ggaCount > 0 && (ahead == 0 || ahead >= HalfDay)) return epoch;
  epoch.latitude = fix.rmcLatitude;
  epoch.longitude = fix.rmcLongitude;
  epoch.ggaHour = fix.rmcHour;
  epoch.ggaMinute = fix.rmcMinute;
  epoch.ggaSecond = fix.rmcSecond;
  epoch.ggaHundredths = fix.rmcHundredths;
  return epoch;
}
