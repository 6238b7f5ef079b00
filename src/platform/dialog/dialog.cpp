/*
 * Keeps a dialog's state in plain records and reports changes to the Host that runs it.
 * buildControls turns the template into ControlState records; setters find a record by id, alter
 * it and, where the change shows, pass it on through changed(), which is silent while the dialog
 * is closed. The host works in the other direction through HostAccess: beginOpen, then geometry
 * and initialise, and endOpen when the modal run is over. An unknown id is tolerated: setters do
 * nothing and getters return a neutral value such as 0, -1 or an empty string.
 */
#include "platform/dialog/dialog.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace platform {

namespace {

Host* currentHost = nullptr;

// Orders like strcmp: negative, zero or positive. When one text is the beginning of the other, the
// shorter comes first, so "ab" sorts before "ABC". The casts matter because tolower is undefined
// for negative char values, which UTF-8 bytes can be.
int compareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && compareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool isCombo(ControlKind kind) { return kind == ControlKind::ComboEdit || kind == ControlKind::ComboList; }

}  // namespace

// Hosts nest: each remembers the one it replaced and puts it back when destroyed, so they have to
// be destroyed in reverse order of construction.
Host::Host() : previous_(currentHost) { currentHost = this; }

Host::~Host() {
  if (currentHost == this) currentHost = previous_;
}

Host* Host::current() { return currentHost; }

const char* controlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Button: return "button";
    case ControlKind::DefaultButton: return "default button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::PushCheckBox: return "push check box";
    case ControlKind::Radio: return "radio button";
    case ControlKind::Edit: return "edit";
    case ControlKind::ComboEdit: return "drop-down combo";
    case ControlKind::ComboList: return "drop-down list";
    case ControlKind::ListView: return "list view";
    case ControlKind::Slider: return "slider";
    case ControlKind::GroupBox: return "group box";
  }
  return "control";
}

// Four horizontal units make one average character width and eight vertical units one character
// height. With a 6 x 13 character, x = 50 gives 75 and y = 14 gives 22 (22.75 cut off). Edges are
// converted rather than sizes, so controls that share an edge in the template still share it in
// pixels.
Rect dialogUnitsToPixels(const Rect& units, int averageCharWidth, int charHeight) {
  return Rect{units.left * averageCharWidth / 4, units.top * charHeight / 8, units.right * averageCharWidth / 4,
              units.bottom * charHeight / 8};
}

// Controls exist from construction, so they can be queried before the dialog opens, but beginOpen
// builds them afresh: texts or items set before doModal do not survive into the open dialog.
Dialog::Dialog(const DialogTemplate* tmpl, Dialog* parent) : template_(tmpl), parent_(parent) { buildControls(); }

Dialog::~Dialog() {
  // A dialog destroyed while open still has to end its modal run. The derived part is already gone
  // here, so no override of a derived class can run any more.
  if (open_ && runningHost_) runningHost_->endModal(*this, IdCancel);
}

// The order of preference is the host set on this dialog, the one running it, the parent's choice,
// and last the current global host. The result can be null.
Host* Dialog::host() const {
  if (host_) return host_;
  if (runningHost_ && open_) return runningHost_;
  if (parent_) return parent_->host();
  return Host::current();
}

void Dialog::buildControls() {
  controls_.clear();
  index_.clear();
  caption_.clear();
  font_ = Font{};
  if (!template_) return;
  caption_ = template_->caption ? template_->caption : "";
  font_.face = template_->fontFace ? template_->fontFace : "";
  // Converts points to pixels at 96 dpi, rounded to nearest: 8 points give (768 + 36) / 72 = 11.
  // The minus sign marks a character height rather than a cell height.
  font_.height = -(template_->fontPoints * 96 + 36) / 72;
  controls_.reserve(template_->controls.size());
  for (const ControlTemplate& t : template_->controls) {
    ControlState c;
    c.id = t.id;
    c.kind = t.kind;
    c.style = t.style;
    c.templateRect = Rect{t.x, t.y, t.x + t.width, t.y + t.height};
    c.text = t.text ? t.text : "";
    c.visible = (t.style & StyleHidden) == 0;
    c.enabled = (t.style & StyleDisabled) == 0;
    // The text of a drop-down list comes from its selected item, and nothing is selected yet, so
    // the template's text is dropped.
    if (c.kind == ControlKind::ComboList) c.text.clear();
    controls_.push_back(std::move(c));
    // The first control of an id is the one addressed by it.
    if (t.id != NoId) index_.emplace(t.id, controls_.size() - 1);
  }
}

