#pragma once
// A pseudo-terminal for the real termios path: the test plays the device on the master
// side, the code under test opens the slave by its path.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

class Pty {
 public:
  Pty() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      path_ = name;
      // Programs started by the test must not keep the master open.
      ::fcntl(master_, F_SETFD, FD_CLOEXEC);
      // Only the code under test keeps the slave open.
      ::close(slave);
    }
  }
  ~Pty() { closeMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && !path_.empty(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }

  void send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // What the slave side wrote, waiting up to `ms` for the first bytes.
  std::string receive(int ms = 1000) const {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, out.empty() ? ms : 50) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// Records every message box instead of showing it.
class RecordingMessages : public platform::MessageBoxService {
 public:
  struct Shown {
    std::string caption, text;
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
  };
  platform::MessageResult show(const std::string& caption, const std::string& text, platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    shown.push_back({caption, text, buttons, icon});
    return platform::MessageResult::Ok;
  }
  void beep(platform::MessageIcon icon) override { beeps.push_back(icon); }

  std::vector<Shown> shown;
  std::vector<platform::MessageIcon> beeps;
};
