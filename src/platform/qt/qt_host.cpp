/*
 * Shows dialogs as Qt windows and carries changes both ways between dialog state and widgets.
 * runModal builds a window with one widget per control, runs the initialisation and then the modal
 * loop. Changes made by the dialog arrive through controlChanged and are written to the widgets by
 * sync; user actions go from widget signals to HostAccess, which updates the state and notifies
 * the dialog. A flag set during sync keeps the widgets' own signals from coming back as user
 * input. The dialog paints into a backing image, which paint events copy to the screen.
 */
#include "platform/qt/qt_host.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <vector>

#include "platform/message_box.h"
#include "platform/qt/qt_canvas.h"

namespace platform {

namespace {

// Dialog texts break lines with CR LF, Qt widgets with LF alone. Comparisons with a widget's text
// must go through this conversion, or a multi-line text would always look changed.
QString toQString(const std::string& s) {
  QString q = QString::fromStdString(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

// Static texts show '&' as the mnemonic prefix ("&&" is a literal ampersand).
QString labelText(const std::string& s) {
  const QString q = toQString(s);
  QString out;
  for (qsizetype i = 0; i < q.size(); ++i) {
    // A single mark is dropped and a double one kept once: "Save &as" gives "Save as" and "A && B"
    // gives "A & B".
    if (q[i] == QLatin1Char('&')) {
      if (i + 1 < q.size() && q[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += q[i];
  }
  return out;
}

QColor toQColor(Color c) { return QColor(c.red, c.green, c.blue); }

// Gives the horizontal part only; callers add the vertical one. Centre wins when both style bits
// are set.
Qt::Alignment alignmentOf(std::uint32_t style) {
  if (style & StyleCenter) return Qt::AlignHCenter;
  if (style & StyleRight) return Qt::AlignRight;
  return Qt::AlignLeft;
}

Qt::Alignment alignmentOf(Align a) {
  switch (a) {
    case Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

bool isCombo(ControlKind k) { return k == ControlKind::ComboEdit || k == ControlKind::ComboList; }

// The smallest font a control's text is fitted down to.
constexpr int MinFontPixels = 7;

// A font sized in points reports a pixel size of -1, so the size really used is asked from
// QFontInfo.
int pixelSizeOf(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

QFont withPixelSize(QFont f, int pixels) {
  f.setPixelSize(std::max(pixels, 1));
  return f;
}

QFont scaledFont(QFont f, double scale) {
  if (scale == 1.0) return f;
  if (f.pixelSize() > 0)
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * scale))));
  else
    f.setPointSizeF(std::max(1.0, f.pointSizeF() * scale));
  return f;
}

// The sign must survive scaling, because toQFont reads negative heights as character heights and
// positive ones as cell heights. Zero means no height of its own and stays zero. A result rounded
// to 0 becomes 1 with the old sign: -3 at scale 0.1 gives -1.
Font scaledFont(Font f, double scale) {
  if (f.height != 0) {
    const long h = std::lround(f.height * scale);
    f.height = static_cast<int>(h == 0 ? (f.height < 0 ? -1 : 1) : h);
  }
  return f;
}

// Share 0 gives a and share 1 gives b: a channel of 100 mixed with 200 at 0.75 becomes 175.
QColor mixed(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                          static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                          static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// A button's or a label's text as it shows: without the mnemonic marks.
QString shownText(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the mark and takes the character after it, so "&&" yields one ampersand; a lone mark
    // at the very end is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The room a control has for its text and what its text takes in a font.
struct TextRoom {
  int width = -1;  // -1: no text to fit
  int height = 0;
  int text = 0;        // width the text takes
  int textHeight = 0;  // wrapped labels: height the lines take
  bool lines = false;  // a label of several lines (word-wrapped)
  // A width of -1 fits by definition, which keeps the wanted font for controls that have nothing
  // to measure.
  bool fits() const { return width < 0 || (text <= width && (!lines || textHeight <= height)); }
};

// Where a control draws its text and how wide that text is in font `f`: the widgets' own
// style metrics.
TextRoom textRoom(QWidget* w, ControlKind kind, const QFont& f) {
  // Measures with the font passed in, not the widget's own, so that fitFont can try sizes without
  // setting them on the widget.
  TextRoom room;
  const QFontMetrics fm(f);
  switch (kind) {
    case ControlKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      const QRect r = l->contentsRect();
      room.width = r.width() - 2 * l->margin();
      room.height = r.height();
      room.text = fm.horizontalAdvance(l->text());
      // Whether a label wraps depends on the candidate font. In a box 30 pixels high, a line
      // height of 16 leaves one line (32 is too much), while 15 gives two; a smaller font can thus
      // fit by wrapping.
      room.lines = r.height() >= 2 * fm.height();
      if (room.lines) {
        // The very tall rectangle leaves only the width as a limit. The resulting width can still
        // exceed the box when a single word is too long to wrap.
        const QRect b = fm.boundingRect(QRect(0, 0, std::max(room.width, 1), 1 << 20), Qt::TextWordWrap, l->text());
        room.text = b.width();
        room.textHeight = b.height();
      }
      break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::PushCheckBox: {
      auto* b = static_cast<QPushButton*>(w);
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.rect = b->rect();
      // The style may size its parts by the font, so it gets the candidate's metrics in place of
      // the widget's.
      opt.fontMetrics = fm;
      if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
      room.width = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
      room.text = fm.horizontalAdvance(shownText(b->text()));
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::Radio: {
      auto* b = static_cast<QAbstractButton*>(w);
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.rect = b->rect();
      opt.fontMetrics = fm;
      opt.text = b->text();
      const auto element = kind == ControlKind::CheckBox ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      room.width = b->style()->subElementRect(element, &opt, b).width();
      room.text = fm.horizontalAdvance(shownText(b->text())) + 2;
      break;
    }
    case ControlKind::ComboEdit:
    case ControlKind::ComboList: {
      auto* box = static_cast<QComboBox*>(w);
      QStyleOptionComboBox opt;
      opt.initFrom(box);
      opt.rect = box->rect();
      opt.editable = box->isEditable();
      opt.fontMetrics = fm;
      room.width = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() - 4;
      room.text = fm.horizontalAdvance(box->currentText());
      break;
    }
    case ControlKind::Edit: {
      auto* e = qobject_cast<QLineEdit*>(w);
      // A multi-line edit is a QPlainTextEdit, so the cast fails and the unset width leaves its
      // font as wanted.
      if (!e) return room;
      QStyleOptionFrame opt;
      opt.initFrom(e);
      opt.rect = e->rect();
      opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
      const QMargins m = e->textMargins();
      room.width = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4;
      room.text = fm.horizontalAdvance(e->text());
      break;
    }
    default: break;
  }
  return room;
}

}  // namespace

// One open dialog: the QDialog, its control widgets, timers and backing image.
class QtHost::Window : public QDialog {
 public:
  Window(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
    setWindowTitle(toQString(dialog.caption()));
    // The backing image covers the whole client area in paintEvent, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const DialogTemplate* t = dialog.dialogTemplate();
    if (t) {
      QFont f = font();
      if (t->fontFace && *t->fontFace) f.setFamily(QString::fromUtf8(t->fontFace));
      if (t->fontPoints > 0) f.setPointSize(t->fontPoints);
      setFont(f);
    }
    // Kept before any scaling. The units below are measured in this font too, so the dialog's font
    // scale changes the texts but not the size of the window or its controls.
    baseFont_ = font();
    const QFontMetrics fm(font());
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average character width over 52 letters, rounded to nearest: an advance of 364 gives 364 /
    // 26 = 14, then (14 + 1) / 2 = 7.
    averageWidth_ = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    charHeight_ = fm.height();
    // Template sizes count quarters of the average width and eighths of the character height. With
    // 7 and 16, a template of 200 by 100 becomes 350 by 200 pixels.
    const int w = t ? t->width * averageWidth_ / 4 : 0;
    const int h = t ? t->height * charHeight_ / 8 : 0;
    if (dialog.resizable()) {
      resize(w, h);
      setMinimumSize(std::max(w / 4, 1), std::max(h / 4, 1));
    } else {
      setFixedSize(w, h);
    }
    // At least one pixel each way, because an image of size zero is null and cannot be painted on.
    image_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image_.fill(background());
    applyScale();
    createControls();
    recordGeometry();
  }

  // The dialog's font scale, on the window's font; every control's font follows.
  bool applyScale() {
    // scale_ starts at 0, so the constructor's call applies any other scale, 1.0 included.
    if (scale_ == dialog_.fontScale()) return false;
    scale_ = dialog_.fontScale();
    setFont(scaledFont(baseFont_, scale_));
    // Forgetting the applied colours makes refreshColors go through in full for each control,
    // which fits its font again at the new scale.
    colorsByIndex_.clear();
    return true;
  }

  // Timers and notifiers are created without a parent, so they are deleted here. A painter still
  // open on the image must end before the image is destroyed with the window.
  ~Window() override {
    for (auto& [id, timer] : timers_) delete timer;
    for (auto& [id, notifier] : notifiers_) delete notifier;
    QtCanvas::releaseImage(&image_);
  }

  Dialog& dialog() { return dialog_; }
  // Any index outside the created widgets gives nullptr, which the callers test.
  QWidget* widget(int index) const {
    return index >= 0 && index < static_cast<int>(widgets_.size()) ? widgets_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
  }
  QImage& image() { return image_; }
  bool modal = false;

  QColor background() const {
    if (const std::optional<Color> own = dialog_.windowBackground()) return toQColor(*own);
    return palette().color(QPalette::Window);
  }

  void setTimer(int id, int period) {
    // One timer per id: the map creates a null entry for a new id, and setting an existing id
    // restarts its timer with the new period.
    QTimer*& timer = timers_[id];
    if (!timer) {
      timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [this, id] { dialog_.onTimer(id); });
    }
    // A period of 0 would make Qt fire whenever the event loop is idle, so 1 ms is the least.
    timer->start(std::max(period, 1));
  }

  void killTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    delete it->second;
    timers_.erase(it);
  }

  void watchReadable(int id, int fd) {
    // An id watches one descriptor at a time; a new call replaces the earlier one.
    unwatchReadable(id);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [this, id] { dialog_.onReadable(id); });
    notifiers_[id] = notifier;
  }

  void unwatchReadable(int id) {
    auto it = notifiers_.find(id);
    if (it == notifiers_.end()) return;
    // Disabled at once, since the object lives on until the event loop deletes it and must not
    // report the descriptor meanwhile.
    it->second->setEnabled(false);
    it->second->deleteLater();  // it may be the one whose signal is being handled
    notifiers_.erase(it);
  }

  void invalidate(bool erase) {
    dirty_ = true;
    // An erase request stays set until the next painting: a call with true followed by one with
    // false still clears the background.
    erase_ = erase_ || erase;
    QWidget::update();
  }

  // An update asked for while the dialog paints waits for the next paint.
  void paintNow() {
    if (painting_) return;
    if (dirty_) paintBacking();
    // Repaints synchronously. The backing image is already up to date, so paintEvent only copies
    // it.
    repaint();
  }

  void sync(int index, unsigned changes) {
    const ControlState& c = dialog_.controlAt(index);
    QWidget* w = widget(index);
    if (!w) return;
    // While set, signal handlers that also fire on changes made by the program ignore them;
    // otherwise setting a text or a row here would return to the dialog as a user's edit.
    syncing_ = true;
    // Scale first: the window's font must be current before the control's look and font are worked
    // out from it.
    if (changes & ChangeLook) applyScale();
    if (changes & ChangeGeometry) place(c, w);
    if (changes & ChangeVisible) w->setVisible(c.visible);
    if (changes & ChangeEnabled) w->setEnabled(c.enabled);
    if (changes & ChangeLook) applyLook(c, w);
    switch (c.kind) {
      case ControlKind::Label:
        if (changes & ChangeText) static_cast<QLabel*>(w)->setText(labelText(c.text));
        break;
      case ControlKind::GroupBox:
        if (changes & ChangeText) static_cast<QGroupBox*>(w)->setTitle(toQString(c.text));
        break;
      case ControlKind::Button:
      case ControlKind::DefaultButton:
      case ControlKind::PushCheckBox:
      case ControlKind::CheckBox:
      case ControlKind::Radio: {
        auto* b = static_cast<QAbstractButton*>(w);
        if (changes & ChangeText) b->setText(toQString(c.text));
        if ((changes & ChangeCheck) && b->isCheckable()) b->setChecked(c.check != 0);
        break;
      }
      case ControlKind::Edit:
        if (changes & ChangeText) {
          if (auto* e = dynamic_cast<QLineEdit*>(w)) {
            // Text that is already the same is not set again, since setText would move the cursor
            // to the end while the user types and each keystroke comes back through here.
            if (e->text() != toQString(c.text)) e->setText(toQString(c.text));
          } else if (auto* p = dynamic_cast<QPlainTextEdit*>(w)) {
            if (p->toPlainText() != toQString(c.text)) p->setPlainText(toQString(c.text));
          }
        }
        break;
      case ControlKind::ComboEdit:
      case ControlKind::ComboList: {
        auto* box = static_cast<QComboBox*>(w);
        if (changes & ChangeItems) {
          QStringList texts;
          texts.reserve(static_cast<qsizetype>(c.items.size()));
          for (const ComboItem& item : c.items) texts.append(toQString(item.text));
          // Clearing also drops the box's current index, so the selection is set again below even
          // when only the items changed.
          box->clear();
          box->addItems(texts);
        }
        if (changes & (ChangeItems | ChangeSelection)) box->setCurrentIndex(c.selection);
        // Choosing an index writes that item's text into the edit line, so the dialog's own text
        // goes in last.
        if (box->isEditable() && (changes & (ChangeText | ChangeItems | ChangeSelection)) &&
            box->currentText() != toQString(c.text))
          box->setEditText(toQString(c.text));
        break;
      }
      case ControlKind::ListView:
        if (changes & (ChangeItems | ChangeSelection | ChangeLook | ChangeGeometry)) {
          // Filling a list is put off to the event loop and queued once per list: a hundred rows
          // added in a row lead to one fill instead of a hundred.
          if (!listPending_.contains(index)) {
            listPending_.insert(index);
            QMetaObject::invokeMethod(
                this, [this] { flushLists(); }, Qt::QueuedConnection);
          }
        }
        break;
      case ControlKind::Slider:
        if (changes & ChangeRange) {
          auto* s = static_cast<QSlider*>(w);
          // The range goes first, because the slider limits its value to the range it has at that
          // moment. The page step matches the one userScroll computes.
          s->setRange(c.rangeMin, c.rangeMax);
          s->setPageStep(std::max(1, (c.rangeMax - c.rangeMin) / 5));
          s->setValue(c.position);
        }
        break;
    }
    if (changes & (ChangeText | ChangeGeometry | ChangeLook | ChangeItems | ChangeSelection)) fitFont(index);
    syncing_ = false;
  }

  // The control's font (the dialog's, or its own from the colour handler), at the dialog's
  // scale, made smaller where its text would not fit its box.
  void fitFont(int index) {
    const ControlState& c = dialog_.controlAt(index);
    QWidget* w = widget(index);
    // Lists have several columns to fit and get their font from fitColumns instead.
    if (!w || c.kind == ControlKind::ListView) return;
    auto it = colorsByIndex_.find(index);
    const std::optional<Font> own = it != colorsByIndex_.end() ? it->second.font : std::nullopt;
    const QFont wanted = own ? toQFont(scaledFont(*own, scale_), font()) : font();
    QFont chosen = wanted;
    if (!textRoom(w, c.kind, wanted).fits()) {
      // The largest size that fits, by halving the interval.
      int low = MinFontPixels, high = pixelSizeOf(wanted) - 1;
      // The minimum is the fallback when no size fits. From a wanted 16 where 12 is the largest
      // that fits, the search tries 11 (fits), 13 (does not) and 12 (fits), then ends.
      chosen = withPixelSize(wanted, low);
      while (low <= high) {
        const int mid = (low + high) / 2;
        const QFont candidate = withPixelSize(wanted, mid);
        if (textRoom(w, c.kind, candidate).fits()) {
          chosen = candidate;
          low = mid + 1;
        } else {
          high = mid - 1;
        }
      }
    }
    // Setting a font schedules a repaint, and painting calls refreshColors; setting it only when
    // it differs lets this come to rest.
    if (w->font() != chosen) {
      w->setFont(chosen);
      if (isCombo(c.kind)) place(c, w);  // the closed box's height follows its font
    }
    if (c.kind == ControlKind::Label) static_cast<QLabel*>(w)->setWordWrap(textRoom(w, c.kind, chosen).lines);
  }

  void flushLists() {
    // The set is copied and cleared first, so that a change made during the fill is queued anew.
    // Direct calls, as from runModal, leave nothing for the queued one to do.
    const auto pending = listPending_;
    listPending_.clear();
    syncing_ = true;
    for (int index : pending) fillList(dialog_.controlAt(index), static_cast<QTableWidget*>(widget(index)));
    syncing_ = false;
  }

  void recordGeometry() {
    // QRect's right and bottom lie on the last pixel, while the dialog's rectangles end one past
    // it, hence the + 1. The client rectangle is relative to the frame: a frame at 100 with its
    // client area at 104, 200 wide, gives 4 to 204.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    HostAccess::setWindowGeometry(dialog_, Rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                                  Rect{inner.left() - frame.left(), inner.top() - frame.top(),
                                       inner.right() + 1 - frame.left(), inner.bottom() + 1 - frame.top()});
  }

  // A resizable window asked to cover the whole of its display becomes a full-screen
  // window (no frame, above panels; a window manager is told so); any other is placed and
  // sized as asked.
  void applyWindowGeometry() {
    // Keeps the resize and move events caused below from recording half-finished geometry; it is
    // recorded once at the end.
    syncing_ = true;
    setWindowTitle(toQString(dialog_.caption()));
    const Rect r = dialog_.windowRect();
    const Rect client = dialog_.clientRect();
    const QRect display = screen() ? screen()->geometry() : QRect();
    const bool full = dialog_.resizable() && QRect(r.left, r.top, r.width(), r.height()) == display;
    if (full) {
      // Size limits left from the normal state could hold the window back from covering the
      // display.
      setMinimumSize(1, 1);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      setGeometry(display);
      setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
      if (windowState() & Qt::WindowFullScreen) setWindowState(windowState() & ~Qt::WindowFullScreen);
      if (dialog_.resizable())
        resize(std::max(client.width(), 1), std::max(client.height(), 1));
      else
        setFixedSize(std::max(client.width(), 1), std::max(client.height(), 1));
      // move places the corner of the frame, whereas the sizes above count only the client area.
      move(r.left, r.top);
    }
    syncing_ = false;
    recordGeometry();
    if (size() != reportedSize_) reportSize();
  }

  // The dialog learns its client area's new size (a window manager resized it).
  void reportSize() {
    // Stored before the handler runs: if onSize changes the window and this size stays,
    // applyWindowGeometry sees it as already reported and does not call again.
    reportedSize_ = size();
    if (dialog_.isOpen()) dialog_.onSize(width(), height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (dirty_) paintBacking();
    // A client canvas may still hold a painter on the image; it has to end before the image is
    // read.
    QtCanvas::releaseImage(&image_);
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    // The backing image follows the window's size. The old picture is kept at the top left over a
    // fresh background, and the dialog paints again at the next paint event. An empty window keeps
    // its old image.
    if (image_.size() != size() && width() > 0 && height() > 0) {
      QtCanvas::releaseImage(&image_);
      QImage next(size(), QImage::Format_RGB32);
      next.fill(background());
      // The temporary painter ends with this statement, before the image is assigned.
      QPainter(&next).drawImage(0, 0, image_);
      image_ = next;
      dirty_ = true;
    }
    if (!syncing_) {
      recordGeometry();
      if (size() != reportedSize_) reportSize();
    }
  }

  void moveEvent(QMoveEvent* e) override {
    QDialog::moveEvent(e);
    if (!syncing_) recordGeometry();
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) dialog_.onLButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
    QDialog::mousePressEvent(e);
  }
  // The base class is not called: Qt's default handling of a double click is a press event, which
  // would send the dialog an extra onLButtonDown.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton)
      dialog_.onLButtonDblClk(e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) dialog_.onLButtonUp(e->position().toPoint().x(), e->position().toPoint().y());
    QDialog::mouseReleaseEvent(e);
  }

  // Escape and the window's close button go to the dialog as Cancel, which decides.
  void reject() override { dialog_.onCommand(IdCancel, Notification::Clicked); }
  void closeEvent(QCloseEvent* e) override {
    // The window never closes by itself; the dialog gets Cancel and ends through endModal if it
    // agrees. Once an end is requested, no second Cancel is sent.
    e->ignore();
    if (dialog_.isOpen() && !dialog_.endRequested()) dialog_.onCommand(IdCancel, Notification::Clicked);
  }

  void keyPressEvent(QKeyEvent* e) override {
    // Return with no default button focused still reaches the dialog's default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
      dialog_.onCommand(HostAccess::defaultButton(dialog_), Notification::Clicked);
      return;
    }
    // Characters typed while no control has the focus (a key that came up from a control
    // was examined there).
    const QString text = e->text();
    if (e != examined_ && !text.isEmpty() && e->key() != Qt::Key_Escape) {
      // Taken as a full code point, since a character beyond 0xFFFF occupies two QChars.
      const char32_t ch = text.toUcs4().value(0);
      if (ch >= 0x20 && dialog_.onChar(static_cast<int>(ch))) return;
    }
    QDialog::keyPressEvent(e);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    // The filter also sits on the widgets inside a control, such as a combo's edit line; indexOf
    // leads them back to their control.
    const int index = indexOf(object);
    if (index < 0) return QDialog::eventFilter(object, event);
    const ControlState& c = dialog_.controlAt(index);
    switch (event->type()) {
      case QEvent::KeyPress: {
        if (event == examined_) break;  // on its way up from the control that examined it
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty()) {
          const char32_t ch = text.toUcs4().value(0);
          if (ch == '\r' || ch == 27) break;  // Return and Escape: the dialog's buttons
          // onChar may run any dialog code, even end the dialog or destroy the control, so both
          // are checked before the key is delivered.
          QPointer<QObject> guard(object);
          if (dialog_.onChar(static_cast<int>(ch))) return true;
          if (!guard || !dialog_.isOpen()) return true;
          // Characters below 0x20, such as backspace, pass through so that number fields can still
          // be edited.
          if ((c.style & StyleNumber) && ch >= 0x20 && (ch < '0' || ch > '9')) {
            QApplication::beep();
            return true;
          }
          deliverExamined(object, key);
          return true;
        }
        break;
      }
      case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another application or opening a popup moves Qt's focus but not the
        // dialog's, so these reasons send no focus notifications.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && c.id != NoId)
          HostAccess::userFocus(dialog_, c.id);
        break;
      }
      case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && dialog_.focus() == c.id) {
          // Qt has already set the next focus widget here. If that is a control of this window,
          // its FocusIn reports the change, and one userFocus call sends both lost and gained;
          // only focus leaving the controls is handled here.
          QWidget* next = QApplication::focusWidget();
          if (!next || indexOf(next) < 0) HostAccess::userFocus(dialog_, NoId);
        }
        break;
      }
      // The colour handler is asked at each paint of a control, so a changed answer takes effect
      // with no separate notice; an unchanged one returns early.
      case QEvent::Paint: refreshColors(index); break;
      default: break;
    }
    return QDialog::eventFilter(object, event);
  }

 private:
  // The normal processing of a key whose character the dialog has examined: the control
  // gets it and, when it ignores it, its parents up to this window, as Qt passes keys on;
  // none of them examines the character again. The key ends there, accepted, so that the
  // delivery that brought it to the control does not pass it on a second time.
  void deliverExamined(QObject* receiver, QKeyEvent* key) {
    QPointer<Window> self(this);
    // Remembered and put back, because handling one key may deliver another before it returns. The
    // window itself may be gone by then, which self tells.
    QEvent* const outer = examined_;
    examined_ = key;
    QCoreApplication::instance()->notify(receiver, key);  // as delivered: spontaneous stays so
    if (self) examined_ = outer;
    key->accept();
  }

  // Walks up the parents until a registered widget is found; -1 when it reaches this window or
  // runs out of parents.
  int indexOf(QObject* object) const {
    for (QObject* o = object; o && o != this; o = o->parent()) {
      auto it = index_.find(o);
      if (it != index_.end()) return it->second;
    }
    return -1;
  }

  void paintBacking() {
    if (painting_) return;
    QtCanvas::releaseImage(&image_);
    // Without an erase request the dialog paints over the earlier picture.
    if (erase_) image_.fill(background());
    // The flags are cleared before the dialog paints, so an invalidate from within onPaint
    // survives and leads to another paint.
    dirty_ = false;
    erase_ = false;
    painting_ = true;
    {
      // The inner scope destroys the canvas, and with it the painter, before the image is used
      // again.
      QtCanvas canvas(image_);
      dialog_.onPaint(canvas);
    }
    painting_ = false;
  }

  void place(const ControlState& c, QWidget* w) {
    QRect r(c.rect.left, c.rect.top, std::max(c.rect.width(), 0), std::max(c.rect.height(), 0));
    // A combo box's rectangle includes its list; the closed box keeps its own height.
    if (isCombo(c.kind)) r.setHeight(std::min(r.height(), w->sizeHint().height()));
    // A text wider than its box gets a smaller font (fitFont), never more room.
    w->setGeometry(r);
  }

  void applyLook(const ControlState& c, QWidget* w) {
    if (isCombo(c.kind)) {
      auto* box = static_cast<QComboBox*>(w);
      box->view()->setMinimumWidth(std::max(c.droppedWidth, 0));
    }
    if (c.kind == ControlKind::ListView) {
      auto* t = static_cast<QTableWidget*>(w);
      t->setShowGrid((c.style & StyleGridLines) != 0);
      t->setSelectionBehavior((c.style & StyleFullRow) ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    }
    colors_.erase(c.id);
    // The index is found from the distance to the first control, so c must be the dialog's own
    // element and not a copy.
    refreshColors(static_cast<int>(&c - &dialog_.controlAt(0)));
  }

  // Font and colours from the dialog's control-colour handler, applied when they change.
  void refreshColors(int index) {
    const ControlState& c = dialog_.controlAt(index);
    QWidget* w = widget(index);
    if (!w) return;
    const ControlColors colors = dialog_.controlColors(c.id);
    auto it = colorsByIndex_.find(index);
    // Nothing is set when the answer is unchanged. This ends the cycle of paint, new palette and
    // paint again, as the paint event leads here.
    if (it != colorsByIndex_.end() && it->second == colors) return;
    colorsByIndex_[index] = colors;
    // Built from the window's palette each time, so that a colour the handler no longer gives
    // returns to the normal one.
    QPalette pal = palette();
    const QColor text = colors.text ? toQColor(*colors.text) : pal.color(QPalette::WindowText);
    const QColor back = colors.background ? toQColor(*colors.background) : pal.color(QPalette::Window);
    if (colors.text) {
      for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) pal.setColor(role, text);
    }
    if (colors.background) {
      for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) pal.setColor(role, back);
    }
    // A disabled control in colours of its own looks disabled: its colour washed out to
    // grey, its text faint.
    if (colors.text || colors.background) {
      const QColor grey(200, 200, 200);
      const QColor dimBack = mixed(back, grey, 0.75);
      for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        pal.setColor(QPalette::Disabled, role, dimBack);
      for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    }
    // Without a background of its own the control leaves its area unfilled by Qt's automatic fill,
    // and the dialog's picture shows behind it.
    w->setAutoFillBackground(colors.background.has_value());
    w->setPalette(pal);
    // The handler's answer may carry a font as well, which fitFont takes from the entry just
    // stored.
    fitFont(index);
  }

  void createControls() {
    const int count = dialog_.controlCount();
    // All rectangles are converted to pixels before the first widget is created and placed.
    for (ControlState& c : HostAccess::controls(dialog_)) {
      c.rect = dialogUnitsToPixels(c.templateRect, averageWidth_, charHeight_);
    }
    for (int i = 0; i < count; ++i) {
      ControlState& c = HostAccess::controls(dialog_)[static_cast<std::size_t>(i)];
      QWidget* w = create(c);
      widgets_.push_back(w);
      index_[w] = i;
      w->installEventFilter(this);
      for (QObject* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
      if (isCombo(c.kind)) {
        // The template's height for a combo includes its open list. With 100 pixels in the
        // template and a closed box of 24, droppedHeight keeps 100 and the control's rectangle
        // shrinks to 24.
        c.droppedHeight = c.rect.height();
        c.rect.bottom = c.rect.top + std::min(c.rect.height(), w->sizeHint().height());
      }
      // Writes the complete state to the new widget; a list is only queued here and filled by
      // flushLists.
      sync(i, ChangeAll);
    }
  }

  QWidget* create(const ControlState& c) {
    const int id = c.id;
    switch (c.kind) {
      case ControlKind::Label: {
        auto* l = new QLabel(this);
        // Keeps Qt from reading a text that looks like markup as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(alignmentOf(c.style) | Qt::AlignTop);
        l->setWordWrap(true);
        if (c.style & StyleBorder) l->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Without the notify style a static text lets clicks through to the dialog.
        if (!(c.style & StyleNotify)) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
      }
      case ControlKind::GroupBox: {
        auto* g = new QGroupBox(this);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Placed below its siblings so that the frame does not cover the controls inside it.
        g->lower();
        return g;
      }
      case ControlKind::Button:
      case ControlKind::DefaultButton:
      case ControlKind::PushCheckBox: {
        auto* b = new QPushButton(this);
        // In a QDialog a button with auto-default becomes the default when focused; switched off,
        // the template's default button keeps that part.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefaultButton);
        b->setCheckable(c.kind == ControlKind::PushCheckBox);
        QObject::connect(b, &QPushButton::clicked, [this, id] { HostAccess::userClick(dialog_, id); });
        return b;
      }
      case ControlKind::CheckBox:
      case ControlKind::Radio: {
        QAbstractButton* b = c.kind == ControlKind::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(this))
                                                             : new QRadioButton(this);
        // Qt would treat all radios of one parent as a single group. The groups come from the
        // template's styles, and userClick clears the others.
        b->setAutoExclusive(false);
        QObject::connect(b, &QAbstractButton::clicked, [this, id, b] {
          // The widget toggled itself; the dialog's state decides what it shows.
          if (const ControlState* s = dialog_.control(id)) {
            const bool was = s->check != 0;
            syncing_ = true;
            b->setChecked(was);
            syncing_ = false;
          }
          HostAccess::userClick(dialog_, id);
        });
        return b;
      }
      case ControlKind::Edit: {
        if (c.style & StyleMultiline) {
          auto* p = new QPlainTextEdit(this);
          p->setReadOnly(c.style & StyleReadOnly);
          // Tab moves to the next control instead of entering a tab character.
          p->setTabChangesFocus(true);
          // textChanged also fires when sync sets the text, hence the check of syncing_. The line
          // edit's textEdited below comes from user edits only and needs none.
          QObject::connect(p, &QPlainTextEdit::textChanged, [this, id, p] {
            if (!syncing_) HostAccess::userEditText(dialog_, id, p->toPlainText().replace('\n', "\r\n").toStdString());
          });
          return p;
        }
        auto* e = new QLineEdit(this);
        e->setReadOnly(c.style & StyleReadOnly);
        e->setAlignment(alignmentOf(c.style) | Qt::AlignVCenter);
        // Covers pasted text too, which does not pass the key check in eventFilter; the pattern
        // also accepts an empty field.
        if (c.style & StyleNumber)
          e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        QObject::connect(e, &QLineEdit::textEdited, [this, id](const QString& text) {
          HostAccess::userEditText(dialog_, id, text.toStdString());
        });
        return e;
      }
      case ControlKind::ComboEdit:
      case ControlKind::ComboList: {
        auto* box = new QComboBox(this);
        box->setEditable(c.kind == ControlKind::ComboEdit);
        // Return in an editable box would otherwise add the typed text as a new item that the
        // dialog's state does not have.
        box->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(box, &QComboBox::activated, [this, id](int index) {
          if (!syncing_) HostAccess::userSelectCombo(dialog_, id, index);
        });
        if (box->lineEdit()) {
          QObject::connect(box->lineEdit(), &QLineEdit::textEdited, [this, id](const QString& text) {
            if (!syncing_) HostAccess::userEditText(dialog_, id, text.toStdString());
          });
        }
        return box;
      }
      case ControlKind::ListView: {
        auto* t = new QTableWidget(this);
        t->verticalHeader()->hide();
        t->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 2);
        t->horizontalHeader()->setHighlightSections(false);
        // Qt's normal minimum could be wider than the widths fitColumns chooses for narrow
        // columns.
        t->horizontalHeader()->setMinimumSectionSize(1);
        if (c.style & StyleNoHeader) t->horizontalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setWordWrap(false);
        QObject::connect(t, &QTableWidget::itemChanged, [this, id](QTableWidgetItem* item) {
          // Only the first column carries a check box. The signal also comes for other item
          // changes; userListCheck drops those that leave the check as it was.
          if (syncing_ || item->column() != 0) return;
          HostAccess::userListCheck(dialog_, id, item->row(), item->checkState() == Qt::Checked);
        });
        QObject::connect(t, &QTableWidget::currentCellChanged, [this, id](int row, int, int previous, int) {
          // Moving between cells of one row is no new selection. A row of -1, when there is no
          // current cell, passes on as no selection.
          if (!syncing_ && row != previous) HostAccess::userListSelect(dialog_, id, row);
        });
        return t;
      }
      case ControlKind::Slider: {
        auto* s = new QSlider(Qt::Horizontal, this);
        if (c.style & StyleVertical) s->setOrientation(Qt::Vertical);
        s->setSingleStep(1);
        // At this signal the slider position has moved but its value has not, so the position is
        // what goes on. userScroll uses it for thumb moves and works out the other steps from the
        // dialog's state.
        QObject::connect(s, &QSlider::actionTriggered, [this, id, s](int action) {
          if (syncing_) return;
          ScrollCode code = ScrollCode::EndScroll;
          switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineRight; break;
            case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineLeft; break;
            case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageRight; break;
            case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageLeft; break;
            case QAbstractSlider::SliderToMinimum: code = ScrollCode::Left; break;
            case QAbstractSlider::SliderToMaximum: code = ScrollCode::Right; break;
            case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
            default: return;
          }
          HostAccess::userScroll(dialog_, id, code, s->sliderPosition());
        });
        QObject::connect(s, &QSlider::sliderReleased, [this, id, s] {
          // Dragging sends ThumbTrack steps; letting go adds a final ThumbPosition with the place
          // reached.
          if (!syncing_) HostAccess::userScroll(dialog_, id, ScrollCode::ThumbPosition, s->sliderPosition());
        });
        return s;
      }
    }
    return new QWidget(this);
  }

  void fillList(const ControlState& c, QTableWidget* t) {
    // Callers pass the result of widget(), which may be null.
    if (!t) return;
    const bool checks = (c.style & StyleCheckBoxes) != 0;
    t->setColumnCount(static_cast<int>(c.columns.size()));
    QStringList titles;
    for (std::size_t i = 0; i < c.columns.size(); ++i) titles << toQString(c.columns[i].title);
    t->setHorizontalHeaderLabels(titles);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      if (QTableWidgetItem* h = t->horizontalHeaderItem(static_cast<int>(i)))
        h->setTextAlignment(alignmentOf(c.columns[i].align));
    }
    t->setRowCount(static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      for (std::size_t col = 0; col < std::max<std::size_t>(c.columns.size(), 1); ++col) {
        if (col >= c.columns.size() && col > 0) break;
        // A row may hold fewer texts than there are columns; the cells left over are shown empty.
        const std::string text = col < c.rows[r].texts.size() ? c.rows[r].texts[col] : std::string();
        QTableWidgetItem* item = t->item(static_cast<int>(r), static_cast<int>(col));
        // Existing items are reused and only missing ones created. The table owns them and deletes
        // those beyond the new row or column count.
        if (!item) {
          item = new QTableWidgetItem;
          t->setItem(static_cast<int>(r), static_cast<int>(col), item);
        }
        item->setText(toQString(text));
        if (col < c.columns.size()) item->setTextAlignment(alignmentOf(c.columns[col].align));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checks && col == 0) {
          flags |= Qt::ItemIsUserCheckable;
          item->setCheckState(c.rows[r].checked ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
      }
    }
    // Selecting emits signals, so the caller must have set syncing_, as flushLists does.
    if (c.selection >= 0)
      t->selectRow(c.selection);
    else
      t->clearSelection();
    fitColumns(c, t);
  }

  // Every column as wide as its heading and its widest cell; the list's font (the dialog's,
  // scaled) made smaller until all the columns fit the list's width, so that nothing needs
  // scrolling sideways while a readable size is left.
  void fitColumns(const ControlState& c, QTableWidget* t) {
    const int n = static_cast<int>(c.columns.size());
    if (n == 0) return;
    const bool header = !(c.style & StyleNoHeader);
    // The first column also holds the check box, so its width and 8 pixels of spacing are added
    // there.
    const int indicator =
        (c.style & StyleCheckBoxes) ? t->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, t) + 8 : 0;
    std::vector<int> widths(static_cast<std::size_t>(n));
    // Fills widths for the font given and tells whether the sum fits. With 12 pixels of padding, a
    // widest text of 50 makes 62, and a first column with a 13-pixel indicator makes 83.
    auto measure = [&](const QFont& f) {
      const QFontMetrics fm(f);
      const int pad = std::max(8, fm.averageCharWidth() * 2);
      int total = 0;
      for (int col = 0; col < n; ++col) {
        const auto k = static_cast<std::size_t>(col);
        int w = header ? fm.horizontalAdvance(toQString(c.columns[k].title)) + pad : 0;
        for (const ListRow& row : c.rows)
          if (k < row.texts.size()) w = std::max(w, fm.horizontalAdvance(toQString(row.texts[k])) + pad);
        if (col == 0) w += indicator;
        widths[k] = std::max(w, 1);
        total += widths[k];
      }
      // Estimates the height of all rows to see whether a vertical scroll bar will take some of
      // the width: ten rows at a line height of 16 need 10 * 20 + 24 = 224 pixels with a heading.
      // The 4 added per row matches the row height set below.
      const int rows = static_cast<int>(c.rows.size()) * (fm.height() + 4) + (header ? fm.height() + 8 : 0);
      int room = t->width() - 2 * t->frameWidth();
      if (rows > t->height() - 2 * t->frameWidth())
        room -= t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
      return total <= room;
    };
    const QFont wanted = font();
    QFont chosen = wanted;
    if (!measure(wanted)) {
      int low = MinFontPixels, high = pixelSizeOf(wanted) - 1;
      chosen = withPixelSize(wanted, low);
      while (low <= high) {
        const int mid = (low + high) / 2;
        if (measure(withPixelSize(wanted, mid))) {
          chosen = withPixelSize(wanted, mid);
          low = mid + 1;
        } else {
          high = mid - 1;
        }
      }
    }
    // The last size tried need not be the chosen one, so widths is filled again for the chosen
    // font before the columns are set.
    measure(chosen);
    if (t->font() != chosen) t->setFont(chosen);
    t->horizontalHeader()->setFont(chosen);
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(chosen).height() + 4);
    for (int col = 0; col < n; ++col) t->setColumnWidth(col, widths[static_cast<std::size_t>(col)]);
  }

  // Held by reference: the dialog must outlive its window, which runModal ensures by deleting the
  // window before it returns.
  Dialog& dialog_;
  int averageWidth_ = 6;
  int charHeight_ = 13;
  // In template order, so that a position here is the control's index; the widgets belong to this
  // window as their Qt parent.
  std::vector<QWidget*> widgets_;
  std::map<QObject*, int> index_;
  std::map<int, QTimer*> timers_;
  std::map<int, QSocketNotifier*> notifiers_;
  // The last answer of the colour handler as applied, by index. It is also where fitFont finds a
  // control's own font.
  std::map<int, ControlColors> colorsByIndex_;
  std::map<int, ControlColors> colors_;
  QSet<int> listPending_;
  QImage image_;
  QFont baseFont_;    // the template's font, unscaled
  double scale_ = 0;  // the font scale applied to the window's font
  // Starts as an invalid size, so the first comparison with the real one differs.
  QSize reportedSize_;
  // Both flags start set, so the first paint clears the image and calls onPaint.
  bool dirty_ = true;
  bool erase_ = true;
  bool syncing_ = false;
  bool painting_ = false;
  QEvent* examined_ = nullptr;  // the key being delivered by deliverExamined
};

