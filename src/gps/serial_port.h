#pragma once
// CSerialPort: the GPS receiver's serial port, one GpsByteSource. A thin owner of one
// platform::SerialDevice, which holds the whole open sequence (device table, exclusive
// open, line settings, error messages) shared with the OBD link.

#include <cstdint>
#include <string>

#include "gps/gps_source.h"
#include "platform/serial_device.h"

class CSerialPort : public GpsByteSource {
 public:
  // `messages` shows the open errors (nullptr: the program's message box service).
  explicit CSerialPort(platform::MessageBoxService* messages = nullptr) : device(messages) {}

  // Opens port `portNumber` (through the device table). Parity and stop bits use the
  // original codes (0 = none, 0 = one stop bit). True when the port is open and configured;
  // otherwise false, after the port's message unless `silent`.
  bool open(int portNumber, int baudRate, int parity, int byteSize, int stopBits, bool silent);
  // The same with the port as the settings hold it: a number as decimal text, or a device
  // path starting with '/'.
  bool open(const std::string& portText, int baudRate, int parity, int byteSize, int stopBits, bool silent);

  // --- GpsByteSource (8N1)
  bool open(const std::string& portText, int baudRate, bool silent) override {
    return open(portText, baudRate, 0, 8, 0, silent);
  }
  // Copies what has arrived, at most maxBytes; never blocks; 0 when none or when closed
  // (also after a line error or a device that vanished).
  int read(std::uint8_t* buffer, int maxBytes) override;
  int write(const std::uint8_t* bytes, int count) override { return device.write(bytes, count); }
  void close() override { device.close(); }
  bool isOpen() const override { return device.isOpen(); }
  bool lost() const override { return device.lost(); }
  // Only the receiver of the last open comes back (SerialDevice::reopenSame).
  bool reopen() override { return device.reopenSame(); }
  int fileDescriptor() const override { return device.fileDescriptor(); }
  std::string name() const override { return device.path(); }

  // The values given to the last open, stored before the device is opened.
  std::int32_t baudRate = 0;
  std::int32_t portNumber = 0;
  std::string portText;  // the port text of the last open ("4", or a device path)

  platform::SerialDevice device;  // the open device, or closed
};
