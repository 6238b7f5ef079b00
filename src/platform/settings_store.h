#pragma once
// The settings key "Software\Kartivo": a typed value store (DWORD, string, byte string).
//
// Work is done in batches: open() begins one (the key is read, and is created lazily by the
// first write), the reads and writes follow, close() ends it and keeps what was written.
// Nothing stays open between batches. Reads keep the limits of the original key:
//   - a string that needs 400 bytes or more as UTF-16 with its terminator (200 UTF-16 units
//     or more) counts as absent;
//   - a byte string longer than 50 bytes counts as absent;
//   - a DWORD read takes the value's data whatever its type, when it fits in 4 bytes.
// Strings are UTF-8. Value names compare without regard to ASCII case, as registry names do.
// No error is ever shown: failures are reported by results only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

enum class SettingType { Dword, String, Bytes };

struct SettingValue {
  SettingType type = SettingType::Dword;
  std::uint32_t dword = 0;
  std::string text;                 // String: UTF-8, no terminator
  std::vector<std::uint8_t> bytes;  // Bytes

  bool operator==(const SettingValue&) const = default;
};

// The values of the key, in the order they were first written. find and set take constant
// time on average (an index by name folded to lower case), so a file of many names reads
// in time linear in its size; remove is linear.
class SettingValues {
 public:
  const SettingValue* find(std::string_view name) const;
  void set(std::string_view name, SettingValue value);
  bool remove(std::string_view name);
  void clear() {
    entries_.clear();
    index_.clear();
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::pair<std::string, SettingValue>>& entries() const { return entries_; }

  bool operator==(const SettingValues& other) const { return entries_ == other.entries_; }

 private:
  std::vector<std::pair<std::string, SettingValue>> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> position in entries_
};

// Largest string data a read accepts, in bytes of UTF-16 including the terminator.
inline constexpr std::size_t kMaxStringBytes = 400;
// Largest byte string a read accepts.
inline constexpr std::size_t kMaxByteStringBytes = 50;

// Number of UTF-16 code units of a UTF-8 text (an invalid byte counts as one unit).
std::size_t utf16Length(std::string_view utf8);

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Begins a batch. False when the key cannot be opened: reads then find nothing and
  // writes are dropped until the next successful open. A batch opened while another is
  // open joins it: its close keeps nothing yet, the outermost close keeps everything.
  bool open();
  // Ends the batch. Values written since open() are kept now; false when they could not
  // be (the stored values are then those from before the batch). True for a batch that
  // wrote nothing, and for a store that was not open.
  bool close();
  bool isOpen() const { return open_; }

  std::optional<std::uint32_t> readDword(std::string_view name) const;
  std::optional<std::string> readString(std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> readBytes(std::string_view name) const;

  // False when no batch is open. A string is cut at an embedded zero, as the key stores it.
  bool writeDword(std::string_view name, std::uint32_t value);
  bool writeString(std::string_view name, std::string_view value);
  bool writeBytes(std::string_view name, const std::vector<std::uint8_t>& value);

  // The values of the open batch (for inspection and tools).
  const SettingValues& values() const { return values_; }

 protected:
  // Reads the stored values into `values`; false when the key cannot be opened.
  virtual bool load(SettingValues& values) = 0;
  // Stores `values` as the whole key; false when nothing could be kept.
  virtual bool save(const SettingValues& values) = 0;

 private:
  bool write(std::string_view name, SettingValue value);

  SettingValues values_;
  bool open_ = false;
  bool dirty_ = false;
  int depth_ = 0;  // batches opened inside the outermost one
};

// Opens a batch on construction and closes it on destruction.
class SettingsBatch {
 public:
  explicit SettingsBatch(SettingsStore& store) : store_(store), opened_(store.open()) {}
  ~SettingsBatch() { close(); }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

  bool isOpen() const { return opened_; }
  SettingsStore* operator->() { return &store_; }
  SettingsStore& store() { return store_; }
  // Ends the batch early; the result of SettingsStore::close (false when not open).
  bool close() {
    if (!opened_) return false;
    opened_ = false;
    return store_.close();
  }

 private:
  SettingsStore& store_;
  bool opened_;
};

// A store in memory, for tests and for tools that must not touch the user's settings.
class MemorySettingsStore : public SettingsStore {
 public:
  // An unopenable store behaves like a key that cannot be opened or created.
  void setOpenable(bool openable) { openable_ = openable; }
  // A failing store opens and reads, but keeps nothing that is written.
  void setSaveFails(bool fails) { saveFails_ = fails; }
  // The stored values (outside any batch).
  const SettingValues& stored() const { return stored_; }
  SettingValues& stored() { return stored_; }
  int saveCount() const { return saveCount_; }

 protected:
  bool load(SettingValues& values) override;
  bool save(const SettingValues& values) override;

 private:
  SettingValues stored_;
  bool openable_ = true;
  bool saveFails_ = false;
  int saveCount_ = 0;
};

// The key kept in one text file, "settings.txt" in a folder, one value a line:
//   [Software\Kartivo]
//   "Ajout"=dword:00000001
//   "Fichier"="circuit"
//   "ParamOBD"=hex:0c,0d
// Blank lines and lines starting with ';' or '#' are comments. In a quoted name or string,
// \\ \" \n \r \t and \xHH stand for the character; other bytes are as they are (UTF-8).
// A batch reads the whole file; a batch that wrote replaces it atomically (a kartivo::
// TemporaryFile, fsync, rename; mode 0600), creating the folder when needed. A missing file is an
// empty key. Lines that cannot be understood are skipped; a later save writes a clean file
// and keeps the damaged one beside it as "settings.txt.bad". A file that cannot be read
// (no permission, a folder in its place) makes the key unopenable.
class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string folder);
  const std::string& folder() const { return folder_; }
  std::string filePath() const;
  // True when the last load found lines it could not understand.
  bool lastLoadDamaged() const { return damaged_; }

 protected:
  bool load(SettingValues& values) override;
  bool save(const SettingValues& values) override;

 private:
  std::string folder_;
  bool damaged_ = false;
};

// The text of the settings file for these values, and the values of a text
// (`damaged` is set when lines were skipped).
std::string formatSettingsFile(const SettingValues& values);
SettingValues parseSettingsFile(std::string_view text, bool* damaged);

// The folder of the settings file: the command-line option when given (see
// setConfigFolderOption), else $KARTIVO_CONFIG_DIR, else $XDG_CONFIG_HOME/kartivo, else
// ~/.config/kartivo. It ends with '/'.
std::string configFolder();
// The folder given on the command line; empty means none.
void setConfigFolderOption(std::string folder);

// The program's settings store: a FileSettingsStore on configFolder(), made at first use,
// unless setSettingsStore has put another in its place (nullptr goes back to the file).
SettingsStore& settingsStore();
void setSettingsStore(SettingsStore* store);

}  // namespace platform