struct QtHost::Impl {
  // The windows of the dialogs now running, nested ones included; runModal adds, removes and
  // deletes them.
  std::vector<Window*> windows;
  MessageBoxService* previousService = nullptr;
};

QtHost::QtHost() : impl_(std::make_unique<Impl>()) {
  // The host takes over message boxes for as long as it lives and keeps the earlier service to put
  // it back.
  impl_->previousService = messageBoxService();
  setMessageBoxService(this);
}

QtHost::~QtHost() {
  // Restores the earlier service only if this host is still the installed one, so that a service
  // installed later is left in place.
  if (messageBoxService() == this) setMessageBoxService(impl_->previousService);
}

// Matches by address. A dialog without an open window gives nullptr, and the calls that need a
// window then do nothing or return an empty result.
QtHost::Window* QtHost::find(const Dialog& dialog) const {
  for (Window* w : impl_->windows)
    if (&w->dialog() == &dialog) return w;
  return nullptr;
}

QWidget* QtHost::window(const Dialog& dialog) const { return find(dialog); }

QWidget* QtHost::controlWidget(const Dialog& dialog, int id) const {
  Window* w = find(dialog);
  if (!w) return nullptr;
  // Ids may repeat; the first control in template order wins.
  for (int i = 0; i < dialog.controlCount(); ++i)
    if (dialog.controlAt(i).id == id) return w->widget(i);
  return nullptr;
}