// The pointer leads into controls_ and becomes invalid when buildControls runs again, which
// happens at each opening.
ControlState* Dialog::find(int id) {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

const ControlState* Dialog::find(int id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

const ControlState* Dialog::control(int id) const { return find(id); }

// The control must be an element of controls_, since its index is found by pointer subtraction.
// The host gets an index rather than an id because ids may be NoId or repeated.
void Dialog::changed(ControlState& control, unsigned changes) {
  if (open_ && runningHost_)
    runningHost_->controlChanged(*this, static_cast<int>(&control - controls_.data()), changes);
}

int Dialog::doModal() {
  Host* h = host();
  // A dialog cannot be run a second time while it is open; that and the lack of a host both give
  // -1.
  if (!h || open_) return -1;
  return h->runModal(*this);
}

void Dialog::endDialog(int code) {
  // The request is recorded as well as sent, so initialise can see that onInitDialog has already
  // ended the dialog and leave the focus alone. beginOpen clears it, so a call made before opening
  // has no effect on the next run.
  endRequested_ = true;
  endCode_ = code;
  if (open_ && runningHost_) runningHost_->endModal(*this, code);
}

void Dialog::setCaption(const std::string& text) {
  caption_ = text;
  if (open_ && runningHost_) runningHost_->windowChanged(*this);
}

bool Dialog::hasControl(int id) const { return find(id) != nullptr; }

ControlKind Dialog::kind(int id) const {
  const ControlState* c = find(id);
  return c ? c->kind : ControlKind::Label;
}

void Dialog::setText(int id, const std::string& text) {
  ControlState* c = find(id);
  if (!c) return;
  // A drop-down list cannot hold free text: the item equal to the text, ignoring case, is
  // selected, and without a match the selection stays as it was.
  if (c->kind == ControlKind::ComboList) {
    int found = -1;
    for (std::size_t i = 0; i < c->items.size(); ++i) {
      if (compareNoCase(c->items[i].text, text) == 0) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found >= 0) comboSetSelection(id, found);
    return;
  }
  c->text = text;
  unsigned changes = ChangeText;
  // An edit combo whose text no longer matches its selected item exactly has no selection, so
  // comboSelection and text cannot contradict each other.
  if (c->kind == ControlKind::ComboEdit && c->selection >= 0 &&
      c->items[static_cast<std::size_t>(c->selection)].text != text) {
    c->selection = -1;
    changes |= ChangeSelection;
  }
  changed(*c, changes);
}

std::string Dialog::text(int id) const {
  const ControlState* c = find(id);
  if (!c) return {};
  if (c->kind == ControlKind::ComboList)
    return c->selection >= 0 ? c->items[static_cast<std::size_t>(c->selection)].text : std::string();
  return c->text;
}

void Dialog::show(int id, bool visible) {
  ControlState* c = find(id);
  // An unchanged state is not reported to the host, so callers may repeat this on every refresh.
  // enable works the same way, while setText and setCheck report each time.
  if (!c || c->visible == visible) return;
  c->visible = visible;
  changed(*c, ChangeVisible);
}

bool Dialog::isVisible(int id) const {
  const ControlState* c = find(id);
  return c && c->visible;
}

void Dialog::enable(int id, bool enabled) {
  ControlState* c = find(id);
  if (!c || c->enabled == enabled) return;
  c->enabled = enabled;
  changed(*c, ChangeEnabled);
}

bool Dialog::isEnabled(int id) const {
  const ControlState* c = find(id);
  return c && c->enabled;
}

void Dialog::setCheck(int id, int state) {
  ControlState* c = find(id);
  if (!c) return;
  c->check = state != 0 ? 1 : 0;
  changed(*c, ChangeCheck);
}

int Dialog::check(int id) const {
  const ControlState* c = find(id);
  return c ? c->check : 0;
}

// Ids missing from the range are skipped, and an id outside it clears the whole group.
void Dialog::checkRadio(int first, int last, int id) {
  for (int i = first; i <= last; ++i) {
    if (hasControl(i)) setCheck(i, i == id ? 1 : 0);
  }
}

// The result is an offset, not an id: with 102 checked in the group 100 to 103 it is 2. The lowest
// checked id wins.
int Dialog::checkedRadio(int first, int last) const {
  for (int i = first; i <= last; ++i) {
    if (check(i)) return i - first;
  }
  return -1;
}

void Dialog::setFocus(int id) {
  if (!find(id)) return;
  // While the dialog is open the host is asked to move the focus and focus_ is not written here;
  // HostAccess::setFocus is the host's way to record it.
  if (open_ && runningHost_)
    runningHost_->setFocus(*this, id);
  else
    focus_ = id;
}

// --- Combo box

void Dialog::comboReset(int id) {
  ControlState* c = find(id);
  if (!c) return;
  c->items.clear();
  c->selection = -1;
  // An edit combo keeps what stands in its field even though its items are gone.
  if (c->kind == ControlKind::ComboList) c->text.clear();
  changed(*c, ChangeItems | ChangeSelection);
}

// Replaces the list with a single notification, where comboAdd would send one per item.
// StyleSorted is not applied, so the texts keep the order given.
void Dialog::comboSetItems(int id, const std::vector<std::string>& texts) {
  ControlState* c = find(id);
  if (!c) return;
  c->items.clear();
  c->items.reserve(texts.size());
  for (const std::string& text : texts) c->items.push_back(ComboItem{text, 0});
  c->selection = -1;
  if (c->kind == ControlKind::ComboList) c->text.clear();
  changed(*c, ChangeItems | ChangeSelection);
}

int Dialog::comboAdd(int id, const std::string& text) {
  ControlState* c = find(id);
  if (!c) return -1;
  int index = static_cast<int>(c->items.size());
  // The new item goes after those that compare equal: adding "b" to a, B, c gives index 2. The
  // scan relies on the list being in order already, which comboInsert and comboSetItems leave to
  // the caller.
  if (c->style & StyleSorted) {
    index = 0;
    while (index < static_cast<int>(c->items.size()) &&
           compareNoCase(c->items[static_cast<std::size_t>(index)].text, text) <= 0)
      ++index;
  }
  return comboInsert(id, index, text);
}

int Dialog::comboInsert(int id, int index, const std::string& text) {
  ControlState* c = find(id);
  if (!c) return -1;
  const int count = static_cast<int>(c->items.size());
  if (index < 0 || index > count) index = count;
  c->items.insert(c->items.begin() + index, ComboItem{text, 0});
  // The selection follows its item: with item 2 selected, an insertion at 1 makes it 3. No
  // selection (-1) is below any valid index and stays.
  if (c->selection >= index) ++c->selection;
  changed(*c, ChangeItems | ChangeSelection);
  return index;
}

void Dialog::comboDelete(int id, int index) {
  ControlState* c = find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->items.erase(c->items.begin() + index);
  if (c->selection == index)
    c->selection = -1;
  else if (c->selection > index)
    --c->selection;
  changed(*c, ChangeItems | ChangeSelection);
}

int Dialog::comboCount(int id) const {
  const ControlState* c = find(id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string Dialog::comboItemText(int id, int index) const {
  const ControlState* c = find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<std::size_t>(index)].text;
}

void Dialog::comboSetData(int id, int index, std::int64_t data) {
  ControlState* c = find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return;
  // The host is not told, because item data is the caller's own value and no part of what is
  // displayed.
  c->items[static_cast<std::size_t>(index)].data = data;
}

std::int64_t Dialog::comboData(int id, int index) const {
  const ControlState* c = find(id);
  // A bad index gives -1, which a caller cannot tell from a stored -1. listItemData answers 0 in
  // the same case.
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return -1;
  return c->items[static_cast<std::size_t>(index)].data;
}

void Dialog::comboSetSelection(int id, int index) {
  ControlState* c = find(id);
  if (!c) return;
  // An index out of range clears the selection. An edit combo then keeps its text, while a
  // drop-down list becomes empty.
  if (index < 0 || index >= static_cast<int>(c->items.size())) index = -1;
  c->selection = index;
  if (index >= 0)
    c->text = c->items[static_cast<std::size_t>(index)].text;
  else if (c->kind == ControlKind::ComboList)
    c->text.clear();
  changed(*c, ChangeSelection | ChangeText);
}

int Dialog::comboSelection(int id) const {
  const ControlState* c = find(id);
  return c ? c->selection : -1;
}

// The search starts after `start`, wraps round and tries `start` itself last: with three items and
// start 1 the order is 2, 0, 1. The default use from -1 runs 0, 1, 2.
int Dialog::comboFindPrefix(int id, const std::string& prefix, int start) const {
  const ControlState* c = find(id);
  if (!c || c->items.empty()) return -1;
  const int count = static_cast<int>(c->items.size());
  if (start < -1 || start >= count) start = -1;
  for (int k = 1; k <= count; ++k) {
    const int i = (start + k) % count;
    if (startsWithNoCase(c->items[static_cast<std::size_t>(i)].text, prefix)) return i;
  }
  return -1;
}

// Matches by prefix, so "10" selects "100" if that item stands first; setText compares whole texts
// instead. Without a match an edit combo takes the text as free input, a drop-down list is left
// alone, and both return -1.
int Dialog::comboSelectText(int id, const std::string& text) {
  ControlState* c = find(id);
  if (!c) return -1;
  const int found = comboFindPrefix(id, text);
  if (found >= 0) {
    comboSetSelection(id, found);
    return found;
  }
  if (c->kind == ControlKind::ComboEdit) {
    c->selection = -1;
    c->text = text;
    changed(*c, ChangeSelection | ChangeText);
  }
  return -1;
}

void Dialog::comboSetDroppedWidth(int id, int pixels) {
  ControlState* c = find(id);
  if (!c) return;
  c->droppedWidth = pixels;
  changed(*c, ChangeLook);
}

int Dialog::comboDroppedWidth(int id) const {
  const ControlState* c = find(id);
  if (!c) return 0;
  // The list is reported at least as wide as the closed control, whatever width was set.
  return std::max(c->droppedWidth, c->rect.width());
}

// --- List view

void Dialog::listSetStyles(int id, std::uint32_t styles) {
  ControlState* c = find(id);
  if (!c) return;
  // Just these three bits are replaced; the others, such as StyleHidden, keep their template
  // values.
  constexpr std::uint32_t listStyles = StyleCheckBoxes | StyleFullRow | StyleGridLines;
  c->style = (c->style & ~listStyles) | (styles & listStyles);
  changed(*c, ChangeLook | ChangeItems);
}

int Dialog::listInsertColumn(int id, int index, const std::string& title, int width, Align align) {
  ControlState* c = find(id);
  if (!c) return -1;
  const int count = static_cast<int>(c->columns.size());
  if (index < 0 || index > count) index = count;
  // Cells are stored by position and do not move with the columns, so columns are best inserted
  // before any rows are filled.
  c->columns.insert(c->columns.begin() + index, ListColumn{title, width, align});
  changed(*c, ChangeItems);
  return index;
}

void Dialog::listSetColumnWidth(int id, int index, int width) {
  ControlState* c = find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return;
  c->columns[static_cast<std::size_t>(index)].width = width;
  changed(*c, ChangeItems);
}

int Dialog::listColumnCount(int id) const {
  const ControlState* c = find(id);
  return c ? static_cast<int>(c->columns.size()) : 0;
}

ListColumn Dialog::listColumn(int id, int index) const {
  const ControlState* c = find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return {};
  return c->columns[static_cast<std::size_t>(index)];
}

int Dialog::listInsertItem(int id, int index, const std::string& text) {
  ControlState* c = find(id);
  if (!c) return -1;
  const int count = static_cast<int>(c->rows.size());
  if (index < 0 || index > count) index = count;
  ListRow row;
  // A row starts with the text of column 0 alone; listSetItemText adds further cells as they are
  // needed.
  row.texts.push_back(text);
  c->rows.insert(c->rows.begin() + index, std::move(row));
  if (c->selection >= index) ++c->selection;
  changed(*c, ChangeItems);
  return index;
}

void Dialog::listSetItemText(int id, int row, int column, const std::string& text) {
  ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) return;
  auto& texts = c->rows[static_cast<std::size_t>(row)].texts;
  // Writing column 3 of a row with one text grows it to four, leaving columns 1 and 2 empty. The
  // number of columns is not consulted.
  if (static_cast<std::size_t>(column) >= texts.size()) texts.resize(static_cast<std::size_t>(column) + 1);
  texts[static_cast<std::size_t>(column)] = text;
  changed(*c, ChangeItems);
}

std::string Dialog::listItemText(int id, int row, int column) const {
  const ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) return {};
  const auto& texts = c->rows[static_cast<std::size_t>(row)].texts;
  return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)] : std::string();
}

