#pragma once
// An independent reading of NMEA text for tests, written from the rules rather than from
// the parser: the text is cut at every '$' (a '$' always starts a sentence), and each piece
// is judged on its own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace nmeascan {

inline std::filesystem::path dataFolder() {
  return std::filesystem::path(KARTIVO_SOURCE_DIR) / ".." / "shared" / "data";
}

struct Piece {
  std::string address;  // up to the first ',' or '*'
  std::string data;     // after it, up to the first '*' or CR (or the end of the piece)
  bool valid = false;   // a sentence the parser must hand on
};

inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Every piece of text that starts with '$', in order. Valid: an address of 1 to 7
// characters without a zero byte (an empty one too), data of at most 255 characters ended
// by a CR, or by '*' and two hexadecimal digits equal to the XOR of everything between
// '$' and '*'.
inline std::vector<Piece> pieces(const std::string& text) {
  std::vector<Piece> out;
  std::size_t start = text.find('$');
  while (start != std::string::npos) {
    std::size_t next = text.find('$', start + 1);
    const std::string piece = text.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
    start = next;
    Piece p;
    const std::size_t a = piece.find_first_of(",*");
    p.address = piece.substr(0, a);
    if (a == std::string::npos) {
      out.push_back(p);
      continue;
    }
    const std::size_t d = piece.find_first_of("*\r", a + 1);
    p.data = piece.substr(a + 1, d == std::string::npos ? std::string::npos : d - a - 1);
    bool good = p.address.size() <= 7 && p.address.find('\0') == std::string::npos && p.data.size() <= 255 &&
                d != std::string::npos;
    if (good && piece[d] == '*') {
      unsigned char sum = 0;
      for (std::size_t i = 0; i < d; ++i) sum ^= static_cast<unsigned char>(piece[i]);
      good = d + 2 < piece.size() && hexDigit(piece[d + 1]) >= 0 && hexDigit(piece[d + 2]) >= 0 &&
             hexDigit(piece[d + 1]) * 16 + hexDigit(piece[d + 2]) == sum;
    }
    p.valid = good;
    out.push_back(p);
  }
  return out;
}

inline bool decodedTalker(const std::string& address) {
  static const char* const talkers[] = {"GP", "GL", "GA", "GB", "BD", "GQ", "QZ", "GI", "GN"};
  if (address.size() != 5) return false;
  for (const char* t : talkers)
    if (address.compare(0, 2, t) == 0) return true;
  return false;
}

// "GGA", "GSA" or "RMC" when the parser decodes the address, else "".
inline std::string decodedType(const std::string& address) {
  if (!decodedTalker(address)) return "";
  const std::string type = address.substr(2);
  return type == "GGA" || type == "GSA" || type == "RMC" ? type : "";
}

// The fields of a data text, split at every comma.
inline std::vector<std::string> fields(const std::string& data) {
  std::vector<std::string> out(1);
  for (char c : data) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Channels 1 to 12 of a GSA (fields 2 to 13) with a PRN: its first two characters read as
// a number that is not 0 (what a 16-bit entry holds above 0).
inline int gsaUsed(const std::string& data) {
  const std::vector<std::string> f = fields(data);
  int used = 0;
  for (std::size_t i = 2; i < 14 && i < f.size(); ++i) {
    std::string prn = f[i].substr(0, f[i].find('*')).substr(0, 2);
    if (!prn.empty() && std::atoi(prn.c_str()) != 0) ++used;
  }
  return used;
}

struct Expected {
  int gga = 0, gsa = 0, rmc = 0, all = 0;
  std::vector<int> satellitesAtRmc;  // the GSA count in force at each RMC (GGA's before any GSA)
};

// What the parser must decode from a text, and the satellites used at each RMC: consecutive
// GSA sentences of any talker make a run, in which those of the decoded talkers add up; any
// other sentence ends the run. Until the first decoded GSA, GGA's count of satellites
// (field 7, its first two characters) is the one in force.
inline Expected expect(const std::string& text) {
  Expected e;
  int satellites = 0, run = 0, ggaSatellites = 0;
  bool previousWasGsa = false;
  for (const Piece& p : pieces(text)) {
    if (!p.valid) continue;
    ++e.all;
    const std::string type = decodedType(p.address);
    if (type == "GGA") {
      ++e.gga;
      const std::vector<std::string> f = fields(p.data.substr(0, p.data.find('\0')));
      const std::string count = f.size() > 6 ? f[6].substr(0, f[6].find('*')) : "";
      if (!count.empty()) ggaSatellites = std::atoi(count.substr(0, 2).c_str());
      if (e.gsa == 0) satellites = ggaSatellites;
    }
    const bool gsa = p.address.size() == 5 && p.address.compare(2, 3, "GSA") == 0;
    if (gsa && !previousWasGsa) run = 0;
    if (type == "GSA") {
      ++e.gsa;
      // The decoders read the data as text: a zero byte ends it.
      run += gsaUsed(p.data.substr(0, p.data.find('\0')));
      satellites = run;
    }
    if (type == "RMC") {
      ++e.rmc;
      e.satellitesAtRmc.push_back(satellites);
    }
    previousWasGsa = gsa;
  }
  return e;
}

}  // namespace nmeascan