QWidget* QtHost::controlWidgetAt(const Dialog& dialog, int index) const {
  Window* w = find(dialog);
  return w ? w->widget(index) : nullptr;
}

QImage QtHost::backing(const Dialog& dialog) const {
  Window* w = find(dialog);
  // A QImage is shared until written to, so the caller holds a snapshot that later painting does
  // not alter.
  return w ? w->image() : QImage();
}

void QtHost::flush(Dialog& dialog) {
  if (Window* w = find(dialog)) w->flushLists();
}

int QtHost::runModal(Dialog& dialog) {
  // The order matters: the dialog is marked open, its window built and listed, the initialisation
  // run, and only then the loop entered. The parent is the parent dialog's window, else the active
  // modal widget.
  HostAccess::beginOpen(dialog, *this);
  QWidget* parent = nullptr;
  if (dialog.parent()) parent = find(*dialog.parent());
  if (!parent) parent = QApplication::activeModalWidget();
  auto* w = new Window(dialog, parent);
  w->modal = true;
  w->setWindowModality(Qt::ApplicationModal);
  // Listed before the initialisation, because changes made there reach the widgets through find.
  impl_->windows.push_back(w);
  HostAccess::initialise(dialog);
  int code = dialog.endCode();
  // The initialisation may already have ended the dialog; the loop is then never entered and its
  // code is returned.
  if (!dialog.endRequested()) {
    // Lists changed so far are filled now, so the window does not first appear with empty ones.
    w->flushLists();
    w->exec();
    code = dialog.endCode();
  }
  // Taken off the list before endOpen and the deletion, so that a host call made from there finds
  // no window.
  std::erase(impl_->windows, w);
  HostAccess::endOpen(dialog);
  delete w;
  return code;
}

