#pragma once
// The program's sound player on Qt Multimedia: each file is decoded once into a
// QSoundEffect that stays ready on the default audio output, so that a beep starts within
// the output's buffer time of the call instead of after a process start and a device
// opening. A file still loading plays as soon as it is loaded. A missing file or sound
// device changes nothing. Construct it after the QApplication; while it lives it is the
// program's platform::soundPlayer().

#include <map>
#include <memory>
#include <string>

#include "platform/sound.h"

class QSoundEffect;

namespace platform {

class QtSoundPlayer : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  QtSoundPlayer(const QtSoundPlayer&) = delete;
  QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

  void play(const std::string& path) override;
  void preload(const std::string& path) override;

  // The effect of a preloaded or played file (nullptr otherwise), for measurements.
  QSoundEffect* effect(const std::string& path) const;

 private:
  QSoundEffect* load(const std::string& path);
  std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace platform
