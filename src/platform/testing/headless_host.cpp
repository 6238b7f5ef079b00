/*
 * Runs dialogs without a window system, keeping for each open one a pixel raster, a list of
 * drawing calls and its paint flags. Both open and runModal create a window and initialise the
 * dialog; runModal then runs a queued script and destroys the window before returning, while an
 * open one stays for the test to drive. Input goes to the dialog through HostAccess or its mouse
 * handlers, and the windows marked dirty on the way are painted by flushPaints afterwards. Timers
 * and descriptor watches hold plain dialog pointers and share one virtual clock, so destroy
 * removes them together with the window.
 */
#include "platform/testing/headless_host.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace platform {

// State of one open dialog, freed when it closes. The raster holds width * height colours row by
// row, so these three must change together.
struct HeadlessHost::Window {
  Dialog* dialog = nullptr;
  bool modal = false;
  bool dirty = false;
  bool erase = false;
  bool painting = false;
  int paints = 0;
  int width = 0, height = 0;
  std::vector<Color> raster;
  std::vector<DrawCall> calls;

  // Keeps the overlapping top left part and fills the rest; negative sizes count as 0. The old
  // width is still needed to index the old raster, so width and height are set last.
  void resize(int w, int h, Color fill) {
    std::vector<Color> next(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), fill);
    for (int y = 0; y < std::min(h, height); ++y)
      for (int x = 0; x < std::min(w, width); ++x)
        next[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
            raster[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    raster = std::move(next);
    width = std::max(w, 0);
    height = std::max(h, 0);
  }
  // Points outside the client area are dropped here, so the drawing code above needs no clipping
  // of its own.
  void put(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    raster[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = c;
  }
  Color get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return black;
    return raster[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

namespace {

// Draws into a window's raster and records every call.
class RecordingCanvas : public Canvas {
 public:
  // Calls go straight into the window's own list, held by reference, so a canvas must not outlive
  // its window. Pen, font and position start at their defaults in every new canvas.
  RecordingCanvas(std::vector<DrawCall>& calls, std::function<void(int, int, Color)> put,
                  std::function<Color(int, int)> get, bool inPaint)
      : calls_(calls), put_(std::move(put)), get_(std::move(get)), inPaint_(inPaint) {}

  // Hands back the pen selected before, so that the caller can restore it; the restoring call is
  // recorded as well.
  Pen selectPen(const Pen& pen) override {
    DrawCall c = call(DrawCall::Kind::Pen);
    c.pen = pen;
    calls_.push_back(c);
    Pen old = pen_;
    pen_ = pen;
    return old;
  }
  Font selectFont(const Font& font) override {
    DrawCall c = call(DrawCall::Kind::Font);
    c.font = font;
    calls_.push_back(c);
    Font old = font_;
    font_ = font;
    return old;
  }
  void setTextColor(Color color) override {
    DrawCall c = call(DrawCall::Kind::TextColor);
    c.color = color;
    calls_.push_back(c);
  }
  void setTextBackground(Color color) override {
    DrawCall c = call(DrawCall::Kind::TextBackground);
    c.color = color;
    calls_.push_back(c);
  }
  void setTransparentText(bool transparent) override {
    DrawCall c = call(DrawCall::Kind::Transparent);
    c.flag = transparent;
    calls_.push_back(c);
  }
  void moveTo(int x, int y) override {
    DrawCall c = call(DrawCall::Kind::MoveTo);
    c.x = x;
    c.y = y;
    calls_.push_back(c);
    at_ = Point{x, y};
  }
  // The record carries the pen in force, so a test need not search back for the last Pen call. The
  // end point becomes the start of the next line.
  void lineTo(int x, int y) override {
    DrawCall c = call(DrawCall::Kind::LineTo);
    c.x = x;
    c.y = y;
    c.pen = pen_;
    calls_.push_back(c);
    line(at_.x, at_.y, x, y);
    at_ = Point{x, y};
  }
  void drawText(int x, int y, const std::string& text) override {
    DrawCall c = call(DrawCall::Kind::Text);
    c.x = x;
    c.y = y;
    c.text = text;
    c.font = font_;
    calls_.push_back(c);
  }
  // No fonts here: a character is 0.6 of the font's height wide (13 pixels high by default).
  Size textSize(const std::string& text) override {
    // A font height may be negative, so its size is what counts; 0 selects the default.
    const int height = font_.height != 0 ? std::abs(font_.height) : 13;
    int characters = 0;
    // UTF-8 continuation bytes (binary 10xxxxxx) are not counted, so a two-byte letter is one
    // character.
    for (unsigned char ch : text) characters += (ch & 0xC0) != 0x80;
    // Multiplies by 3/5 and rounds up: 2 characters at height 13 give (78 + 4) / 5 = 16 pixels.
    return Size{(characters * height * 3 + 4) / 5, height};
  }
  void fillRect(const Rect& rect, Color color) override {
    DrawCall c = call(DrawCall::Kind::FillRect);
    c.rect = rect;
    c.color = color;
    calls_.push_back(c);
    // Right and bottom are exclusive, and an empty or inverted rectangle sets no pixel, though the
    // call is still recorded.
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) put_(x, y, color);
  }
  void setPixel(int x, int y, Color color) override {
    DrawCall c = call(DrawCall::Kind::SetPixel);
    c.x = x;
    c.y = y;
    c.color = color;
    calls_.push_back(c);
    put_(x, y, color);
  }
  Color pixel(int x, int y) const override { return get_(x, y); }

 private:
  DrawCall call(DrawCall::Kind kind) const {
    DrawCall c;
    c.kind = kind;
    c.inPaint = inPaint_;
    return c;
  }
  // Bresenham, end point excluded. Wide pens draw a square per point; as on the
  // handheld, only one-pixel pens are dashed.
  void line(int x0, int y0, int x1, int y1) {
    // dy is kept negative, so one error term serves both axes. From (0,0) to (3,1): dx = 3, dy =
    // -1, err = 2, and the points drawn are (0,0), (1,0) and (2,1).
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const int w = std::max(pen_.width, 1);
    const bool dashed = w == 1 && pen_.style != PenStyle::Solid;
    // A dash is 6 points drawn of every 9; the other broken styles draw every second point. The
    // step count starts at 0 for each line, so the pattern does not run on across corners.
    const int on = pen_.style == PenStyle::Dash ? 6 : 1, period = pen_.style == PenStyle::Dash ? 9 : 2;
    int step = 0;
    while (x0 != x1 || y0 != y1) {
      if (!dashed || (step % period) < on) {
        // An even width puts its extra pixel to the right and below: width 3 covers offsets -1 to
        // 1, width 2 covers 0 to 1.
        for (int oy = -(w - 1) / 2; oy <= w / 2; ++oy)
          for (int ox = -(w - 1) / 2; ox <= w / 2; ++ox) put_(x0 + ox, y0 + oy, pen_.color);
      }
      ++step;
      // Taken once before both tests, since the first one changes err; both passing makes a
      // diagonal step.
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

  std::vector<DrawCall>& calls_;
  std::function<void(int, int, Color)> put_;
  std::function<Color(int, int)> get_;
  bool inPaint_;
  Pen pen_;
  Font font_;
  Point at_;
};

// drawCalls returns a reference, so a dialog without a window needs an empty list that lives on.
const std::vector<DrawCall> noCalls;

}  // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Metrics{}) {}

HeadlessHost::HeadlessHost(const Metrics& metrics) : metrics_(metrics) {}

// Closes the last opened first. Each dialog still open is used here, so it must still exist when
// the host goes.
HeadlessHost::~HeadlessHost() {
  while (!windows_.empty()) destroy(*windows_.back()->dialog);
}

// Reports under Unanswered::Fail only, without stopping the test. The callers go on with their
// fallback result under either policy.
bool HeadlessHost::fail(const std::string& message) {
  if (unanswered_ == Unanswered::Fail) {
    ADD_FAILURE() << message;
    return true;
  }
  return false;
}

HeadlessHost::Window* HeadlessHost::window(const Dialog& dialog) const {
  for (const auto& w : windows_)
    if (w->dialog == &dialog) return w.get();
  return nullptr;
}

std::vector<Dialog*> HeadlessHost::openDialogs() const {
  std::vector<Dialog*> out;
  for (const auto& w : windows_) out.push_back(w->dialog);
  return out;
}

// Builds geometry, control rectangles and raster from the template, in that order, before any
// initialisation runs. A dialog unit is a quarter of the character width or an eighth of its
// height: with the default metrics a 160 x 100 template gives 160 * 6 / 4 = 240 by 100 * 13 / 8 =
// 162 pixels. Without a template the client area is empty.
void HeadlessHost::create(Dialog& dialog, bool modal) {
  HostAccess::beginOpen(dialog, *this);
  auto w = std::make_unique<Window>();
  w->dialog = &dialog;
  w->modal = modal;
  const DialogTemplate* t = dialog.dialogTemplate();
  const int cw = metrics_.averageCharWidth, ch = metrics_.charHeight;
  const int clientW = t ? t->width * cw / 4 : 0;
  const int clientH = t ? t->height * ch / 8 : 0;
  const int b = metrics_.border;
  const Rect client{b, b + metrics_.captionHeight, b + clientW, b + metrics_.captionHeight + clientH};
  const Rect win{0, 0, clientW + 2 * b, clientH + metrics_.captionHeight + 2 * b};
  HostAccess::setWindowGeometry(dialog, win, client);
  for (ControlState& c : HostAccess::controls(dialog)) {
    c.rect = dialogUnitsToPixels(c.templateRect, cw, ch);
    // A combo box's template height includes its dropped list, so the full height is saved before
    // the rectangle is cut to the closed box: 12 units become 12 * 13 / 8 = 19 pixels by default.
    if (c.kind == ControlKind::ComboEdit || c.kind == ControlKind::ComboList) {
      c.droppedHeight = c.rect.height();
      c.rect.bottom = c.rect.top + std::min(c.templateRect.height(), metrics_.comboHeight) * ch / 8;
    }
  }
  w->resize(clientW, clientH, background_);
  // Starts dirty, so the first flush after initialisation paints the dialog.
  w->dirty = true;
  w->erase = true;
  windows_.push_back(std::move(w));
  dialog.centerWindow();
}

// Frees the Window, so a Window pointer held across a handler that may close the dialog has to be
// looked up again. Timers and watches go too, or a later advance would call into a closed dialog.
void HeadlessHost::destroy(Dialog& dialog) {
  std::erase_if(timers_, [&](const Timer& t) { return t.dialog == &dialog; });
  std::erase_if(watches_, [&](const Watch& w) { return w.dialog == &dialog; });
  std::erase_if(windows_, [&](const std::unique_ptr<Window>& w) { return w->dialog == &dialog; });
  HostAccess::endOpen(dialog);
}

// An already open dialog is left as it is and counts as success.
bool HeadlessHost::open(Dialog& dialog) {
  if (dialog.isOpen()) return true;
  create(dialog, false);
  HostAccess::initialise(dialog);
  if (dialog.endRequested()) {
    destroy(dialog);
    return false;
  }
  flushPaints();
  return true;
}

int HeadlessHost::runModal(Dialog& dialog) {
  const int resource = dialog.resource();
  modalRuns_.push_back(resource);
  create(dialog, true);
  HostAccess::initialise(dialog);
  if (!dialog.endRequested()) {
    flushPaints();
    Script script;
    if (auto it = scripts_.find(resource); it != scripts_.end() && !it->second.empty()) {
      // The script leaves the queue before it runs, so a nested run of the same resource takes the
      // next one.
      script = std::move(it->second.front());
      it->second.pop_front();
    } else if (auto e = everyScripts_.find(resource); e != everyScripts_.end()) {
      // Copied, so the script may replace the standing one for its resource while it runs.
      script = e->second;
    }
    if (script) {
      script(dialog);
      if (!dialog.endRequested()) {
        fail("dialog " + std::to_string(resource) + " still open after its script");
        dialog.endDialog(IdCancel);
      }
    } else {
      fail("dialog " + std::to_string(resource) + " run modally without a script");
      dialog.endDialog(IdCancel);
    }
  }
  // Read before destroy closes the dialog.
  const int code = dialog.endCode();
  destroy(dialog);
  return code;
}

// Only a dialog shown by open is destroyed at once. A modal one stays until its script returns,
// and runModal then destroys it.
void HeadlessHost::endModal(Dialog& dialog, int) {
  Window* w = window(dialog);
  if (w && !w->modal) destroy(dialog);
}

void HeadlessHost::onModal(int resource, Script script) { scripts_[resource].push_back(std::move(script)); }

void HeadlessHost::onEveryModal(int resource, Script script) { everyScripts_[resource] = std::move(script); }

void HeadlessHost::answer(MessageResult result) {
  // A fixed result is wrapped as a function, so both kinds of answer share one queue and keep
  // their order.
  answers_.push_back([result](const MessageBoxRecord&) { return result; });
}

void HeadlessHost::answer(Answerer answerer) { answers_.push_back(std::move(answerer)); }

void HeadlessHost::choosePopup(int command) { popupChoices_.push_back(command); }

// --- Time

void HeadlessHost::advance(std::int64_t ms) {
  const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
  pollWatches();
  for (;;) {
    // Searched afresh each round, because a handler may set or kill timers. With a 100 ms timer
    // set before a 50 ms one, advance(100) fires the 50 ms one at 50, then at 100 the 100 ms one
    // first, as it was set earlier.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->due > target) continue;
      if (next == timers_.end() || it->due < next->due || (it->due == next->due && it->order < next->order)) next = it;
    }
    if (next == timers_.end()) break;
    // The clock never runs back: a handler that advanced or blocked may have moved it past this
    // due time.
    now_ = std::max(now_, next->due);
    // Rescheduled before the handler runs, so the handler can kill or reset its own timer and a
    // nested advance does not repeat this tick. Counting from the due time keeps the period from
    // drifting.
    next->due += next->period;
    // Copied out first, since onTimer may change timers_ and invalidate the iterator.
    Dialog* dialog = next->dialog;
    const int id = next->id;
    dialog->onTimer(id);
    flushPaints();
  }
  now_ = std::max(now_, target);
}

void HeadlessHost::block(std::int64_t ms) {
  now_ += std::max<std::int64_t>(ms, 0);
  // Missed ticks collapse into one: a 10 ms timer due at 10, after block(35) from 0, is due at 35
  // and then at 45.
  for (Timer& t : timers_)
    if (t.due < now_) t.due = now_;
}

void HeadlessHost::setTimer(Dialog& dialog, int id, int periodMs) {
  // At least 1 ms, because a period of 0 would keep advance firing the same timer forever.
  const int period = std::max(periodMs, 1);
  for (Timer& t : timers_) {
    if (t.dialog == &dialog && t.id == id) {
      // Setting a timer again restarts its countdown and puts it behind the others due at the same
      // time.
      t.period = period;
      t.due = now_ + period;
      t.order = timerOrder_++;
      return;
    }
  }
  timers_.push_back(Timer{&dialog, id, period, now_ + period, timerOrder_++});
}

void HeadlessHost::killTimer(Dialog& dialog, int id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.dialog == &dialog && t.id == id; });
}

// One watch per dialog and id, so a second call replaces the first. The descriptor stays the
// caller's; it is never closed here.
void HeadlessHost::watchReadable(Dialog& dialog, int id, int fd) {
  unwatchReadable(dialog, id);
  watches_.push_back(Watch{&dialog, id, fd});
}

void HeadlessHost::unwatchReadable(Dialog& dialog, int id) {
  std::erase_if(watches_, [&](const Watch& w) { return w.dialog == &dialog && w.id == id; });
}

bool HeadlessHost::watching(const Dialog& dialog, int id) const {
  return std::any_of(watches_.begin(), watches_.end(),
                     [&](const Watch& w) { return w.dialog == &dialog && w.id == id; });
}

void HeadlessHost::pollWatches() {
  // A copy: a handler may watch or unwatch.
  const std::vector<Watch> watches = watches_;
  for (const Watch& w : watches) {
    // An earlier handler in this pass may have removed the watch or closed its dialog.
    if (!watching(*w.dialog, w.id)) continue;
    pollfd p{w.fd, POLLIN, 0};
    // Hang-ups and errors count as readable too, so the handler gets to see the end of the stream.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      w.dialog->onReadable(w.id);
      flushPaints();
    }
  }
}

// Relies on setTimer storing no period below 1, which leaves 0 to mean not set.
bool HeadlessHost::timerActive(const Dialog& dialog, int id) const { return timerPeriod(dialog, id) != 0; }

int HeadlessHost::timerPeriod(const Dialog& dialog, int id) const {
  for (const Timer& t : timers_)
    if (t.dialog == &dialog && t.id == id) return t.period;
  return 0;
}

// --- Boxes and menus

MessageResult HeadlessHost::messageBox(Dialog* owner, const std::string& caption, const std::string& text,
                                       MessageButtons buttons, MessageIcon icon) {
  MessageBoxRecord record;
  record.ownerResource = owner ? owner->resource() : 0;
  record.caption = caption;
  record.text = text;
  record.buttons = buttons;
  record.icon = icon;
  if (!answers_.empty()) {
    // Taken off the queue before it is called, so an answerer can queue answers or show another
    // box itself.
    Answerer answerer = std::move(answers_.front());
    answers_.pop_front();
    record.result = answerer(record);
  } else {
    fail("unanswered message box \"" + caption + "\": \"" + text + "\"");
    record.result = isQuestion(buttons) ? MessageResult::No : MessageResult::Ok;
  }
  // Recorded once answered, so the entry holds its result; a box shown by the answerer is listed
  // before this one.
  boxes_.push_back(record);
  return record.result;
}

int HeadlessHost::popupMenu(Dialog& dialog, std::span<const MenuItem> items, Point screen) {
  PopupRecord record;
  record.ownerResource = dialog.resource();
  record.at = screen;
  for (const MenuItem& item : items) record.items.push_back(item.text ? item.text : "");
  if (!popupChoices_.empty()) {
    // The command is returned as queued, without checking that the menu offers it.
    record.chosen = popupChoices_.front();
    popupChoices_.pop_front();
  } else {
    fail("pop-up menu shown without a scripted choice");
  }
  popups_.push_back(record);
  return record.chosen;
}

void HeadlessHost::setInputPanelVisible(bool visible) {
  if (!panelPresent_) return;
  // Counts only changes from hidden to shown; showing a visible panel again adds nothing.
  if (visible && !panelVisible_) ++panelShows_;
  panelVisible_ = visible;
}

// --- Window state

void HeadlessHost::controlChanged(Dialog&, int, unsigned) {}

void HeadlessHost::windowChanged(Dialog& dialog) {
  if (Window* w = window(dialog)) {
    const Rect client = dialog.clientRect();
    // A plain move leaves the raster alone; only a new client size reallocates it.
    if (client.width() != w->width || client.height() != w->height)
      w->resize(client.width(), client.height(), background_);
  }
}

void HeadlessHost::setFocus(Dialog& dialog, int id) { HostAccess::userFocus(dialog, id); }

void HeadlessHost::invalidate(Dialog& dialog, bool erase) {
  if (Window* w = window(dialog)) {
    w->dirty = true;
    // An erase once asked for holds until the next paint, even if later calls do not ask for it.
    w->erase = w->erase || erase;
  }
}

void HeadlessHost::invalidateControl(Dialog&, int) {}

void HeadlessHost::update(Dialog& dialog) {
  Window* w = window(dialog);
  if (w && w->dirty) paint(dialog, *w);
}

void HeadlessHost::paint(Dialog& dialog, Window& w) {
  if (w.painting) return;  // an update asked for while painting waits for the next paint
  if (w.erase) std::fill(w.raster.begin(), w.raster.end(), background_);
  // Cleared before onPaint, so an invalidate made while painting marks the window for the next
  // paint.
  w.dirty = false;
  w.erase = false;
  ++w.paints;
  Window* target = &w;
  RecordingCanvas canvas(
      w.calls, [target](int x, int y, Color c) { target->put(x, y, c); },
      [target](int x, int y) { return target->get(x, y); }, true);
  w.painting = true;
  dialog.onPaint(canvas);
  // Looked up again, since onPaint may have closed the dialog and freed w.
  if (Window* still = window(dialog)) still->painting = false;
}

void HeadlessHost::flushPaints() {
  // Walks by index and rereads the size, as a paint may open or close windows. It makes a single
  // pass, so a dialog that invalidates itself in onPaint cannot loop here.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    Window* w = windows_[i].get();
    if (w->dirty) paint(*w->dialog, *w);
  }
}

