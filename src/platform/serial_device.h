#pragma once
// A serial device (POSIX termios), opened the way the GPS port and the OBD link open theirs.
//
// open: resolves the port to a device path (below), opens it exclusively, configures raw
// 8N1 by default, no flow control, DTR and RTS on, reads that return at once (VMIN 0,
// VTIME 0, O_NONBLOCK); failures are shown, unless silent, with the port's French messages
// in an error box captioned applicationTitle():
//   device missing (ENOENT, ENODEV, ENXIO, no such port)      -> NotFound, kSerialNotFound
//   held by another program (flock or TIOCEXCL: EBUSY, EWOULDBLOCK)
//                                                              -> InUse, kSerialInUse
//   no permission (EACCES, EPERM)                              -> NoPermission, kSerialInUse
//   any other open error                                       -> Error, kSerialError
//   not a terminal (tcgetattr fails)             -> NoState, beep, kSerialNoState
//   line settings refused (tcsetattr, unknown baud rate)       -> NoConfig, beep, kSerialNoConfig
// The boxes keep the port's own texts, which name no device; lastOpenProblem() says what
// happened to which device, and a failure that is shown also prints it on standard error
// ("kartivo: /dev/ttyUSB0: no permission: add yourself to the dialout group").
// The first NoPermission that is shown in a process, for a user who is not in the device's
// group (dialout on Debian), also gives the command that fixes it, in a box captioned
// "Information" after the error box (in the user's language; tools whose boxes print on standard error
// get no second copy) and on standard error (serialPermissionHint).
// After NoState and NoConfig the device stays open until close(), as the original port did.
// read: at most maxBytes of what has arrived, never blocks, 0 when closed. A device that
// vanishes while open (a USB receiver pulled out: EIO, ENXIO, hang-up) is closed and marked
// lost; later reads give 0 at once, until the owner opens it again.
// write: blocks at most 1 s in all for the line to accept the bytes.
//
// Ports are numbers that name devices through a table: the string value "Device<N>" of
// the settings key when present, else the default table (defaultSerialDevice). A port
// text starting with '/' is a device path and opens that path.
//
// Every open notes which device it got (identity()): its stable name under
// /dev/serial/by-id when it has one, its device number, and for a pseudo-terminal its
// owner. reopenSame() takes back only that device: a different one that came to the same
// path is closed again untouched (no lock, no line settings, nothing read).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace platform {

class SettingsStore;

inline constexpr const char* kSerialNotFound = "Port COM non trouvé !\n\n Vérifiez votre système";
inline constexpr const char* kSerialInUse =
    "Port COM utilisé !\n\n Choisissez un autre n° de port COM\r\nou fermez l'application utilisant le port";
inline constexpr const char* kSerialError = "Erreur port COM !";
inline constexpr const char* kSerialNoState = "Impossible de connaitre l'état du port COM";
inline constexpr const char* kSerialNoConfig = "Impossible de configurer le port COM";

// Line settings with the original codes: parity 0 none, 1 odd, 2 even, 3 mark, 4 space;
// stop bits 0 one, 2 two (1, one and a half, is refused); byte size 5 to 8.
struct SerialLineSettings {
  int baudRate = 9600;
  int parity = 0;
  int byteSize = 8;
  int stopBits = 0;
};

enum class SerialOpenResult { Open, NotFound, InUse, NoPermission, Error, NoState, NoConfig };

// A line about a failed open, naming the device: "<path>: no such device", "<path>: in use
// by another program", "<path>: no permission: add yourself to the <group> group" (the
// device's group, when that group may read and write it; else "<path>: no permission"),
// "<path>: cannot open: <reason>", "<path>: not a serial device", "<path>: the line
// settings were refused (<baud> baud)". `error` is the errno of the failed call.
std::string serialOpenProblem(const std::string& path, SerialOpenResult result, int error, int baudRate);

// How a user joins the group that may use the serial devices, for the box (`french`: in
// French) or, with `console`, for standard error: "sudo usermod -aG GROUP USER", then log
// out and in. `listed`: the group database already names the user, whose session started
// before (only logging in again is needed).
std::string serialPermissionHint(const std::string& device, const std::string& group, const std::string& user,
                                 bool listed, bool french, bool console = false);