void Dialog::listSetItemData(int id, int row, std::int64_t data) {
  ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  c->rows[static_cast<std::size_t>(row)].data = data;
}

std::int64_t Dialog::listItemData(int id, int row) const {
  const ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return 0;
  return c->rows[static_cast<std::size_t>(row)].data;
}

void Dialog::listSetCheck(int id, int row, bool checked) {
  ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  c->rows[static_cast<std::size_t>(row)].checked = checked;
  changed(*c, ChangeItems);
}

bool Dialog::listCheck(int id, int row) const {
  const ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return false;
  return c->rows[static_cast<std::size_t>(row)].checked;
}

void Dialog::listDeleteItem(int id, int row) {
  ControlState* c = find(id);
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  c->rows.erase(c->rows.begin() + row);
  // Rows below the deleted one move up, so a selection there drops by one to stay on the same row;
  // deleting the selected row leaves none selected.
  if (c->selection == row)
    c->selection = -1;
  else if (c->selection > row)
    --c->selection;
  changed(*c, ChangeItems | ChangeSelection);
}

void Dialog::listDeleteAll(int id) {
  ControlState* c = find(id);
  if (!c) return;
  c->rows.clear();
  c->selection = -1;
  changed(*c, ChangeItems | ChangeSelection);
}

int Dialog::listCount(int id) const {
  const ControlState* c = find(id);
  return c ? static_cast<int>(c->rows.size()) : 0;
}