// The canvas keeps a plain pointer to the window, so it must not be used after the dialog closes.
// Its calls are recorded with inPaint false, which tells them from those of onPaint.
std::unique_ptr<Canvas> HeadlessHost::clientCanvas(Dialog& dialog) {
  Window* w = window(dialog);
  if (!w) return nullptr;
  return std::make_unique<RecordingCanvas>(
      w->calls, [w](int x, int y, Color c) { w->put(x, y, c); }, [w](int x, int y) { return w->get(x, y); }, false);
}

const std::vector<DrawCall>& HeadlessHost::drawCalls(const Dialog& dialog) const {
  Window* w = window(dialog);
  return w ? w->calls : noCalls;
}

void HeadlessHost::clearDrawCalls(const Dialog& dialog) {
  if (Window* w = window(dialog)) w->calls.clear();
}

// The count belongs to the window: it is 0 once the dialog is closed and starts again when it is
// reopened.
int HeadlessHost::paintCount(const Dialog& dialog) const {
  Window* w = window(dialog);
  return w ? w->paints : 0;
}

Color HeadlessHost::pixel(const Dialog& dialog, int x, int y) const {
  Window* w = window(dialog);
  return w ? w->get(x, y) : black;
}

// --- Input

void HeadlessHost::click(Dialog& dialog, int id) {
  if (!dialog.isOpen()) return;
  HostAccess::userFocus(dialog, id);
  // Moving the focus may run a handler that closes the dialog, hence the second check.
  if (dialog.isOpen()) HostAccess::userClick(dialog, id);
  flushPaints();
}

