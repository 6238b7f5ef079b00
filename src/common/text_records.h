#pragma once
// Reading the system's semicolon-separated text files (results, track, trajectory log,
// performance files): line by line, then field by field.
//
// Line ends: CR LF as the system writes them, and also a lone LF or a lone CR, so files
// edited or converted elsewhere read line by line instead of as one endless line.
// A line longer than MaxLineLength bytes keeps its first MaxLineLength bytes; the rest up
// to its line end is skipped (truncated() tells). Any byte, NUL included, is kept as is.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kartivo {

class TextLineReader {
 public:
  static constexpr std::size_t MaxLineLength = 64 * 1024;

  TextLineReader() = default;
  // Reads from memory; the bytes must outlive the reader.
  explicit TextLineReader(std::string_view bytes);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  static constexpr int NotRegularFile = -1;

  // Opens a regular file for reading, without blocking (closing any file opened before).
  // False when it cannot, or when the path names anything else (a folder, a FIFO, a
  // device): error() then tells why, an errno value or NotRegularFile.
  bool open(const std::string& path);
  int error() const { return error_; }
  bool isOpen() const { return fd_ >= 0 || memory_; }
  void close();

  // The next line, without its line end. True when a line end was read after it; false
  // when the data ended first (`line` then holds the bytes before the end, maybe none).
  bool readLine(std::string& line);
  // The line given by the last readLine was cut at MaxLineLength.
  bool truncated() const { return truncated_; }

 private:
  int nextByte();  // -1 at the end or on a read error
  void pushBack(int byte) { pending_ = byte; }

  int fd_ = -1;
  int error_ = 0;
  bool memory_ = false;
  std::string_view data_;
  std::size_t position_ = 0;
  std::string buffer_;
  int pending_ = -1;
  bool truncated_ = false;
};

// The lines of `bytes` as TextLineReader gives them, in one pass: f(line, truncated) for
// each one, the bytes after the last line end included (maybe none).
template <class F>
void forEachTextLine(std::string_view bytes, F&& f);

// The lines of a file opened as TextLineReader opens it, read block by block, so that a long
// file is never held whole: forEachLine gives them as forEachTextLine gives those of the
// whole file.
class TextFileLines {
 public:
  explicit TextFileLines(std::size_t blockSize = 1 << 20);
  ~TextFileLines();
  TextFileLines(const TextFileLines&) = delete;
  TextFileLines& operator=(const TextFileLines&) = delete;

  // False when the file cannot be opened; error() then tells why, as TextLineReader's.
  bool open(const std::string& path);
  int error() const { return error_; }
  // The file's size when opened, and its first block (read at open), for estimates.
  std::size_t fileSize() const { return fileSize_; }
  std::string_view firstBlock() const { return std::string_view(buffer_.data(), filled_); }

  template <class F>
  void forEachLine(F&& f);

 private:
  bool readBlock();  // appends up to a block after the bytes held; false at the end
  std::size_t blockSize_;
  int fd_ = -1;
  int error_ = 0;
  std::size_t fileSize_ = 0;
  std::string buffer_;
  std::size_t filled_ = 0;
};

// Why `path` cannot be opened as TextLineReader opens it: 0 when it can, else an errno value
// or TextLineReader::NotRegularFile.
int regularFileError(const std::string& path);
// That reason naming the file: "PATH: not a regular file", "PATH: Permission denied" ...
// (in French "PATH : ...").
std::string fileErrorText(const std::string& path, int error, bool french);

// The fields of a line one after the other, cut at each ';', without storing them.
class TextFieldCursor {
 public:
  explicit TextFieldCursor(std::string_view line) : line_(line) {}
  // The next field; false past the last one.
  bool next(std::string_view& field) {
    if (done_) return false;
    const std::size_t cut = line_.find(';', position_);
    if (cut == std::string_view::npos) {
      field = line_.substr(position_);
      done_ = true;
    } else {
      field = line_.substr(position_, cut - position_);
      position_ = cut + 1;
    }
    return true;
  }
  // The field given last was the line's last.
  bool atEnd() const { return done_; }
  // What follows the field given last; empty at the end.
  std::string_view rest() const { return done_ ? std::string_view() : line_.substr(position_); }