void QtHost::endModal(Dialog& dialog, int code) {
  if (Window* w = find(dialog)) {
    // A window not yet shown has no loop to leave; runModal sees the request itself and skips
    // exec. The value returned comes from the dialog, not from done.
    if (w->isVisible()) w->done(code);
  }
}

void QtHost::setTimer(Dialog& dialog, int id, int periodMs) {
  if (Window* w = find(dialog)) w->setTimer(id, periodMs);
}

void QtHost::killTimer(Dialog& dialog, int id) {
  if (Window* w = find(dialog)) w->killTimer(id);
}

void QtHost::watchReadable(Dialog& dialog, int id, int fd) {
  if (Window* w = find(dialog)) w->watchReadable(id, fd);
}

void QtHost::unwatchReadable(Dialog& dialog, int id) {
  if (Window* w = find(dialog)) w->unwatchReadable(id);
}

MessageResult QtHost::messageBox(Dialog* owner, const std::string& caption, const std::string& text,
                                 MessageButtons buttons, MessageIcon icon) {
  QWidget* parent = owner ? find(*owner) : nullptr;
  if (!parent) parent = QApplication::activeModalWidget();
  QMessageBox box(parent);
  box.setWindowTitle(toQString(caption));
  box.setText(toQString(text));
  switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::None: break;
  }
  if (isQuestion(buttons)) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Return presses the default button, so a question of the YesNoDefaultNo kind needs a
    // deliberate choice of Yes.
    box.setDefaultButton(buttons == MessageButtons::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Escape and closing the box count as No.
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  const int answer = box.exec();
  if (isQuestion(buttons)) return answer == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
  return MessageResult::Ok;
}

