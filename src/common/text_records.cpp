#include "common/text_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/numtext.h"
#include "common/read_all.h"

namespace kartivo {

namespace {
constexpr std::size_t ChunkSize = 16 * 1024;
}

TextLineReader::TextLineReader(std::string_view bytes) : memory_(true), data_(bytes) {}

TextLineReader::~TextLineReader() { close(); }

namespace {

// A regular file opened for reading without blocking (a FIFO has no writer, a device may
// never end), or -1 with the reason in `error` (NotRegularFile for anything else).
int openRegular(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = TextLineReader::NotRegularFile;
    ::close(fd);
    return -1;
  }
  error = 0;
  return fd;
}

}  // namespace

bool TextLineReader::open(const std::string& path) {
  close();
  fd_ = openRegular(path, error_);
  return fd_ >= 0;
}

int regularFileError(const std::string& path) {
  int error = 0;
  const int fd = openRegular(path, error);
  if (fd >= 0) ::close(fd);
  return error;
}

TextFileLines::TextFileLines(std::size_t blockSize) : blockSize_(blockSize < 1 ? 1 : blockSize) {}

TextFileLines::~TextFileLines() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextFileLines::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  filled_ = 0;
  fd_ = openRegular(path, error_);
  if (fd_ < 0) return false;
  struct stat st {};
  fileSize_ = ::fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // Room for a block after the longest line held.
  buffer_.resize(blockSize_ + TextLineReader::MaxLineLength + 2);
  readBlock();
  return true;
}

bool TextFileLines::readBlock() {
  if (fd_ < 0) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + filled_, blockSize_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  filled_ += static_cast<std::size_t>(n);
  return true;
}

std::string fileErrorText(const std::string& path, int error, bool french) {
  if (error == TextLineReader::NotRegularFile)
    return path + (french ? " : ce n'est pas un fichier ordinaire" : ": not a regular file");
  return path + (french ? " : " : ": ") + std::strerror(error);
}

void TextLineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = false;
  data_ = {};
  position_ = 0;
  buffer_.clear();
  pending_ = -1;
}

int TextLineReader::nextByte() {
  if (pending_ >= 0) {
    const int byte = pending_;
    pending_ = -1;
    return byte;
  }
  if (position_ >= data_.size()) {
    if (fd_ < 0) return -1;
    buffer_.resize(ChunkSize);
    const ssize_t n = readSome(fd_, buffer_.data(), buffer_.size());
    if (n <= 0) {
      buffer_.clear();
      data_ = {};
      position_ = 0;
      return -1;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    data_ = buffer_;
    position_ = 0;
  }
  return static_cast<unsigned char>(data_[position_++]);
}

bool TextLineReader::readLine(std::string& line) {
  line.clear();
  truncated_ = false;
  for (;;) {
    const int byte = nextByte();
    if (byte < 0) return false;
    if (byte == '\n') return true;
    if (byte == '\r') {
      const int following = nextByte();
      if (following >= 0 && following != '\n') pushBack(following);
      return true;
    }
    if (line.size() < MaxLineLength) {
      line.push_back(static_cast<char>(byte));
    } else {
      truncated_ = true;
    }
  }
}

TextFields::TextFields(std::string_view line) {
  TextFieldCursor cursor(line);
  for (std::string_view field; cursor.next(field);) fields_.push_back(field);
}

double TextFields::number(std::size_t index) const {
  const std::string_view field = (*this)[index];
  return textToDouble(field.data(), field.size());
}

long TextFields::integer(std::size_t index) const {
  const std::string_view field = (*this)[index];
  return textToLong(field.data(), field.size());
}

}  // namespace kartivo