// The default device of port 1..15, empty for other numbers:
//   1 /dev/ttyUSB0   2 /dev/ttyUSB1   3 /dev/ttyACM0   4 /dev/ttyACM1   5 /dev/ttyS0
//   6 /dev/ttyS1     7 /dev/rfcomm0   8 /dev/rfcomm1   9 /dev/ttyUSB2  10 /dev/ttyUSB3
//  11 /dev/ttyACM2  12 /dev/ttyACM3  13 /dev/ttyS2    14 /dev/ttyS3    15 /dev/rfcomm2
std::string defaultSerialDevice(int portNumber);
// "Device<N>": the settings value that names the device of port N.
std::string serialDeviceValueName(int portNumber);
// The device of port N: its settings value when present, else the default; empty when none.
std::string serialDevicePath(int portNumber, SettingsStore& store);
// The device of a port text as the settings hold it ("4", or a path starting with '/').
std::string serialDevicePathForText(const std::string& portText, SettingsStore& store);

// The serial devices present under `devFolder` now, by the names to offer the user: the
// stable names in serial/by-id first, then ttyUSB*, ttyACM* and rfcomm*, each group in
// natural order (ttyUSB2 before ttyUSB10).
std::vector<std::string> listSerialPorts(const std::string& devFolder = "/dev");

// Which device an open port is: what a reopen must find again.
struct SerialIdentity {
  bool known = false;
  std::string byIdName;  // the /dev/serial/by-id link that names it, when one does
  std::uint64_t deviceNumber = 0;
  bool pseudoTerminal = false;
  std::uint32_t owner = 0;  // a pseudo-terminal's owner
  std::string path;
};

// The identity of the open descriptor `fd`, opened as `path`; its by-id name looked for
// under `byIdFolder`.
SerialIdentity serialIdentity(int fd, const std::string& path, const std::string& byIdFolder);
// `now` is the device `before` named: the same by-id name, else for a pseudo-terminal the
// same path and owner, else the same device number.
bool sameSerialDevice(const SerialIdentity& before, const SerialIdentity& now);

class SerialDevice {
 public:
  // `messages` shows the open errors; nullptr uses messageBoxService() at the time of
  // the error (standard error when none is installed).
  explicit SerialDevice(MessageBoxService* messages = nullptr);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Port number through the device table.
  bool open(int portNumber, const SerialLineSettings& line, bool silent);
  // Port text: a device path when it starts with '/', else a port number (decimal text).
  bool open(const std::string& portText, const SerialLineSettings& line, bool silent);
  bool openPath(const std::string& path, const SerialLineSettings& line, bool silent);
  // Silently opens again the device of the last successful open, with its line settings,
  // only when the device now there is that one (sameSerialDevice); through its by-id name
  // when it has one, so a receiver that came back under another ttyUSB number is found.
  // Without an earlier successful open, opens the last path tried. False otherwise
  // (lastOpenProblem says "<path>: another device").
  bool reopenSame();
  // The device of the last successful open (known false before one).
  const SerialIdentity& identity() const { return identity_; }
  // Where the stable names are looked for ("/dev/serial/by-id"; tests change it).
  void setByIdFolder(std::string folder) { byIdFolder_ = std::move(folder); }
  int read(std::uint8_t* buffer, int maxBytes);
  int write(const std::uint8_t* data, int length);
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // True once the device vanished while open; cleared by the next open.
  bool lost() const { return lost_; }
  SerialOpenResult lastOpenResult() const { return lastResult_; }
  // serialOpenProblem of the last failed open; empty after a successful one.
  const std::string& lastOpenProblem() const { return lastProblem_; }
  // The device path of the last open (empty when the port named none).
  const std::string& path() const { return path_; }
  int fileDescriptor() const { return fd_; }

  void setMessageBoxService(MessageBoxService* messages) { messages_ = messages; }
  // The store holding the device table; nullptr (the default) uses settingsStore().
  void setSettingsStore(SettingsStore* store) { store_ = store; }

 private:
  bool fail(SerialOpenResult result, bool silent, int error = 0);
  bool openChecked(const std::string& path, const SerialLineSettings& line, bool silent, const SerialIdentity* expect);
  void givePermissionHint(MessageBoxService& box);
  void markLost();

  MessageBoxService* messages_;
  SettingsStore* store_ = nullptr;
  int fd_ = -1;
  bool lost_ = false;
  SerialOpenResult lastResult_ = SerialOpenResult::Error;
  std::string lastProblem_;
  std::string path_;
  int baudRate_ = 0;
  SerialLineSettings line_;
  SerialIdentity identity_;
  std::string byIdFolder_ = "/dev/serial/by-id";
};

// Sets a baud rate that has no Bxxx constant (Linux termios2); false when refused.
bool setCustomBaudRate(int fd, int baudRate);

}  // namespace platform