 private:
  std::string_view line_;
  std::size_t position_ = 0;
  bool done_ = false;
};

// A line cut at each ';'. Fields are taken from the left; the last field runs to the end
// of the line; a field past the last one is empty. The views point into the line given.
class TextFields {
 public:
  explicit TextFields(std::string_view line);
  std::size_t size() const { return fields_.size(); }
  std::string_view operator[](std::size_t index) const {
    return index < fields_.size() ? fields_[index] : std::string_view();
  }
  // Decimal conversions in the "C" locale; an empty or missing field gives 0.
  double number(std::size_t index) const;
  long integer(std::size_t index) const;

 private:
  std::vector<std::string_view> fields_;
};

namespace detail {
// The lines of `bytes`; the fragment after the last line end only when `fragment`. The
// bytes up to the last line end: the end of the last line is its line end.
template <class F>
void forEachLine(std::string_view bytes, bool fragment, F& f) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const auto find = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  // The next LF and the next CR, each searched again only once passed.
  const char* lf = find(begin, '\n');
  const char* cr = find(begin, '\r');
  for (const char* p = begin;;) {
    if (lf < p) lf = find(p, '\n');
    if (cr < p) cr = find(p, '\r');
    const char* const stop = lf < cr ? lf : cr;
    const auto length = static_cast<std::size_t>(stop - p);
    const bool cut = length > TextLineReader::MaxLineLength;
    if (stop == end && !fragment) return;
    f(std::string_view(p, cut ? TextLineReader::MaxLineLength : length), cut);
    if (stop == end) return;
    p = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
  }
}
}  // namespace detail

template <class F>
void forEachTextLine(std::string_view bytes, F&& f) {
  detail::forEachLine(bytes, true, f);
}

template <class F>
void TextFileLines::forEachLine(F&& f) {
  constexpr std::size_t Kept = TextLineReader::MaxLineLength + 1;  // a line cut shows one byte more
  bool skipping = false;  // the line held is past Kept bytes: the rest of it up to its end is dropped
  for (;;) {
    if (!skipping) {
      // Whole lines up to the last line end, but for a CR ending the bytes (an LF may follow).
      std::size_t usable = filled_;
      if (usable > 0 && buffer_[usable - 1] == '\r') --usable;
      std::size_t cut = usable;
      while (cut > 0 && buffer_[cut - 1] != '\n' && buffer_[cut - 1] != '\r') --cut;
      if (cut > 0) {
        detail::forEachLine(std::string_view(buffer_.data(), cut), false, f);
        std::memmove(buffer_.data(), buffer_.data() + cut, filled_ - cut);
        filled_ -= cut;
      }
      if (filled_ > Kept + 1 || (filled_ > Kept && buffer_[filled_ - 1] != '\r')) {
        // A line longer than the limit: Kept bytes of it, and its line end when that is the CR.
        const bool endsHere = buffer_[filled_ - 1] == '\r';
        filled_ = Kept;
        if (endsHere) buffer_[filled_++] = '\r';
        skipping = !endsHere;
      }
    }
    const std::size_t held = filled_;
    if (!readBlock()) break;
    if (skipping) {
      const char* const to = buffer_.data() + filled_;
      const char* end = buffer_.data() + held;
      while (end < to && *end != '\n' && *end != '\r') ++end;
      const auto rest = static_cast<std::size_t>(to - end);
      std::memmove(buffer_.data() + held, end, rest);
      filled_ = held + rest;
      skipping = rest == 0;
    }
  }
  detail::forEachLine(std::string_view(buffer_.data(), filled_), true, f);
  filled_ = 0;
}

}  // namespace kartivo