void HeadlessHost::typeChar(Dialog& dialog, int character) {
  if (!dialog.isOpen()) return;
  HostAccess::userChar(dialog, character);
  flushPaints();
}

void HeadlessHost::typeText(Dialog& dialog, const std::string& text) {
  // One character per UTF-8 sequence.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length, and the mask on the next line strips its marker
    // bits. For the bytes C3 A9 the length is 2, C3 & 1F = 3, and (3 << 6) | 29 = E9 hex.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    int cp = length == 1 ? lead : lead & (0x7F >> length);
    // The bound on the text size keeps a sequence cut off at the end from reading past it.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // typeChar checks that the dialog is open, so characters left after one that closes it are
    // ignored.
    typeChar(dialog, cp);
    i += length;
  }
}

void HeadlessHost::focus(Dialog& dialog, int id) {
  if (!dialog.isOpen()) return;
  HostAccess::userFocus(dialog, id);
  flushPaints();
}

void HeadlessHost::selectCombo(Dialog& dialog, int id, int index) {
  if (!dialog.isOpen()) return;
  HostAccess::userSelectCombo(dialog, id, index);
  flushPaints();
}

void HeadlessHost::editText(Dialog& dialog, int id, const std::string& text) {
  if (!dialog.isOpen()) return;
  HostAccess::userEditText(dialog, id, text);
  flushPaints();
}