void Dialog::listSetSelection(int id, int row) {
  ControlState* c = find(id);
  if (!c) return;
  c->selection = (row >= 0 && row < static_cast<int>(c->rows.size())) ? row : -1;
  changed(*c, ChangeSelection);
}

int Dialog::listSelection(int id) const {
  const ControlState* c = find(id);
  return c ? c->selection : -1;
}

// --- Slider

void Dialog::sliderSetRange(int id, int min, int max) {
  ControlState* c = find(id);
  if (!c) return;
  // A reversed range collapses to its minimum, so 10 to 5 becomes 10 to 10. std::clamp needs min
  // <= max; its behaviour is undefined otherwise.
  if (max < min) max = min;
  c->rangeMin = min;
  c->rangeMax = max;
  c->position = std::clamp(c->position, min, max);
  changed(*c, ChangeRange);
}

int Dialog::sliderMin(int id) const {
  const ControlState* c = find(id);
  return c ? c->rangeMin : 0;
}

int Dialog::sliderMax(int id) const {
  const ControlState* c = find(id);
  return c ? c->rangeMax : 0;
}

void Dialog::sliderSetPos(int id, int position) {
  ControlState* c = find(id);
  if (!c) return;
  // The clamp uses the range in force now, so the range has to be set before the position.
  c->position = std::clamp(position, c->rangeMin, c->rangeMax);
  changed(*c, ChangeRange);
}

