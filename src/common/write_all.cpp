#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace kartivo {

bool writeAll(int fd, std::string_view bytes, std::size_t* written) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (written) *written = bytes.size() - left;
  return ok;
}

}  // namespace kartivo
