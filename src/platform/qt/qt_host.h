#pragma once
// The Qt host: shows a platform::Dialog as a QDialog with real widgets placed from the
// template's dialog units through the dialog font's metrics (x * average character width
// / 4, y * character height / 8). Modal runs are nested QDialog::exec loops, so the
// timers of every open dialog keep firing under a sub-dialog or a message box. The
// dialog's background is a backing image that onPaint draws into and that can be read
// back pixel by pixel. A QApplication must exist before the host is used. While it
// lives the host is also the program's message box service (messageBoxService()), so
// the serial ports' errors show as real boxes.

#include <memory>

#include "platform/dialog/dialog.h"

class QImage;
class QWidget;

namespace platform {

class QtHost : public Host {
 public:
  QtHost();
  ~QtHost() override;

  // The window of an open dialog and the widget of one of its controls; nullptr otherwise.
  QWidget* window(const Dialog& dialog) const;
  QWidget* controlWidget(const Dialog& dialog, int id) const;
  QWidget* controlWidgetAt(const Dialog& dialog, int index) const;  // template order
  // The dialog's backing image (what onPaint and client canvases drew); null when closed.
  QImage backing(const Dialog& dialog) const;
  // Pending widget updates (list contents) applied now.
  void flush(Dialog& dialog);

  int runModal(Dialog& dialog) override;
  void endModal(Dialog& dialog, int code) override;
  void setTimer(Dialog& dialog, int id, int periodMs) override;
  void killTimer(Dialog& dialog, int id) override;
  void watchReadable(Dialog& dialog, int id, int fd) override;
  void unwatchReadable(Dialog& dialog, int id) override;
  MessageResult messageBox(Dialog* owner, const std::string& caption, const std::string& text, MessageButtons buttons,
                           MessageIcon icon) override;
  void beep(MessageIcon icon) override;
  int popupMenu(Dialog& dialog, std::span<const MenuItem> items, Point screen) override;
  Size screenSize() override;
  Rect screenRect(Dialog& dialog) override;
  bool inputPanelPresent() override;
  bool inputPanelVisible() override;
  void setInputPanelVisible(bool visible) override;
  void controlChanged(Dialog& dialog, int index, unsigned changes) override;
  void windowChanged(Dialog& dialog) override;
  void setFocus(Dialog& dialog, int id) override;
  void bringToTop(Dialog& dialog) override;
  void invalidate(Dialog& dialog, bool erase) override;
  void update(Dialog& dialog) override;
  void invalidateControl(Dialog& dialog, int index) override;
  std::unique_ptr<Canvas> clientCanvas(Dialog& dialog) override;

  class Window;

 private:
  Window* find(const Dialog& dialog) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
