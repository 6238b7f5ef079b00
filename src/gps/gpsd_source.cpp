/*
 * Connects to a gpsd daemon over TCP and passes on only the NMEA and AIS lines it relays. open()
 * parses the port text into address_ and hands over to connectTo(), which reopen() also uses, so a
 * retry goes to the address kept from the last open(). Once connected, read() filters the stream
 * in place, with state that lasts from one call to the next. When the connection ends, read()
 * closes the descriptor and sets lost_.
 */
#include "gps/gpsd_source.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/serial_device.h"

bool parseGpsdAddress(const std::string& text, GpsdAddress& address) {
  if (!isGpsdPortText(text)) return false;
  std::string rest = text.substr(7);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  GpsdAddress a;
  std::string portPart;
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    a.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portPart = after.substr(1);
      if (portPart.empty()) return false;
    }
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      portPart = rest.substr(colon + 1);
      rest = rest.substr(0, colon);
      if (portPart.empty()) return false;
    }
    if (!rest.empty()) a.host = rest;
  }
  if (a.host.empty()) a.host = "localhost";
  if (!portPart.empty()) {
    // At most five digits reach std::stoi, so it cannot overflow or throw; 99999 gets through here
    // and fails the range test below.
    if (portPart.size() > 5 || portPart.find_first_not_of("0123456789") != std::string::npos) return false;
    const int port = std::stoi(portPart);
    if (port < 1 || port > 65535) return false;
    a.port = port;
  }
  // Written only once the whole text has been accepted: a rejected text leaves the caller's
  // address as it was.
  address = a;
  return true;
}

bool CGpsdSource::fail(const std::string& reason, bool silent) {
  // Recorded even when silent, so lastOpenProblem() can explain a quiet retry.
  problem_ = portText_ + ": " + reason;
  if (silent) return false;
  platform::MessageBoxService* box = messages_ ? messages_ : platform::messageBoxService();
  platform::PrintingMessageBox fallback;
  if (!box) box = &fallback;
  box->show(platform::applicationTitle(), platform::kSerialNotFound, platform::MessageButtons::Ok,
            platform::MessageIcon::Error);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem_.c_str());
  return false;
}

bool CGpsdSource::open(const std::string& portText, int /*baudRate*/, bool silent) {
  close();
  lost_ = false;
  portText_ = portText;
  if (!parseGpsdAddress(portText, address_)) return fail("not a gpsd address (gpsd://HOST[:PORT])", silent);
  return connectTo(silent);
}

bool CGpsdSource::connectTo(bool silent) {
  close();
  problem_.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address_.port);
  if (const int e = ::getaddrinfo(address_.host.c_str(), service.c_str(), &hints, &found); e != 0)
    return fail(std::string("unknown host: ") + ::gai_strerror(e), silent);
  std::string reason = "cannot connect";
  for (addrinfo* ai = found; ai && fd_ < 0; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int error = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        // The socket is non-blocking, so connect usually reports EINPROGRESS; poll then limits the
        // wait, separately for each address tried.
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, ConnectWaitMs);
        socklen_t length = sizeof error;
        // Writable does not mean connected: SO_ERROR holds the outcome, and a 0 there replaces
        // EINPROGRESS and lets this descriptor be kept.
        if (ready <= 0)
          error = ETIMEDOUT;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
          error = errno;
      }
    }
    if (error != 0) {
      reason = error == ECONNREFUSED ? "connection refused" : std::strerror(error);
      ::close(fd);
      continue;
    }
    fd_ = fd;
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) return fail(reason, silent);
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const std::size_t length = std::strlen(WatchCommand);
  // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE; a partial
  // send counts as failure too.
  if (::send(fd_, WatchCommand, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
    close();
    return fail("the watch request could not be sent", silent);
  }
  // A new connection begins at a line start, whatever partial line the previous one ended on.
  atLineStart_ = true;
  passing_ = false;
  lost_ = false;
  return true;
}

int CGpsdSource::read(std::uint8_t* buffer, int maxBytes) {
  if (fd_ < 0 || !buffer || maxBytes <= 0) return 0;
  const ssize_t n = ::recv(fd_, buffer, static_cast<std::size_t>(maxBytes), MSG_DONTWAIT);
  // maxBytes is above 0 here, so a 0 from recv can only mean the peer closed.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    // gpsd closed the connection (it stopped) or the connection broke.
    close();
    lost_ = true;
    return 0;
  }
  if (n < 0) return 0;
  // gpsd's JSON reports ({"class":...}) are not the receiver's: only NMEA and AIS lines pass.
  int kept = 0;
  for (ssize_t i = 0; i < n; ++i) {
    const std::uint8_t c = buffer[i];
    // Decided before atLineStart_ is updated, so a line's '\n' shares its line's fate. For
    // "{}\n$GP" the first three bytes are dropped and "$GP" moves to the front, kept = 3; kept
    // never passes i, so no unread byte is overwritten.
    if (atLineStart_) passing_ = c == '$' || c == '!';
    atLineStart_ = c == '\n';
    if (passing_) buffer[kept++] = c;
  }
  return kept;
}

void CGpsdSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
