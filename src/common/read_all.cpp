#include "common/read_all.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kartivo {

ssize_t readSome(int fd, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool readToEnd(int fd, const std::function<bool(std::string_view chunk)>& consume) {
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t n = readSome(fd, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0 || !consume(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return true;
  }
}

}  // namespace kartivo
