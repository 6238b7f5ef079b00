/*
 * Finds, opens, reads and writes serial ports and turns a failed open into text for the user. A
 * port number or text is resolved to a path, and openChecked then opens it, compares the device
 * with an expected one, locks it and configures the line; fail records and shows what went wrong.
 * The identity noted by a successful open is what reopenSame later insists on. read and write work
 * on the same descriptor, and either one closes it and marks the port lost when the device
 * disappears.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <dirent.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "common/numtext.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"

namespace platform {

namespace {

// Port N is entry N - 1, so changing the order changes the device behind a port number that has no
// settings value.
const char* const defaultDevices[] = {
    "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyS0",
    "/dev/ttyS1",   "/dev/rfcomm0", "/dev/rfcomm1", "/dev/ttyUSB2", "/dev/ttyUSB3",
    "/dev/ttyACM2", "/dev/ttyACM3", "/dev/ttyS2",   "/dev/ttyS3",   "/dev/rfcomm2",
};

// Pairs a rate in baud with its termios constant; cfsetispeed and cfsetospeed are given the
// constant, so nothing depends on the two being the same number.
struct BaudCode {
  int rate;
  speed_t code;
};
const BaudCode standardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Raw line: no echo, no line editing, no translation, no signals, no flow control.
bool configureLine(termios& tio, const SerialLineSettings& line, bool& customRate) {
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                        IXANY | INPCK | IUCLC | IMAXBEL);
  // A framing or parity error drops the byte rather than stopping later reads.
  tio.c_iflag |= IGNBRK | IGNPAR;
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The size bits form one field and must be cleared before a size is set: on Linux CS6 | CS7
  // equals CS8, so a leftover size would merge with the new one.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CREAD turns the receiver on; CLOCAL ignores the carrier line, so a device that does not drive
  // it can still be used.
  tio.c_cflag |= CREAD | CLOCAL;
  switch (line.byteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
  }
  // CMSPAR makes the parity bit constant, and PARODD then picks its value: 1 for mark, 0 for
  // space.
  switch (line.parity) {
    case 0: break;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  switch (line.stopBits) {
    case 0: break;
    case 2: tio.c_cflag |= CSTOPB; break;
    default: return false;
  }
  // With both at 0 a read returns at once with whatever has arrived, possibly nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (line.baudRate <= 0) return false;
  // Assumed custom until the table has the rate. 115200 is found and set here with customRate
  // false; 128000 is not, so tio keeps its earlier speed and the caller must set the rate through
  // setCustomBaudRate.
  customRate = true;
  for (const BaudCode& b : standardRates) {
    if (b.rate == line.baudRate) {
      customRate = false;
      return cfsetispeed(&tio, b.code) == 0 && cfsetospeed(&tio, b.code) == 0;
    }
  }
  return true;
}

// The errors that mean the device itself is gone. EAGAIN and EINTR are left out because they pass,
// and the port stays open after them.
bool vanished(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

// The group that may read and write `path` (not root's), or nullptr.
const group* deviceGroup(const std::string& path) {
  struct stat st {};
  constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
  // Both group bits are required: mode 0660 passes, while 0640 leaves only the read bit and gives
  // nullptr. Group 0 is excluded so that no hint tells a user to join root's group.
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & groupReadWrite) != groupReadWrite || st.st_gid == 0)
    return nullptr;
  // getgrgid returns static storage that a later group lookup may overwrite, so callers use the
  // result at once or copy from it.
  const group* g = ::getgrgid(st.st_gid);
  return g && g->gr_name ? g : nullptr;
}

// Looks at the groups this process really runs with, not at the group database. The effective
// group is tested separately because getgroups need not include it. If the second getgroups call
// fails, got is -1, the loop does not run and the answer is false.
bool processHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Shown once per process: the first port error is the one the user reads.
bool permissionHintGiven = false;

// Unix 98 pseudo-terminal slaves (/dev/pts/N) have majors 136 to 143.
bool pseudoTerminalMajor(unsigned major) { return major >= 136 && major <= 143; }

// Names come in the order readdir gives them, so callers that show them must sort. A folder that
// cannot be opened gives an empty list, and names starting with a dot, "." and ".." among them,
// are skipped.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// ttyUSB2 before ttyUSB10: digit runs compare by value.
bool naturalLess(const std::string& a, const std::string& b) {
  // i and j advance separately, because equal numbers may have digit runs of different lengths,
  // such as "7" and "007".
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Without its leading zeros the longer run is the larger number, and runs of equal length
      // compare as text. "2" against "10" is decided by 1 < 2 digits. No conversion to an integer
      // takes place, so a long serial number in a by-id name cannot overflow.
      const std::size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
      const std::string va = za == std::string::npos ? "" : na.substr(za);
      const std::string vb = zb == std::string::npos ? "" : nb.substr(zb);
      if (va.size() != vb.size()) return va.size() < vb.size();
      if (va != vb) return va < vb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name is used up: the one with less left sorts first, and with nothing left in either they
  // count as equal, as std::sort requires.
  return a.size() - i < b.size() - j;
}

}  // namespace

// A device that has a by-id link can appear twice, once under the link and once under its tty
// name. A missing folder just adds nothing.
std::vector<std::string> listSerialPorts(const std::string& devFolder) {
  std::vector<std::string> ports;
  const std::string byId = devFolder + "/serial/by-id";
  std::vector<std::string> names = folderEntries(byId);
  std::sort(names.begin(), names.end(), naturalLess);
  for (const std::string& n : names) ports.push_back(byId + "/" + n);
  std::vector<std::string> all = folderEntries(devFolder);
  std::sort(all.begin(), all.end(), naturalLess);
  for (const char* prefix : {"ttyUSB", "ttyACM", "rfcomm"})
    for (const std::string& n : all)
      if (n.rfind(prefix, 0) == 0) ports.push_back(devFolder + "/" + n);
  return ports;
}

// Uses fstat on the open descriptor, so the result describes the device actually opened even if
// the path has since come to name another. A closed or invalid descriptor gives known false, which
// sameSerialDevice never matches.
SerialIdentity serialIdentity(int fd, const std::string& path, const std::string& byIdFolder) {
  SerialIdentity id;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return id;
  id.known = true;
  id.path = path;
  id.deviceNumber = static_cast<std::uint64_t>(st.st_rdev);
  id.pseudoTerminal = S_ISCHR(st.st_mode) && pseudoTerminalMajor(::major(st.st_rdev));
  id.owner = static_cast<std::uint32_t>(st.st_uid);
  if (S_ISCHR(st.st_mode)) {
    for (const std::string& n : folderEntries(byIdFolder)) {
      struct stat target {};
      const std::string link = byIdFolder + "/" + n;
      // stat follows the link to the device node, and equal device numbers mean it is the one
      // behind fd. A dangling link fails stat and is passed over.
      if (::stat(link.c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == st.st_rdev) {
        id.byIdName = link;
        break;
      }
    }
  }
  return id;
}

// The by-id name decides whenever either side has one, because the kernel hands device numbers out
// again: an adapter that returns as ttyUSB1 instead of ttyUSB0 still matches by name, while a
// nameless device now holding the old number does not. Pseudo-terminals are compared by path and
// owner, and the number is the last resort.
bool sameSerialDevice(const SerialIdentity& before, const SerialIdentity& now) {
  if (!before.known || !now.known) return false;
  if (!before.byIdName.empty() || !now.byIdName.empty()) return before.byIdName == now.byIdName;
  if (before.pseudoTerminal || now.pseudoTerminal)
    return before.pseudoTerminal && now.pseudoTerminal && before.path == now.path && before.owner == now.owner;
  return before.deviceNumber == now.deviceNumber;
}

std::string defaultSerialDevice(int portNumber) {
  constexpr int count = static_cast<int>(sizeof defaultDevices / sizeof defaultDevices[0]);
  // Port 1 gives entry 0 and port 15 the last one; 0 and 16 give an empty path, which openChecked
  // reports as NotFound.
  if (portNumber < 1 || portNumber > count) return {};
  return defaultDevices[portNumber - 1];
}

std::string serialDeviceValueName(int portNumber) { return "Device" + std::to_string(portNumber); }

// An empty settings value counts as absent, and a store that does not open also leaves the
// default. Numbers below 1 skip the store and end up empty.
std::string serialDevicePath(int portNumber, SettingsStore& store) {
  std::string path;
  if (portNumber >= 1 && store.open()) {
    if (auto v = store.readString(serialDeviceValueName(portNumber))) path = *v;
    store.close();
  }
  return path.empty() ? defaultSerialDevice(portNumber) : path;
}

std::string serialDevicePathForText(const std::string& portText, SettingsStore& store) {
  // Leading blanks are dropped only for a path: " /dev/ttyS0" gives "/dev/ttyS0". Blanks after the
  // path are kept as part of it.
  std::size_t start = portText.find_first_not_of(" \t");
  if (start != std::string::npos && portText[start] == '/') return portText.substr(start);
  return serialDevicePath(static_cast<int>(kartivo::textToLong(portText.c_str())), store);
}

// error is used only for the Error result and baudRate only for NoConfig; the empty path is tested
// first, since every other text starts with the path.
std::string serialOpenProblem(const std::string& path, SerialOpenResult result, int error, int baudRate) {
  if (path.empty()) return "the port names no device";
  switch (result) {
    case SerialOpenResult::Open: return {};
    case SerialOpenResult::NotFound: return path + ": no such device";
    case SerialOpenResult::InUse: return path + ": in use by another program";
    case SerialOpenResult::NoPermission:
      // The usual fix is membership of the group that owns serial devices (dialout on
      // Debian, uucp elsewhere): the device's own group, when that group may use it.
      if (const group* g = deviceGroup(path))
        return path + ": no permission: add yourself to the " + g->gr_name + " group";
      return path + ": no permission";
    case SerialOpenResult::Error: return path + ": cannot open: " + std::strerror(error);
    case SerialOpenResult::NoState: return path + ": not a serial device";
    case SerialOpenResult::NoConfig:
      return path + ": the line settings were refused (" + std::to_string(baudRate) + " baud)";
  }
  return path + ": cannot open";
}

std::string serialPermissionHint(const std::string& device, const std::string& group, const std::string& user,
                                 bool listed, bool french, bool console) {
  // The console form is tested before the language, so french has no effect on it; it stays on one
  // line because the caller prints it after the program's name.
  const std::string command = "sudo usermod -aG " + group + " " + user;
  if (console) {
    if (listed) return "you joined the " + group + " group after this session started: log out and log in again";
    return "to open " + device + ", join the " + group + " group: " + command + ", then log out and log in again";
  }
  if (french) {
    if (listed)
      return "Kartivo ne peut pas encore ouvrir le port série " + device + " : vous avez rejoint le groupe " + group +
             " après l'ouverture de cette session.\nFermez la session et ouvrez-la de nouveau.";
    return "Kartivo ne peut pas ouvrir le port série " + device + " : votre utilisateur n'est pas dans le groupe " +
           group + ".\nPour corriger, lancez :\n    " + command + "\npuis fermez la session et ouvrez-la de nouveau.";
  }
  if (listed)
    return "Kartivo may not open the serial port " + device + " yet: you joined the " + group +
           " group after this session started.\nLog out and log in again.";
  return "Kartivo may not open the serial port " + device + ": your user is not in the " + group +
         " group.\nTo fix it, run:\n    " + command + "\nthen log out and log in again.";
}

SerialDevice::SerialDevice(MessageBoxService* messages) : messages_(messages) {}

SerialDevice::~SerialDevice() { close(); }

bool SerialDevice::open(int portNumber, const SerialLineSettings& line, bool silent) {
  // Looked up at each open, so a store set later, or an edited device table, takes effect at the
  // next open.
  SettingsStore& store = store_ ? *store_ : settingsStore();
  return openPath(serialDevicePath(portNumber, store), line, silent);
}

bool SerialDevice::open(const std::string& portText, const SerialLineSettings& line, bool silent) {
  SettingsStore& store = store_ ? *store_ : settingsStore();
  return openPath(serialDevicePathForText(portText, store), line, silent);
}

// Returns false in every case, so callers can end with "return fail(...)". The result and the text
// are recorded before the silent test, which keeps lastOpenProblem() useful after a silent open.
// path_ and baudRate_ must already be set, as the text is built from them.
bool SerialDevice::fail(SerialOpenResult result, bool silent, int error) {
  lastResult_ = result;
  lastProblem_ = serialOpenProblem(path_, result, error, baudRate_);
  if (silent) return false;
  const char* text = kSerialError;
  switch (result) {
    case SerialOpenResult::NotFound: text = kSerialNotFound; break;
    case SerialOpenResult::InUse:
    case SerialOpenResult::NoPermission: text = kSerialInUse; break;
    case SerialOpenResult::NoState: text = kSerialNoState; break;
    case SerialOpenResult::NoConfig: text = kSerialNoConfig; break;
    default: break;
  }
  MessageBoxService* box = messages_ ? messages_ : messageBoxService();
  // Lives until the end of this call, long enough for both the error box and the hint that may
  // follow it.
  PrintingMessageBox fallback;
  if (!box) box = &fallback;
  if (result == SerialOpenResult::NoState || result == SerialOpenResult::NoConfig) box->beep(MessageIcon::Error);
  box->show(applicationTitle(), text, MessageButtons::Ok, MessageIcon::Error);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, lastProblem_.c_str());
  if (result == SerialOpenResult::NoPermission) givePermissionHint(*box);
  return false;
}

void SerialDevice::givePermissionHint(MessageBoxService& box) {
  // The flag is set only once group and user are known and a hint will be given, so a failure that
  // returns earlier does not use up the single hint of the process.
  if (permissionHintGiven) return;
  const group* g = deviceGroup(path_);
  // A member of the group who still may not open it has another problem.
  if (!g || processHasGroup(g->gr_gid)) return;
  const passwd* pw = ::getpwuid(::geteuid());
  if (!pw || !pw->pw_name) return;
  // Copied out of the static storage that getgrgid and getpwuid return.
  const std::string groupName = g->gr_name, user = pw->pw_name;
  // The user's primary group comes from the password entry and is often not repeated in the
  // group's member list, so both are looked at. Being listed while the process lacks the group
  // means the session is older than the membership.
  bool listed = pw->pw_gid == g->gr_gid;
  for (char** member = g->gr_mem; member && *member && !listed; ++member) listed = user == *member;
  permissionHintGiven = true;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
               serialPermissionHint(path_, groupName, user, listed, false, true).c_str());
  // The tools' printing boxes write on standard error too: one copy there is enough.
  if (dynamic_cast<PrintingMessageBox*>(&box)) return;
  const bool french = lcidFromLocaleName(userLocaleName()) == kLcidFrench;
  box.show("Information", serialPermissionHint(path_, groupName, user, listed, french), MessageButtons::Ok,
           MessageIcon::Information);
}

bool SerialDevice::openPath(const std::string& path, const SerialLineSettings& line, bool silent) {
  return openChecked(path, line, silent, nullptr);
}

bool SerialDevice::reopenSame() {
  if (!identity_.known) return openChecked(path_, line_, true, nullptr);
  // A copy, because path and the pointer passed below refer into it while openChecked replaces
  // identity_ on success.
  const SerialIdentity expected = identity_;
  struct stat st {};
  // lstat asks only whether the link exists. While it is missing the old path is tried instead,
  // but the identity test then refuses a device that lacks the expected by-id name.
  const std::string& path =
      !expected.byIdName.empty() && ::lstat(expected.byIdName.c_str(), &st) == 0 ? expected.byIdName : expected.path;
  return openChecked(path, line_, true, &expected);
}

bool SerialDevice::openChecked(const std::string& path, const SerialLineSettings& line, bool silent,
                               const SerialIdentity* expect) {
  // The old port is closed first, so a failed open never leaves the previous device in use.
  close();
  lost_ = false;
  // reopenSame may pass path_ and line_ themselves. Assigning them to themselves is harmless, but
  // clearing path_ beforehand would empty path as well.
  path_ = path;
  baudRate_ = line.baudRate;
  line_ = line;
  lastProblem_.clear();
  // With expect given, identity_ survives a failed attempt, so reopenSame can be called repeatedly
  // until the device returns.
  if (!expect) identity_ = SerialIdentity{};  // a new port: no device to insist on
  if (path.empty()) return fail(SerialOpenResult::NotFound, silent);

  // O_NONBLOCK: neither the open nor a read waits for the line.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since later calls may change errno.
    const int error = errno;
    if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR)
      return fail(SerialOpenResult::NotFound, silent, error);
    if (error == EBUSY || error == EWOULDBLOCK) return fail(SerialOpenResult::InUse, silent, error);
    if (error == EACCES || error == EPERM) return fail(SerialOpenResult::NoPermission, silent, error);
    return fail(SerialOpenResult::Error, silent, error);
  }
  // Another device that came to the path is left exactly as it was found.
  const SerialIdentity found = serialIdentity(fd, path, byIdFolder_);
  if (expect && !sameSerialDevice(*expect, found)) {
    ::close(fd);
    // Set here rather than through fail, which would word it as "no such device".
    lastResult_ = SerialOpenResult::NotFound;
    lastProblem_ = path + ": another device";
    return false;
  }
  // No sharing: another program holding the device keeps its lock (or TIOCEXCL) and we
  // give way; once open, we hold both.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close can overwrite it.
    const int error = errno;
    ::close(fd);
    return fail(error == EWOULDBLOCK ? SerialOpenResult::InUse : SerialOpenResult::Error, silent, error);
  }
  // From here on close() is responsible for the descriptor, so the failures below return without
  // closing it.
  fd_ = fd;

  termios tio{};
  // Fails for anything that is not a terminal, such as a regular file given as the port.
  if (::tcgetattr(fd_, &tio) != 0) return fail(SerialOpenResult::NoState, silent);
  ::ioctl(fd_, TIOCEXCL);
  bool customRate = false;
  // The custom rate has to come after tcsetattr: setCustomBaudRate reads the line's current
  // settings back and replaces only the speed, whereas a later tcsetattr would write the old speed
  // from tio again.
  if (!configureLine(tio, line, customRate) || ::tcsetattr(fd_, TCSANOW, &tio) != 0)
    return fail(SerialOpenResult::NoConfig, silent);
  if (customRate && !setCustomBaudRate(fd_, line.baudRate)) return fail(SerialOpenResult::NoConfig, silent);

  // DTR and RTS on; a pseudo-terminal has no modem lines and refuses, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIS, &lines);
  // Discard what was pending before we configured the line. The kernel's queues have a
  // fixed size on Linux; nothing asks for more.
  ::tcflush(fd_, TCIFLUSH);
  lastResult_ = SerialOpenResult::Open;
  // Noted only after every step succeeded, so identity() never names a device whose setup failed.
  identity_ = found;
  return true;
}

// Leaves identity_, path_ and line_ alone, so reopenSame can look for the device again. lost_
// stays true until the next open attempt.
void SerialDevice::markLost() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  lost_ = true;
}

int SerialDevice::read(std::uint8_t* buffer, int maxBytes) {
  if (fd_ < 0 || !buffer || maxBytes <= 0) return 0;
  pollfd p{fd_, POLLIN, 0};
  // A timeout of 0 only asks for the present state and does not wait.
  const int ready = ::poll(&p, 1, 0);
  if (ready <= 0) return 0;
  // POLLIN is looked at first because a hang-up can be reported together with bytes still waiting;
  // those are delivered before the port counts as lost.
  if (!(p.revents & POLLIN)) {
    // Hung up, in error, or no longer valid: the device is gone.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) markLost();
    return 0;
  }
  const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(maxBytes));
  if (n > 0) return static_cast<int>(n);
  if (n == 0) {
    // Readable yet nothing to read: the end of a hung-up line.
    markLost();
    return 0;
  }
  // Other errors, such as EAGAIN when the bytes are already gone, give 0 and keep the port open.
  if (vanished(errno)) markLost();
  return 0;
}

// Returns the number of bytes accepted, which may be less than length: if 60 of 100 go out and the
// line then stays full until the deadline, the result is 60. The same holds when the device
// vanishes halfway.
int SerialDevice::write(const std::uint8_t* data, int length) {
  if (fd_ < 0 || !data || length <= 0) return 0;
  using Clock = std::chrono::steady_clock;
  // One deadline for the whole call, on a clock that changes of the system time do not move;
  // progress does not extend it.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1000);
  int done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(length - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (vanished(errno)) markLost();
      break;
    }
    // Reached when the line takes no more for now. After 300 ms at most 700 remain for the poll.
    // The test for zero or less also keeps a negative timeout away from poll, which would wait
    // without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      markLost();
      break;
    }
  }
  return done;
}

// Does nothing on a closed port, so openChecked and the destructor call it freely. The exclusive
// mark belongs to the terminal, not to this descriptor, and is taken off explicitly because it
// would otherwise remain while another process still has the device open. The flock lock goes with
// the descriptor.
void SerialDevice::close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
