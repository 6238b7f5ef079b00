#pragma once
// CGpsdSource: a gpsd daemon as the GPS source. The port text "gpsd://HOST[:PORT]"
// (localhost:2947 by default; an IPv6 address in brackets) opens a TCP connection and asks
// for gpsd's NMEA pass-through with ?WATCH={"enable":true,"nmea":true}; the sentences it
// relays reach the parser as a receiver's would, gpsd's own JSON lines are dropped.
//
// A refused connection is an open that fails; gpsd closing the connection (stopping) marks
// the source lost, and reopen() connects again. Connecting waits at most ConnectWaitMs, so
// a retry every second costs the screen little even when the host does not answer.

#include <cstdint>
#include <string>

#include "gps/gps_source.h"
#include "platform/message_box.h"

struct GpsdAddress {
  std::string host = "localhost";
  int port = 2947;
};

// The address of a "gpsd://HOST[:PORT]" text; false when it is not one (no prefix, a port
// that is not 1 to 65535, an unclosed bracket).
bool parseGpsdAddress(const std::string& portText, GpsdAddress& address);

class CGpsdSource : public GpsByteSource {
 public:
  static constexpr int ConnectWaitMs = 300;
  static constexpr const char* WatchCommand = "?WATCH={\"enable\":true,\"nmea\":true}\n";

  // `messages` shows a failed open unless silent (nullptr: the program's service).
  explicit CGpsdSource(platform::MessageBoxService* messages = nullptr) : messages_(messages) {}
  ~CGpsdSource() override { close(); }
  CGpsdSource(const CGpsdSource&) = delete;
  CGpsdSource& operator=(const CGpsdSource&) = delete;

  bool open(const std::string& portText, int baudRate, bool silent) override;
  int read(std::uint8_t* buffer, int maxBytes) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool lost() const override { return lost_; }
  bool reopen() override { return connectTo(true); }
  int fileDescriptor() const override { return fd_; }
  std::string name() const override { return portText_; }
  // Why the last open failed ("gpsd://localhost:2947: connection refused"); empty after
  // a successful one.
  const std::string& lastOpenProblem() const { return problem_; }

 private:
  bool connectTo(bool silent);
  bool fail(const std::string& reason, bool silent);

  platform::MessageBoxService* messages_;
  std::string portText_;
  GpsdAddress address_;
  int fd_ = -1;
  bool lost_ = false;
  std::string problem_;
  // Line filter: only lines that start with '$' or '!' pass.
  bool atLineStart_ = true;
  bool passing_ = false;
};
