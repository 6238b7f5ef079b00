// The settings key kept in a text file: format, parse, atomic replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_replace.h"
#include "common/read_all.h"
#include "platform/settings_store.h"

namespace platform {

namespace {

const char* const kFileName = "settings.txt";
// The parser skips a line equal to this text; another section header has no opening quote and so
// counts as a damaged line.
const char* const kSection = "[Software\\Kartivo]";
// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxFileSize = 1 << 20;

const char hexDigits[] = "0123456789abcdef";

// Line breaks must be escaped, because the parser cuts the text at each '\n' before it looks at
// quotes. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable in the file.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Plain char may be signed; without the cast a byte from 0x80 up could be negative, pass for a
    // control character and index hexDigits below zero.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          // Two digits in each case, as parseQuoted expects: byte 0x1B becomes \x1b.
          out += hexDigits[u >> 4];
          out += hexDigits[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at line[pos] (pos at the opening quote); pos ends after the closing one.
bool parseQuoted(std::string_view line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits must lie inside the line before they are read; a text cut after "\x1" fails
        // here.
        if (pos + 2 > line.size()) return false;
        int hi = hexValue(line[pos]), lo = hexValue(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;  // no closing quote
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The form is chosen by the first characters after trimming, and the prefixes are case-sensitive.
// On failure `value` may be partly filled, so the caller must drop it.
bool parseValue(std::string_view text, SettingValue& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '"') {
    std::size_t pos = 0;
    value.type = SettingType::String;
    // parseQuoted has to run first, since it moves pos past the closing quote; after that only
    // blanks may follow.
    return parseQuoted(text, pos, value.text) && trim(text.substr(pos)).empty();
  }
  if (text.substr(0, 6) == "dword:") {
    std::string_view digits = text.substr(6);
    // Eight hex digits fill 32 bits exactly, so the loop below cannot overflow. Fewer are
    // accepted: "dword:1f" gives 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
      int d = hexValue(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    value.type = SettingType::Dword;
    value.dword = v;
    return true;
  }
  if (text.substr(0, 4) == "hex:") {
    std::string_view rest = trim(text.substr(4));
    value.type = SettingType::Bytes;
    value.bytes.clear();
    // Each turn takes two digits and then a comma: "0c, 0d" gives 12, leaves "0d" after the comma,
    // then gives 13. With nothing after "hex:" the loop is skipped and the value is an empty byte
    // string, just as formatSettingsFile writes one.
    while (!rest.empty()) {
      if (rest.size() < 2) return false;
      int hi = hexValue(rest[0]), lo = hexValue(rest[1]);
      if (hi < 0 || lo < 0) return false;
      value.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      rest = trim(rest.substr(2));
      if (rest.empty()) break;
      if (rest.front() != ',') return false;
      rest = trim(rest.substr(1));
      if (rest.empty()) return false;  // a trailing comma
    }
    return true;
  }
  return false;
}

// Creates the folder and its missing parents.
bool makeFolders(const std::string& folder) {
  std::string path;
  std::size_t pos = 0;
  // Each prefix that ends before a slash is made in turn, parents first. For "/a/b/" the empty
  // prefix is skipped, then "/a", "/a/b" and "/a/b/" are tried, the last one already existing.
  while (pos <= folder.size()) {
    std::size_t slash = folder.find('/', pos);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    pos = slash + 1;
    if (path.empty()) continue;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked to
  // be a folder.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string formatSettingsFile(const SettingValues& values) {
  std::string out =
      "; Kartivo settings, one value a line: \"Name\"=dword:hhhhhhhh, \"Name\"=\"text\" or \"Name\"=hex:hh,hh\n";
  out += kSection;
  out += '\n';
  for (const auto& [name, value] : values.entries()) {
    appendQuoted(out, name);
    out += '=';
    switch (value.type) {
      case SettingType::Dword: {
        char buf[16];
        // The cast matches %lx whatever the width of uint32_t's own type; 31 is written as
        // dword:0000001f.
        std::snprintf(buf, sizeof buf, "dword:%08lx", static_cast<unsigned long>(value.dword));
        out += buf;
        break;
      }
      case SettingType::String: appendQuoted(out, value.text); break;
      case SettingType::Bytes:
        out += "hex:";
        for (std::size_t i = 0; i < value.bytes.size(); ++i) {
          if (i) out += ',';
          out += hexDigits[value.bytes[i] >> 4];
          out += hexDigits[value.bytes[i] & 0xF];
        }
        break;
    }
    out += '\n';
  }
  return out;
}

// A bad line is skipped and only raises the flag, so the good lines around it still count. When a
// name is repeated, in whatever ASCII case, the last value wins but keeps the place and spelling
// of the first.
SettingValues parseSettingsFile(std::string_view text, bool* damaged) {
  SettingValues values;
  bool bad = false;
  // A UTF-8 byte order mark, as some editors add, would otherwise make the first line unreadable.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is still parsed: substr took everything left, and emptying the text
    // here ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line == kSection) continue;
    std::size_t pos = 0;
    std::string name;
    SettingValue value;
    if (!parseQuoted(line, pos, name)) {
      bad = true;
      continue;
    }
    std::string_view rest = trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=' || !parseValue(rest.substr(1), value)) {
      bad = true;
      continue;
    }
    values.set(name, std::move(value));
  }
  if (damaged) *damaged = bad;
  return values;
}

FileSettingsStore::FileSettingsStore(std::string folder) : folder_(std::move(folder)) {
  // filePath joins the name without a separator, so the slash must be there. configFolder returns
  // its folder in the same form, which lets settingsStore compare the two directly.
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

std::string FileSettingsStore::filePath() const { return folder_ + kFileName; }

bool FileSettingsStore::load(SettingValues& values) {
  // Cleared before the early returns, so that a failed load or a missing file does not keep the
  // flag of an earlier one.
  damaged_ = false;
  const std::string path = filePath();
  // Without blocking: a FIFO planted there would wait for a writer for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;  // no file yet: an empty key
    return false;
  }
  struct stat st {};
  // The check is made on the open descriptor, so it concerns the very file that is read next. A
  // folder can be opened for reading too and is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string text;
  const bool read = kartivo::readToEnd(fd, [&text](std::string_view chunk) {
    text.append(chunk);
    return text.size() <= kMaxFileSize;
  });
  ::close(fd);
  if (!read) return false;
  if (text.size() > kMaxFileSize) {
    // Not a settings file: an empty key, and the file is kept aside by the next save.
    damaged_ = true;
    return true;
  }
  values = parseSettingsFile(text, &damaged_);
  return true;
}

// The new text is completely written to the temporary file before the old file is touched, so a
// failure up to that point leaves the stored settings as they were.
bool FileSettingsStore::save(const SettingValues& values) {
  if (!makeFolders(folder_)) return false;
  const std::string path = filePath();
  kartivo::TemporaryFile temporary(path);
  if (!temporary.isOpen()) return false;
  temporary.setMode(0600);
  if (!temporary.writeAndClose(formatSettingsFile(values))) return false;
  if (damaged_) {
    // Keep what could not be read beside the clean file.
    const std::string bad = path + ".bad";
    ::unlink(bad.c_str());
    // A hard link keeps settings.txt in place until the final rename, and it fails if the .bad
    // name exists, hence the unlink before it. Renaming is the fallback where links do not work;
    // ENOENT means there is no old file to keep.
    if (::link(path.c_str(), bad.c_str()) == 0 || (errno != ENOENT && ::rename(path.c_str(), bad.c_str()) == 0))
      damaged_ = false;
  }
  return temporary.renameOverTarget();
}

}  // namespace platform
