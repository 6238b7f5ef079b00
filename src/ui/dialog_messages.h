#pragma once
// Message boxes and beeps shown by a dialog, for the parts of a screen that ask their
// questions through a MessageBoxService (the presenter, the serial ports, the OBD link).

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/message_box.h"

class DialogMessages : public platform::MessageBoxService {
 public:
  explicit DialogMessages(platform::Dialog& owner) : owner_(owner) {}
  platform::MessageResult show(const std::string& caption, const std::string& text, platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    return owner_.messageBox(text, caption, buttons, icon);
  }
  void beep(platform::MessageIcon icon) override { owner_.beep(icon); }

 private:
  platform::Dialog& owner_;
};
