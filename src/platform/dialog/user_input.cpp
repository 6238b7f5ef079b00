// How controls react to the user, shared by every host.

#include <algorithm>

#include "platform/dialog/dialog.h"

namespace platform {

namespace {

// Accepts the result of find as it comes: a null pointer, from an id no control has, counts as a
// control that takes no input.
bool takesInput(const ControlState* c) { return c && c->enabled && c->visible; }

bool isTextEntry(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::ComboEdit; }

bool reportsFocus(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::ComboEdit || kind == ControlKind::ComboList ||
         kind == ControlKind::ListView;
}

// Values below 0x80 take one byte; longer ones put six bits in each trailing byte. For example
// 0xE9 takes the second branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void appendUtf8(std::string& out, int cp) {
  const auto c = static_cast<unsigned>(cp);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte, so that one backspace removes a
// whole character: from "a" followed by C3 A9 both last bytes go and "a" stays.
void eraseLastUtf8(std::string& text) {
  if (text.empty()) return;
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
}

}  // namespace

// The first default button in template order wins. IdOk is returned even when no control has that
// id; userChar still sends the command then.
int HostAccess::defaultButton(const Dialog& dialog) {
  for (const ControlState& c : dialog.controls_) {
    if (c.kind == ControlKind::DefaultButton) return c.id;
  }
  return IdOk;
}

void HostAccess::userClick(Dialog& dialog, int id) {
  ControlState* c = dialog.find(id);
  if (!takesInput(c)) return;
  switch (c->kind) {
    case ControlKind::CheckBox:
    // The new state is stored before onCommand below, so a handler that reads the check sees the
    // value after the click.
    case ControlKind::PushCheckBox: dialog.setCheck(id, c->check ? 0 : 1); break;
    case ControlKind::Radio: {
      auto& all = dialog.controls_;
      // The position comes from pointer distance, so c must point into controls_ itself, not to a
      // copy.
      const auto self = static_cast<std::size_t>(c - all.data());
      std::size_t first = self;
      // A radio group is a run of neighbouring radios that starts at StyleGroup or after another
      // kind of control. With radios at 3 (group), 4, 5 (group) and 6, a click on 4 walks back to
      // 3, and the loop below stops at 5.
      while (first > 0 && all[first].kind == ControlKind::Radio && !(all[first].style & StyleGroup) &&
             all[first - 1].kind == ControlKind::Radio)
        --first;
      for (std::size_t i = first; i < all.size() && all[i].kind == ControlKind::Radio; ++i) {
        if (i > first && (all[i].style & StyleGroup)) break;
        const int want = i == self ? 1 : 0;
        // Only radios whose state differs are reported, so a click on the one already set
        // refreshes nothing but still sends the command.
        if (all[i].check != want) {
          all[i].check = want;
          dialog.changed(all[i], ChangeCheck);
        }
      }
      break;
    }
    case ControlKind::Label:
      if (!(c->style & StyleNotify)) return;
      break;
    case ControlKind::Edit:
    case ControlKind::ComboEdit:
    case ControlKind::ComboList:
    case ControlKind::ListView:
    case ControlKind::Slider:
    case ControlKind::GroupBox: return;
    default: break;
  }
  dialog.onCommand(id, Notification::Clicked);
}

void HostAccess::userChar(Dialog& dialog, int character) {
  ControlState* c = dialog.find(dialog.focus_);
  const bool entry = takesInput(c) && isTextEntry(c->kind) && !(c->style & StyleReadOnly);
  const bool multiline = entry && (c->style & StyleMultiline);
  // Escape and Return (outside multi-line edits) are the dialog's keys, not characters.
  if (character == 27) {
    dialog.onCommand(IdCancel, Notification::Clicked);
    return;
  }
  if ((character == '\r' || character == '\n') && !multiline) {
    const int button = defaultButton(dialog);
    const ControlState* b = dialog.find(button);
    // A default button that is disabled or hidden swallows the key; an id without a control is
    // still sent as a command.
    if (!b || takesInput(b)) dialog.onCommand(button, Notification::Clicked);
    return;
  }
  // The dialog sees the character before the control does and can consume it by returning true.
  if (dialog.onChar(character)) return;
  if (!dialog.isOpen()) return;
  // The handler may have moved the focus or changed the control, so what was found before the call
  // is looked up and tested again.
  c = dialog.find(dialog.focus_);
  if (!(takesInput(c) && isTextEntry(c->kind) && !(c->style & StyleReadOnly))) return;
  std::string text = c->text;
  if (character == '\b') {
    if (text.empty()) return;
    eraseLastUtf8(text);
  } else if (character == '\r' || character == '\n') {
    text += "\r\n";
  } else if (character < 0x20) {
    return;
  } else if ((c->style & StyleNumber) && (character < '0' || character > '9')) {
    dialog.beep(MessageIcon::None);
    return;
  } else {
    appendUtf8(text, character);
  }
  const int id = c->id;
  dialog.setText(id, text);
  dialog.onCommand(id, Notification::EditChange);
}

// NoId takes the focus away from every control. The new focus is stored before the handlers run;
// if the FocusLost handler moves it elsewhere, FocusGained for this id is left out.
void HostAccess::userFocus(Dialog& dialog, int id) {
  if (id != NoId && !takesInput(dialog.find(id))) return;
  const int old = dialog.focus_;
  if (old == id) return;
  dialog.focus_ = id;
  if (const ControlState* o = dialog.find(old); o && reportsFocus(o->kind))
    dialog.onCommand(old, Notification::FocusLost);
  if (const ControlState* n = dialog.find(id); n && reportsFocus(n->kind) && dialog.focus_ == id)
    dialog.onCommand(id, Notification::FocusGained);
}

void HostAccess::userSelectCombo(Dialog& dialog, int id, int index) {
  ControlState* c = dialog.find(id);
  if (!takesInput(c) || index < 0 || index >= static_cast<int>(c->items.size())) return;
  dialog.comboSetSelection(id, index);
  dialog.onCommand(id, Notification::SelectionChange);
}

void HostAccess::userEditText(Dialog& dialog, int id, const std::string& text) {
  ControlState* c = dialog.find(id);
  if (!takesInput(c) || !isTextEntry(c->kind) || (c->style & StyleReadOnly)) return;
  dialog.setText(id, text);
  dialog.onCommand(id, Notification::EditChange);
}

void HostAccess::userListCheck(Dialog& dialog, int id, int row, bool checked) {
  ControlState* c = dialog.find(id);
  if (!takesInput(c) || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  if (c->rows[static_cast<std::size_t>(row)].checked == checked) return;
  dialog.listSetCheck(id, row, checked);
  dialog.onCommand(id, Notification::ItemChanged);
}

void HostAccess::userListSelect(Dialog& dialog, int id, int row) {
  ControlState* c = dialog.find(id);
  // Row -1 is accepted and stands for no selection.
  if (!takesInput(c) || row < -1 || row >= static_cast<int>(c->rows.size())) return;
  dialog.listSetSelection(id, row);
  dialog.onCommand(id, Notification::SelectionChange);
}

void HostAccess::userScroll(Dialog& dialog, int id, ScrollCode code, int position) {
  ControlState* c = dialog.find(id);
  if (!takesInput(c) || c->kind != ControlKind::Slider) return;
  // A page is a fifth of the range but at least one step: 0 to 100 gives 20, while 0 to 3 would
  // give 0 and becomes 1.
  const int page = std::max(1, (c->rangeMax - c->rangeMin) / 5);
  int p = c->position;
  switch (code) {
    case ScrollCode::LineLeft: p -= 1; break;
    case ScrollCode::LineRight: p += 1; break;
    case ScrollCode::PageLeft: p -= page; break;
    case ScrollCode::PageRight: p += page; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: p = position; break;
    case ScrollCode::Left: p = c->rangeMin; break;
    case ScrollCode::Right: p = c->rangeMax; break;
    case ScrollCode::EndScroll: break;
  }
  dialog.sliderSetPos(id, p);
  // The handler gets the position read back from the dialog after the change, not the value
  // computed here.
  dialog.onHScroll(id, code, dialog.sliderPos(id));
}

}  // namespace platform