int Dialog::sliderPos(int id) const {
  const ControlState* c = find(id);
  return c ? c->position : 0;
}

// --- Timers, boxes, menus

void Dialog::setTimer(int id, int periodMs) {
  // Does nothing on a closed dialog, so timers belong in onInitDialog or later, not in a
  // constructor. The same holds for watchReadable.
  if (open_ && runningHost_) runningHost_->setTimer(*this, id, periodMs);
}

void Dialog::killTimer(int id) {
  if (open_ && runningHost_) runningHost_->killTimer(*this, id);
}

void Dialog::watchReadable(int id, int fd) {
  if (open_ && runningHost_) runningHost_->watchReadable(*this, id, fd);
}

void Dialog::unwatchReadable(int id) {
  if (open_ && runningHost_) runningHost_->unwatchReadable(*this, id);
}

MessageResult Dialog::messageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                                 MessageIcon icon) {
  Host* h = host();
  // With nobody to ask, a question is answered No, so an action that needs a Yes does not go
  // ahead.
  if (!h) return isQuestion(buttons) ? MessageResult::No : MessageResult::Ok;
  return h->messageBox(this, caption, text, buttons, icon);
}

void Dialog::beep(MessageIcon icon) {
  if (Host* h = host()) h->beep(icon);
}

// The index counts just the items that have children: for a plain item followed by two submenus,
// index 1 is the second submenu. A menu without submenus is shown whole, whatever the index.
int Dialog::popupMenu(const MenuTemplate& menu, int index, Point screen) {
  int popups = 0;
  for (const MenuItem& item : menu.items) {
    if (item.children.empty()) continue;
    if (popups++ == index) return popupMenu(item.children, screen);
  }
  return popups == 0 ? popupMenu(menu.items, screen) : 0;
}

