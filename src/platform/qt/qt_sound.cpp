/*
 * Keeps one QSoundEffect per path and installs the object as the program's sound player from its
 * constructor to its destructor. preload and play share load, which creates an effect on first use
 * and returns that same one later.
 */
#include "platform/qt/qt_sound.h"

#include <unistd.h>

#include <QSoundEffect>
#include <QUrl>

namespace platform {

QtSoundPlayer::QtSoundPlayer() { setSoundPlayer(this); }

QtSoundPlayer::~QtSoundPlayer() { setSoundPlayer(nullptr); }

QSoundEffect* QtSoundPlayer::load(const std::string& path) {
  // Tested before the map is touched, so an unreadable file leaves no entry behind.
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return nullptr;
  auto& slot = effects_[path];
  if (!slot) {
    slot = std::make_unique<QSoundEffect>();
    slot->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  }
  return slot.get();
}

void QtSoundPlayer::preload(const std::string& path) { load(path); }

void QtSoundPlayer::play(const std::string& path) {
  QSoundEffect* effect = load(path);
  if (!effect) return;
  effect->stop();  // the new beep replaces one still sounding, and rewinds a finished one
  effect->play();
}

QSoundEffect* QtSoundPlayer::effect(const std::string& path) const {
  const auto it = effects_.find(path);
  return it == effects_.end() ? nullptr : it->second.get();
}

}  // namespace platform
