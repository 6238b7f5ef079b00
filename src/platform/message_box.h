#pragma once
// Message boxes and the warning beep, as the dialogs and the serial ports show them.
// The Qt host shows real boxes; the headless host answers from a script and records them.

#include <cstdio>
#include <string>

namespace platform {

enum class MessageIcon { None, Information, Question, Warning, Error };
// YesNo presses Yes on Return; YesNoDefaultNo presses No, for a question whose Yes destroys
// something.
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };
constexpr bool isQuestion(MessageButtons b) { return b != MessageButtons::Ok; }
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

// The program's message box service, installed by the host at start; nullptr until then.
MessageBoxService* messageBoxService();
void setMessageBoxService(MessageBoxService* service);

// Writes every message to a stream (standard error by default) as "caption: text" and
// answers Ok, or No to a question. For command-line tools.
class PrintingMessageBox : public MessageBoxService {
 public:
  PrintingMessageBox() = default;
  explicit PrintingMessageBox(std::FILE* stream) : stream_(stream) {}
  MessageResult show(const std::string& caption, const std::string& text, MessageButtons buttons,
                     MessageIcon icon) override;
  void beep(MessageIcon icon) override;

 private:
  std::FILE* stream_ = nullptr;  // nullptr: standard error
};

}  // namespace platform
