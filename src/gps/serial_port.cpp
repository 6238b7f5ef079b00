/*
 * Opens the port from a number or from text and keeps the requested values even when the device
 * then fails to open. Both forms fill portText, so the last port tried can be shown either way.
 */
#include "gps/serial_port.h"

#include "common/numtext.h"

bool CSerialPort::open(int number, int baud, int parity, int byteSize, int stopBits, bool silent) {
  portNumber = number;
  baudRate = baud;
  portText = std::to_string(number);
  return device.open(number, platform::SerialLineSettings{baud, parity, byteSize, stopBits}, silent);
}

bool CSerialPort::open(const std::string& text, int baud, int parity, int byteSize, int stopBits, bool silent) {
  portNumber = static_cast<std::int32_t>(kartivo::textToLong(text.c_str()));
  baudRate = baud;
  portText = text;
  return device.open(text, platform::SerialLineSettings{baud, parity, byteSize, stopBits}, silent);
}

int CSerialPort::read(std::uint8_t* buffer, int maxBytes) { return device.read(buffer, maxBytes); }
