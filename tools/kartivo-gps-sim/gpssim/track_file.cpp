/*
 * Formats a start line as a results-file line and replaces files on disk in one step.
 * trackFileLine converts both ends to planar metres and writes them beside the degrees;
 * writeFileAtomically is independent of that format and takes any text.
 */
#include "gpssim/track_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/numtext.h"
#include "timing/geometry.h"

namespace gpssim {

std::string trackFileLine(GeoPoint startA, GeoPoint startB, double altitude) {
  const PlanarPosition a = geodeticToPlanar(startA.latitude, startA.longitude, altitude);
  const PlanarPosition b = geodeticToPlanar(startB.latitude, startB.longitude, altitude);
  // The order is the file format: each start pair is repeated as the finish pair.
  const double fields[20] = {
      a.X, a.Y, b.X, b.Y, a.X, a.Y, b.X, b.Y,
      startA.latitude, startA.longitude, altitude, startB.latitude, startB.longitude, altitude,
      startA.latitude, startA.longitude, altitude, startB.latitude, startB.longitude, altitude,
  };
  std::string line;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) line += ';';
    line += kartivo::formatFixed(fields[i], 6);
  }
  return line + "\r\n";
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + temporary + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    // write may take fewer bytes than asked, so the rest goes out in the next round.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace gpssim