int Dialog::popupMenu(std::span<const MenuItem> items, Point screen) {
  Host* h = host();
  if (!h || !open_) return 0;
  const int command = h->popupMenu(*this, items, screen);
  // The command has already been handled when it is returned, so a caller that also acted on the
  // result would carry it out twice.
  if (command != 0) onCommand(command, Notification::Clicked);
  return command;
}

// --- Geometry

Rect Dialog::clientRect() const { return Rect{0, 0, clientInWindow_.width(), clientInWindow_.height()}; }

Point Dialog::clientOrigin() const {
  return Point{windowRect_.left + clientInWindow_.left, windowRect_.top + clientInWindow_.top};
}

Point Dialog::clientToScreen(Point client) const {
  const Point origin = clientOrigin();
  return Point{origin.x + client.x, origin.y + client.y};
}

Rect Dialog::controlRect(int id) const {
  const ControlState* c = find(id);
  return c ? c->rect : Rect{};
}

void Dialog::moveWindow(const Rect& screenRect, bool repaint) {
  // The frame to the right of and below the client area keeps its thickness: a window 200 wide
  // with the client ending at 196 has a margin of 4, so at width 300 the client ends at 296. The
  // max stops a tiny window from giving a negative client size.
  const int rightMargin = windowRect_.width() - clientInWindow_.right;
  const int bottomMargin = windowRect_.height() - clientInWindow_.bottom;
  windowRect_ = screenRect;
  clientInWindow_.right = std::max(clientInWindow_.left, screenRect.width() - rightMargin);
  clientInWindow_.bottom = std::max(clientInWindow_.top, screenRect.height() - bottomMargin);
  if (open_ && runningHost_) {
    runningHost_->windowChanged(*this);
    if (repaint) runningHost_->invalidate(*this, true);
  }
}

void Dialog::moveControl(int id, const Rect& clientRect, bool repaint) {
  if (const ControlState* c = find(id)) moveControlAt(static_cast<int>(c - controls_.data()), clientRect, repaint);
}

