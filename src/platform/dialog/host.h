#pragma once
// What a dialog needs of the toolkit that shows it. Two hosts exist: the Qt one
// (platform/qt/) and the headless one of the tests (platform/testing/). Constructing a
// host makes it the current one; dialogs without a parent use the current host.

#include <memory>
#include <span>
#include <string>

#include "platform/dialog/canvas.h"
#include "platform/dialog/dialog_template.h"
#include "platform/message_box.h"

namespace platform {

class Dialog;

// What changed in a control's state, so a host refreshes only that.
enum ControlChange : unsigned {
  ChangeText = 1u << 0,
  ChangeVisible = 1u << 1,
  ChangeEnabled = 1u << 2,
  ChangeCheck = 1u << 3,
  ChangeItems = 1u << 4,      // combo items, list columns and rows
  ChangeSelection = 1u << 5,  // combo selection, list selection
  ChangeRange = 1u << 6,      // slider range and position
  ChangeGeometry = 1u << 7,
  ChangeLook = 1u << 8,  // font, colours, list styles, dropped width
  ChangeAll = ~0u,
};

class Host : public MessageBoxService {
 public:
  Host();
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The most recently constructed host still alive, nullptr when there is none.
  static Host* current();

  // Creates the dialog's window and controls, places them in pixels (filling the
  // dialog's rectangles), runs its initialisation, then its modal loop until endModal;
  // destroys the window and returns the end code.
  virtual int runModal(Dialog& dialog) = 0;
  virtual void endModal(Dialog& dialog, int code) = 0;

  virtual void setTimer(Dialog& dialog, int id, int periodMs) = 0;
  virtual void killTimer(Dialog& dialog, int id) = 0;
  // Calls dialog.onReadable(id) whenever descriptor `fd` has bytes to read (or hung up),
  // until unwatched or the dialog closes. A host that cannot watch descriptors does
  // nothing: the dialog's timers read anyway.
  virtual void watchReadable(Dialog& /*dialog*/, int /*id*/, int /*fd*/) {}
  virtual void unwatchReadable(Dialog& /*dialog*/, int /*id*/) {}

  // A message box owned by `owner` (nullptr: no owner).
  virtual MessageResult messageBox(Dialog* owner, const std::string& caption, const std::string& text,
                                   MessageButtons buttons, MessageIcon icon) = 0;
  MessageResult show(const std::string& caption, const std::string& text, MessageButtons buttons,
                     MessageIcon icon) override {
    return messageBox(nullptr, caption, text, buttons, icon);
  }

  // Shows the items of a pop-up menu at a screen point; the chosen command, 0 for none.
  virtual int popupMenu(Dialog& dialog, std::span<const MenuItem> items, Point screen) = 0;

  virtual Size screenSize() = 0;
  // The display that the dialog's window is on (or would open on), screen coordinates.
  virtual Rect screenRect(Dialog& /*dialog*/) {
    const Size s = screenSize();
    return Rect{0, 0, s.width, s.height};
  }

  // The soft keyboard (input panel); present() is false where there is none.
  virtual bool inputPanelPresent() = 0;
  virtual bool inputPanelVisible() = 0;
  virtual void setInputPanelVisible(bool visible) = 0;

  // Keeping the window in step with the dialog's state (only called while it is open).
  // `index` is the control's place in the template (ids need not be unique: NoId).
  virtual void controlChanged(Dialog& dialog, int index, unsigned changes) = 0;
  virtual void windowChanged(Dialog& dialog) = 0;  // caption, position, size
  virtual void setFocus(Dialog& dialog, int id) = 0;
  virtual void bringToTop(Dialog& dialog) = 0;
  virtual void invalidate(Dialog& dialog, bool erase) = 0;
  virtual void update(Dialog& dialog) = 0;  // paints now what is invalid
  virtual void invalidateControl(Dialog& dialog, int index) = 0;
  // Draws directly on the client area, outside painting.
  virtual std::unique_ptr<Canvas> clientCanvas(Dialog& dialog) = 0;

 private:
  Host* previous_ = nullptr;
};

}  // namespace platform
