#pragma once
// Where the receiver's bytes come from: a serial port (CSerialPort) or a gpsd daemon
// (CGpsdSource). The acquisition session and kartivo-nmea read through this and feed the
// parser; nothing else of the source shows.
//
// A source that goes away (a receiver unplugged, gpsd stopping) reads 0 and says lost();
// reopen() then tries, silently, to take back the same receiver, and is called again later
// until it succeeds.

#include <cstdint>
#include <string>

class GpsByteSource {
 public:
  virtual ~GpsByteSource() = default;

  // Opens the source named by the port text (`silent`: no message box on failure).
  virtual bool open(const std::string& portText, int baudRate, bool silent) = 0;
  // What has arrived, at most maxBytes; never blocks; 0 when none or when closed.
  virtual int read(std::uint8_t* buffer, int maxBytes) = 0;
  // Bytes to the receiver (its set-up commands); the number written, 0 when it takes none.
  virtual int write(const std::uint8_t* /*bytes*/, int /*count*/) { return 0; }
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // It went away while open; cleared by the next successful open.
  virtual bool lost() const = 0;
  // Takes the lost (or never opened) receiver back, silently; true once it is open.
  virtual bool reopen() = 0;
  // The descriptor to watch for bytes, -1 when closed.
  virtual int fileDescriptor() const = 0;
  // For messages: the device path or the gpsd address.
  virtual std::string name() const = 0;
};

// A port text naming a gpsd daemon: "gpsd://HOST[:PORT]".
inline bool isGpsdPortText(const std::string& portText) { return portText.rfind("gpsd://", 0) == 0; }