void QtHost::beep(MessageIcon) { QApplication::beep(); }

namespace {

// An item without text is a separator, and one with children becomes a submenu filled by the same
// function. Only the remaining items carry an id that can be chosen.
void fillMenu(QMenu& menu, std::span<const MenuItem> items) {
  for (const MenuItem& item : items) {
    if (!item.text) {
      menu.addSeparator();
    } else if (!item.children.empty()) {
      fillMenu(*menu.addMenu(QString::fromUtf8(item.text)), item.children);
    } else {
      menu.addAction(QString::fromUtf8(item.text))->setData(item.id);
    }
  }
}

}  // namespace

int QtHost::popupMenu(Dialog& dialog, std::span<const MenuItem> items, Point screen) {
  QMenu menu(find(dialog));
  fillMenu(menu, items);
  QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
  // Closing the menu without a choice gives a null action, reported as 0.
  return chosen ? chosen->data().toInt() : 0;
}

Size QtHost::screenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return Size{};
  const QSize s = screen->size();
  return Size{s.width(), s.height()};
}

Rect QtHost::screenRect(Dialog& dialog) {
  QScreen* screen = nullptr;
  if (Window* w = find(dialog)) screen = w->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return Rect{};
  const QRect g = screen->geometry();
  // Right and bottom are computed from the size because the rectangle ends one past the last
  // pixel: a display at 0 that is 800 wide gives 0 to 800, where QRect::right() would be 799.
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// The toolkit's input method stands for the soft keyboard; where the platform has none,
// showing it does nothing.
bool QtHost::inputPanelPresent() { return QGuiApplication::inputMethod() != nullptr; }

bool QtHost::inputPanelVisible() {
  QInputMethod* im = QGuiApplication::inputMethod();
  return im && im->isVisible();
}

void QtHost::setInputPanelVisible(bool visible) {
  if (QInputMethod* im = QGuiApplication::inputMethod()) {
    if (visible)
      im->show();
    else
      im->hide();
  }
}

void QtHost::controlChanged(Dialog& dialog, int index, unsigned changes) {
  if (Window* w = find(dialog)) w->sync(index, changes);
}

void QtHost::windowChanged(Dialog& dialog) {
  if (Window* w = find(dialog)) w->applyWindowGeometry();
}

void QtHost::setFocus(Dialog& dialog, int id) {
  // An id with no widget is ignored and the focus stays where it is.
  QWidget* w = controlWidget(dialog, id);
  if (!w) return;
  w->setFocus(Qt::OtherFocusReason);
  // Without an active window Qt delivers no focus events; the dialog learns it here.
  if (dialog.focus() != id) HostAccess::userFocus(dialog, id);
}

void QtHost::bringToTop(Dialog& dialog) {
  Window* w = find(dialog);
  if (!w) return;
  // During initialisation, before its modal loop shows it: shown now (a question asked
  // next appears over the dialog), as the modal window the loop will make it anyway, since
  // a window shown modeless cannot become modal while visible.
  if (!w->isVisible()) {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
  }
  w->raise();
  w->activateWindow();
}

void QtHost::invalidate(Dialog& dialog, bool erase) {
  if (Window* w = find(dialog)) w->invalidate(erase);
}

void QtHost::update(Dialog& dialog) {
  if (Window* w = find(dialog)) w->paintNow();
}

void QtHost::invalidateControl(Dialog& dialog, int index) {
  if (Window* w = find(dialog))
    if (QWidget* c = w->widget(index)) c->update();
}

namespace {

// Draws into the backing image and shows the result when done.
class WindowCanvas : public QtCanvas {
 public:
  WindowCanvas(QImage& image, QWidget* window) : QtCanvas(image), window_(window) {}
  ~WindowCanvas() override {
    // Only a copy of the image to the screen is scheduled. The window is not marked dirty, so the
    // dialog does not paint again over what was just drawn.
    if (window_) window_->update();
  }

 private:
  // Turns null when the window is destroyed before the canvas, and the destructor then skips the
  // update.
  QPointer<QWidget> window_;
};

}  // namespace

std::unique_ptr<Canvas> QtHost::clientCanvas(Dialog& dialog) {
  Window* w = find(dialog);
  // Callers must expect nullptr while the dialog has no window.
  if (!w) return nullptr;
  return std::make_unique<WindowCanvas>(w->image(), w);
}

}  // namespace platform
