/*
 * Holds the program's one message box service pointer, and prints messages as single lines for
 * programs without boxes.
 */
#include "platform/message_box.h"

namespace platform {

namespace {
MessageBoxService* installed = nullptr;
}

MessageBoxService* messageBoxService() { return installed; }
void setMessageBoxService(MessageBoxService* service) { installed = service; }

MessageResult PrintingMessageBox::show(const std::string& caption, const std::string& text, MessageButtons buttons,
                                       MessageIcon) {
  std::FILE* out = stream_ ? stream_ : stderr;
  std::string line = caption + ": ";
  // One line per message: the box's line breaks become spaces.
  bool space = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      space = true;
      continue;
    }
    // A run of line breaks becomes one space, so "A\r\n\r\nB" prints as "A B"; breaks at the end
    // print nothing because no character follows them.
    if (space && line.back() != ' ' && c != ' ') line += ' ';
    space = false;
    line += c;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
  return isQuestion(buttons) ? MessageResult::No : MessageResult::Ok;
}

void PrintingMessageBox::beep(MessageIcon) {}

}  // namespace platform