// Works by index so that controls without an id, or with a repeated one, can be moved too.
void Dialog::moveControlAt(int index, const Rect& clientRect, bool repaint) {
  if (index < 0 || index >= controlCount()) return;
  ControlState& c = controls_[static_cast<std::size_t>(index)];
  c.rect = clientRect;
  // For a combo the height passed in also becomes the height of its dropped list.
  if (isCombo(c.kind)) c.droppedHeight = clientRect.height();
  changed(c, ChangeGeometry);
  if (repaint && open_ && runningHost_) runningHost_->invalidateControl(*this, index);
}

void Dialog::centerWindow() {
  Rect area{0, 0, 0, 0};
  // An open parent is the reference, otherwise the screen. In an area 480 wide starting at 0, a
  // window of 200 gets left = 140; one larger than the area overhangs it on both sides.
  if (parent_ && parent_->isOpen()) {
    area = parent_->windowRect();
  } else {
    const Size s = screenSize();
    area = Rect{0, 0, s.width, s.height};
  }
  const int w = windowRect_.width(), h = windowRect_.height();
  const int left = area.left + (area.width() - w) / 2;
  const int top = area.top + (area.height() - h) / 2;
  moveWindow(Rect{left, top, left + w, top + h}, false);
}

Rect Dialog::screenRect() {
  Host* h = host();
  return h ? h->screenRect(*this) : Rect{};
}

void Dialog::setFontScale(double scale) {
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (!(scale > 0) || scale == fontScale_) return;
  fontScale_ = scale;
  if (open_ && runningHost_) {
    for (ControlState& c : controls_) changed(c, ChangeLook);
  }
}

void Dialog::bringToTop() {
  if (open_ && runningHost_) runningHost_->bringToTop(*this);
}

// --- Painting

void Dialog::invalidate(bool erase) {
  if (open_ && runningHost_) runningHost_->invalidate(*this, erase);
}

void Dialog::update() {
  if (open_ && runningHost_) runningHost_->update(*this);
}

void Dialog::invalidateControl(int id) {
  if (const ControlState* c = find(id); c && open_ && runningHost_)
    runningHost_->invalidateControl(*this, static_cast<int>(c - controls_.data()));
}

std::unique_ptr<Canvas> Dialog::clientCanvas() {
  // The result is null while the dialog is closed, so callers have to test it before drawing.
  if (!open_ || !runningHost_) return nullptr;
  return runningHost_->clientCanvas(*this);
}

void Dialog::setControlFont(int id, const Font& font) {
  ControlState* c = find(id);
  if (!c) return;
  c->font = font;
  changed(*c, ChangeLook);
}

ControlColors Dialog::controlColors(int id) {
  ControlColors colors;
  const ControlState* c = find(id);
  if (!c) return colors;
  // The control's own font goes in first, then onCtlColor may change it, and adjustControlColors
  // has the last word on the result.
  if (!c->font.empty()) colors.font = c->font;
  onCtlColor(id, colors);
  adjustControlColors(id, colors);
  return colors;
}

// --- Data exchange

bool Dialog::readInt(int id, long& value) {
  // The whole trimmed text has to be a number: " 12 " gives 12, while "7,5", an empty field or a
  // value too large for long is refused. On refusal the user is told, the field gets the focus and
  // `value` keeps what it had.
  const std::string t = trimmed(text(id));
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  long parsed = 0;
  const auto result = std::from_chars(begin, end, parsed);
  if (begin == end || result.ec != std::errc() || result.ptr != end) {
    messageBox("Please enter a number.", applicationTitle(), MessageButtons::Ok, MessageIcon::Warning);
    setFocus(id);
    return false;
  }
  value = parsed;
  return true;
}

bool Dialog::readDouble(int id, double& value) {
  const std::string t = trimmed(text(id));
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (begin != end && *begin == '+') ++begin;
  double parsed = 0;
  // Fixed and exponent notation both pass, so "1.5e2" reads as 150. from_chars ignores the locale:
  // the decimal separator is a point everywhere.
  const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
  if (begin == end || result.ec != std::errc() || result.ptr != end) {
    messageBox("Please enter a number.", applicationTitle(), MessageButtons::Ok, MessageIcon::Warning);
    setFocus(id);
    return false;
  }
  value = parsed;
  return true;
}