void HeadlessHost::listCheck(Dialog& dialog, int id, int row, bool checked) {
  if (!dialog.isOpen()) return;
  HostAccess::userListCheck(dialog, id, row, checked);
  flushPaints();
}

void HeadlessHost::listSelect(Dialog& dialog, int id, int row) {
  if (!dialog.isOpen()) return;
  HostAccess::userListSelect(dialog, id, row);
  flushPaints();
}

void HeadlessHost::scroll(Dialog& dialog, int id, ScrollCode code, int position) {
  if (!dialog.isOpen()) return;
  HostAccess::userScroll(dialog, id, code, position);
  flushPaints();
}

// The mouse calls go straight to the dialog's handlers, with no search for a control under the
// point.
void HeadlessHost::lButtonDown(Dialog& dialog, int x, int y) {
  if (!dialog.isOpen()) return;
  dialog.onLButtonDown(x, y);
  flushPaints();
}

void HeadlessHost::lButtonDblClk(Dialog& dialog, int x, int y) {
  if (!dialog.isOpen()) return;
  dialog.onLButtonDblClk(x, y);
  flushPaints();
}

void HeadlessHost::lButtonUp(Dialog& dialog, int x, int y) {
  if (!dialog.isOpen()) return;
  dialog.onLButtonUp(x, y);
  flushPaints();
}

// GoogleTest finds these printers by argument-dependent lookup, so they must stay in the namespace
// of the types they print.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgb(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

}  // namespace platform
