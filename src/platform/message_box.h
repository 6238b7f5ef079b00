#pragma once
// Message boxes and the warning beep, as the dialogs and the serial ports show them.
// The Qt host shows real boxes; the headless host answers from a script and records them.

#include <string>

namespace platform {

enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Modal: returns when the user has answered. Texts are UTF-8.
  virtual MessageResult show(const std::string& caption, const std::string& text, MessageButtons buttons,
                             MessageIcon icon) = 0;
  // The sound of a message box with that icon.
  virtual void beep(MessageIcon icon) = 0;
};

// The application's title, used as the caption of the serial ports' error boxes.
inline const char* applicationTitle() { return "Kartivo"; }

}  // namespace platform
