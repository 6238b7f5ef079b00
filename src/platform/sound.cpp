#include "platform/sound.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
SoundPlayer* current = nullptr;
}

SystemSoundPlayer::~SystemSoundPlayer() {
  // The sound may finish on its own; only an exited child is collected here.
  reap();
}

void SystemSoundPlayer::reap() {
  if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) != 0) child_ = -1;
}

void SystemSoundPlayer::play(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return;
  reap();
  if (child_ > 0) {
    // As an asynchronous play does, the new sound replaces the one still playing.
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "aplay", quiet = "-q", endOfOptions = "--", file = path;
  char* argv[] = {program.data(), quiet.data(), endOfOptions.data(), file.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "aplay", &actions, nullptr, argv, environ) == 0) child_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

SoundPlayer& soundPlayer() {
  static SystemSoundPlayer system;
  return current ? *current : system;
}
void setSoundPlayer(SoundPlayer* player) { current = player; }

}  // namespace platform
