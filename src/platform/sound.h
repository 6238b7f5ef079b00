#pragma once
// Sounds (the "go.wav" beep of the performance screen), played without waiting.
// A missing file or sound device changes nothing and reports nothing.
//
// The program's player is the toolkit's low-latency one (platform/qt/qt_sound.h: the sound
// decoded once and kept ready on the audio output) when the program installs it; without
// it, SystemSoundPlayer starts a player program per sound, which costs a process start and
// a device opening before every beep. Tests install a RecordingSoundPlayer.

#include <sys/types.h>
#include <string>
#include <vector>

namespace platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing the file and returns at once; a sound still playing is stopped first.
  virtual void play(const std::string& path) = 0;
  // Makes the file ready to play at once later (decoded, the output opened); optional.
  virtual void preload(const std::string& /*path*/) {}
};

// Runs "aplay -q -- FILE" (found on PATH, no shell) with its output discarded; does
// nothing when the file or aplay is missing.
class SystemSoundPlayer : public SoundPlayer {
 public:
  ~SystemSoundPlayer() override;
  void play(const std::string& path) override;

 private:
  void reap();
  pid_t child_ = -1;
};

// Records what was asked for.
class RecordingSoundPlayer : public SoundPlayer {
 public:
  void play(const std::string& path) override { played.push_back(path); }
  void preload(const std::string& path) override { preloaded.push_back(path); }
  std::vector<std::string> played;
  std::vector<std::string> preloaded;
};

// The program's player: the system one unless setSoundPlayer put another in its place.
SoundPlayer& soundPlayer();
void setSoundPlayer(SoundPlayer* player);

}  // namespace platform