void Dialog::setInt(int id, long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  setText(id, buffer);
}

// --- Host services

bool Dialog::inputPanelPresent() const {
  Host* h = host();
  return h && h->inputPanelPresent();
}

bool Dialog::inputPanelVisible() const {
  Host* h = host();
  return h && h->inputPanelVisible();
}

void Dialog::setInputPanelVisible(bool visible) {
  if (Host* h = host()) h->setInputPanelVisible(visible);
}

Size Dialog::screenSize() const {
  Host* h = host();
  return h ? h->screenSize() : Size{};
}

void Dialog::onCommand(int id, Notification code) {
  // An override of onCommand has to pass unhandled commands on to this one, or the OK and Cancel
  // buttons stop reaching onOK and onCancel.
  if (code != Notification::Clicked) return;
  if (id == IdOk)
    onOK();
  else if (id == IdCancel)
    onCancel();
}

// --- HostAccess

void HostAccess::beginOpen(Dialog& dialog, Host& host) {
  // Each opening starts from the template again. open_ and runningHost_ are set before initialise
  // runs, which lets onInitDialog start timers and have its changes reported.
  dialog.buildControls();
  dialog.runningHost_ = &host;
  dialog.open_ = true;
  dialog.endRequested_ = false;
  dialog.endCode_ = 0;
  dialog.focus_ = NoId;
}

void HostAccess::setWindowGeometry(Dialog& dialog, const Rect& windowRect, const Rect& clientInWindow) {
  dialog.windowRect_ = windowRect;
  dialog.clientInWindow_ = clientInWindow;
}

void HostAccess::setControlRect(Dialog& dialog, int id, const Rect& rect) {
  // Sets the rectangle without a notification, unlike moveControl: here it is the host that places
  // the control.
  if (ControlState* c = dialog.find(id)) c->rect = rect;
}

ControlState* HostAccess::control(Dialog& dialog, int id) { return dialog.find(id); }

std::vector<ControlState>& HostAccess::controls(Dialog& dialog) { return dialog.controls_; }

void HostAccess::setFocus(Dialog& dialog, int id) { dialog.focus_ = id; }

bool HostAccess::initialise(Dialog& dialog) {
  const bool defaultFocus = dialog.onInitDialog();
  // As a dialog opens, the first control that takes the keyboard gets the focus, unless
  // the initialisation placed it (or returned false).
  if (defaultFocus && dialog.isOpen() && !dialog.endRequested() && dialog.focus_ == NoId) {
    for (const ControlState& c : dialog.controls_) {
      // A control without an id cannot be addressed by setFocus, so it is passed over like a
      // hidden or disabled one.
      if (c.id == NoId || !c.visible || !c.enabled) continue;
      if (c.kind == ControlKind::Label || c.kind == ControlKind::GroupBox) continue;
      dialog.setFocus(c.id);
      break;
    }
  }
  return defaultFocus;
}

void HostAccess::endOpen(Dialog& dialog) {
  // The controls stay as they were, so the caller of doModal can still read them. runningHost_
  // stays set too, which is why it is tested together with open_ elsewhere.
  dialog.open_ = false;
  dialog.focus_ = NoId;
}

namespace {

// Undoes the sRGB gamma curve, turning a channel of 0 to 255 into linear light from 0 to 1, as the
// weighted sum in readableOn requires.
double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

Color readableOn(Color background) {
  // The test below is the two contrasts cross-multiplied. Pure red has l = 0.2126 and 0.2626
  // squared is 0.069, above 0.0525, so black; pure blue has l = 0.0722, giving 0.015, so white.
  const double l = 0.2126 * linear(background.red) + 0.7152 * linear(background.green) + 0.0722 * linear(background.blue);
  // Contrast with black (l + 0.05) / 0.05 against white 1.05 / (l + 0.05).
  return (l + 0.05) * (l + 0.05) >= 0.05 * 1.05 ? black : white;
}

}  // namespace platform
