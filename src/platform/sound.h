#pragma once
// Sounds (the "go.wav" beep of the performance screen), played without waiting.
// A missing file or sound device changes nothing and reports nothing.

#include <sys/types.h>
#include <string>
#include <vector>

namespace platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing the file and returns at once; a sound still playing is stopped first.
  virtual void play(const std::string& path) = 0;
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
  std::vector<std::string> played;
};

// The program's player: the system one unless setSoundPlayer put another in its place.
SoundPlayer& soundPlayer();
void setSoundPlayer(SoundPlayer* player);

}  // namespace platform
