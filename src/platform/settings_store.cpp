/*
 * Keeps named, typed values in batches: open loads the whole set into memory, reads and writes
 * work on that copy, and the outermost close saves it if something was written. Where the values
 * come from and go to is left to the load and save of the derived stores. A value read as another
 * type goes through its raw data, with text converted between UTF-8 and UTF-16LE. The last part
 * chooses the program's store: a replacement if one is set, else a file store for the current
 * configuration folder.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Independent of the C locale, and bytes from 0x80 up are untouched, so UTF-8 names stay intact.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to ASCII case.
std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = lowerAscii(c);
  return folded;
}

// Decodes one UTF-8 sequence at text[i]; returns the code point, or -1 for an invalid byte
// (which then stands alone). `length` receives the bytes used.
long decodeUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  // Set before the checks, so that a caller moves on by one byte after an invalid one; its loop
  // would not end otherwise.
  length = 1;
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  long cp = 0;
  // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 only values past U+10FFFF,
  // so they fall through to the invalid case with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= text.size()) return -1;
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are invalid.
  if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return -1;
  length = need + 1;
  return cp;
}

// The data of a value as the original key holds it: DWORD as 4 little-endian bytes,
// a string as UTF-16LE with its terminator, a byte string as it is.
std::vector<std::uint8_t> valueData(const SettingValue& v) {
  std::vector<std::uint8_t> data;
  switch (v.type) {
    case SettingType::Dword:
      // Lowest byte first: 0x12345678 gives 78 56 34 12.
      for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(v.dword >> (8 * k)));
      break;
    case SettingType::Bytes: data = v.bytes; break;
    case SettingType::String: {
      auto put = [&data](unsigned unit) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
      };
      for (std::size_t i = 0; i < v.text.size();) {
        std::size_t len = 0;
        long cp = decodeUtf8(v.text, i, len);
        i += len;
        // The replacement character is one unit, which agrees with the count utf16Length makes for
        // an invalid byte.
        if (cp < 0) cp = 0xFFFD;
        if (cp >= 0x10000) {
          cp -= 0x10000;
          // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
          // 0x200 give DE00.
          put(0xD800 + static_cast<unsigned>(cp >> 10));
          put(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
        } else {
          put(static_cast<unsigned>(cp));
        }
      }
      put(0);
      break;
    }
  }
  return data;
}

// Does not check its input; textFromUtf16 has already replaced lone surrogates when it calls this.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16LE data up to its first zero unit, as UTF-8.
std::string textFromUtf16(const std::vector<std::uint8_t>& data) {
  std::vector<unsigned> units;
  // An odd last byte is ignored, since it makes no whole unit.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    unsigned u = data[i] | (static_cast<unsigned>(data[i + 1]) << 8);
    if (u == 0) break;
    units.push_back(u);
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    unsigned long u = units[i];
    // A high surrogate counts only with a low one right after it, and both are then used up: D83D
    // DE00 gives 0x1F600. One that stands alone becomes U+FFFD below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = 0;
    long cp = decodeUtf8(utf8, i, len);
    i += len;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

// ---- SettingValues

const SettingValue* SettingValues::find(std::string_view name) const {
  // The pointer leads into entries_, so it must not be kept across a set, remove or clear.
  const auto it = index_.find(foldedName(name));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void SettingValues::set(std::string_view name, SettingValue value) {
  // The size before the append is the position the new entry will have. For a known name nothing
  // is inserted, and the entry keeps its first spelling and place.
  const auto [it, added] = index_.try_emplace(foldedName(name), entries_.size());
  if (added)
    entries_.emplace_back(std::string(name), std::move(value));
  else
    entries_[it->second].second = std::move(value);
}

bool SettingValues::remove(std::string_view name) {
  const auto it = index_.find(foldedName(name));
  if (it == index_.end()) return false;
  const std::size_t at = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Entries behind the removed one have moved down by one, and the index must follow or find would
  // return the wrong value.
  for (auto& [folded, position] : index_)
    if (position > at) --position;
  return true;
}

// ---- SettingsStore

bool SettingsStore::open() {
  // The values are not loaded again, so the inner batch sees what the outer one has written but
  // not yet saved.
  if (open_) {
    // A batch inside a batch (a port opened while settings are being written) shares the
    // outer one, whose close keeps the writes of both.
    ++depth_;
    return true;
  }
  // load may succeed without touching the values, as it does for a missing file, so the old ones
  // must go first.
  values_.clear();
  dirty_ = false;
  open_ = load(values_);
  if (!open_) values_.clear();
  return open_;
}

bool SettingsStore::close() {
  if (!open_) return true;
  if (depth_ > 0) {
    --depth_;
    return true;
  }
  open_ = false;
  bool kept = true;
  if (dirty_) kept = save(values_);
  // Dropped even when save failed: the writes of this batch are not tried again, and the next open
  // loads the stored values afresh.
  dirty_ = false;
  values_.clear();
  return kept;
}

std::optional<std::uint32_t> SettingsStore::readDword(std::string_view name) const {
  const SettingValue* v = open_ ? values_.find(name) : nullptr;
  if (!v) return std::nullopt;
  if (v->type == SettingType::Dword) return v->dword;
  const std::vector<std::uint8_t> data = valueData(*v);
  // Shorter data is padded with zeros: the bytes 0c 0d read as 0x0D0C, or 3340, and an empty byte
  // string as 0. The string "A" is 41 00 00 00 with its terminator and reads as 65.
  if (data.size() > 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < data.size(); ++k) value |= static_cast<std::uint32_t>(data[k]) << (8 * k);
  return value;
}

std::optional<std::string> SettingsStore::readString(std::string_view name) const {
  const SettingValue* v = open_ ? values_.find(name) : nullptr;
  if (!v) return std::nullopt;
  if (v->type == SettingType::String) {
    // 199 units and the terminator make exactly 400 bytes and pass; 200 units make 402 and count
    // as absent.
    if ((utf16Length(v->text) + 1) * 2 > kMaxStringBytes) return std::nullopt;
    return v->text;
  }
  const std::vector<std::uint8_t> data = valueData(*v);
  if (data.size() > kMaxStringBytes) return std::nullopt;
  // A DWORD 0x41 has the data 41 00 00 00 and comes back as "A".
  return textFromUtf16(data);
}

std::optional<std::vector<std::uint8_t>> SettingsStore::readBytes(std::string_view name) const {
  const SettingValue* v = open_ ? values_.find(name) : nullptr;
  if (!v) return std::nullopt;
  std::vector<std::uint8_t> data = valueData(*v);
  // For a string the terminator counts too: 24 units make 50 bytes and pass, 25 do not.
  if (data.size() > kMaxByteStringBytes) return std::nullopt;
  return data;
}

bool SettingsStore::write(std::string_view name, SettingValue value) {
  if (!open_) return false;
  values_.set(name, std::move(value));
  // Set even if the value is the same as before, so such a batch is saved as well.
  dirty_ = true;
  return true;
}

bool SettingsStore::writeDword(std::string_view name, std::uint32_t value) {
  SettingValue v;
  v.type = SettingType::Dword;
  v.dword = value;
  return write(name, std::move(v));
}

bool SettingsStore::writeString(std::string_view name, std::string_view value) {
  SettingValue v;
  v.type = SettingType::String;
  // Without a zero, find gives npos and substr takes the whole text.
  v.text = std::string(value.substr(0, value.find('\0')));
  return write(name, std::move(v));
}

bool SettingsStore::writeBytes(std::string_view name, const std::vector<std::uint8_t>& value) {
  SettingValue v;
  v.type = SettingType::Bytes;
  v.bytes = value;
  return write(name, std::move(v));
}

// ---- MemorySettingsStore

bool MemorySettingsStore::load(SettingValues& values) {
  if (!openable_) return false;
  // The batch works on a copy, so stored_ changes only through a successful save or through
  // stored() itself.
  values = stored_;
  return true;
}

bool MemorySettingsStore::save(const SettingValues& values) {
  if (saveFails_) return false;
  stored_ = values;
  ++saveCount_;
  return true;
}

// ---- the process-wide store

namespace {

std::string& configFolderOption() {
  static std::string option;
  return option;
}

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A variable that is set but empty counts as unset.
const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

// Not owned: whoever sets it must keep the store alive until it is replaced or reset to nullptr.
SettingsStore* replacementStore = nullptr;
std::unique_ptr<FileSettingsStore> fileStore;

}  // namespace

std::string configFolder() {
  if (!configFolderOption().empty()) return withSlash(configFolderOption());
  if (const char* dir = nonEmptyEnv("KARTIVO_CONFIG_DIR")) return withSlash(dir);
  // The XDG base directory rules ignore relative values of XDG_CONFIG_HOME.
  if (const char* xdg = nonEmptyEnv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return withSlash(xdg) + "kartivo/";
  std::string home;
  if (const char* h = nonEmptyEnv("HOME")) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return withSlash(home) + ".config/kartivo/";
}

void setConfigFolderOption(std::string folder) { configFolderOption() = std::move(folder); }

SettingsStore& settingsStore() {
  if (replacementStore) return *replacementStore;
  const std::string folder = configFolder();
  // A changed folder destroys the previous file store, so a reference from an earlier call must
  // not be used after such a change.
  if (!fileStore || fileStore->folder() != folder) fileStore = std::make_unique<FileSettingsStore>(folder);
  return *fileStore;
}

void setSettingsStore(SettingsStore* store) { replacementStore = store; }

}  // namespace platform
