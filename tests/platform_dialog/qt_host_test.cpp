// The Qt host under the offscreen platform: every template opens with its controls,
// timers keep firing inside nested modal loops, painting reads back, lists and combos
// reach their widgets.

#include "platform/qt/qt_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "resources/resources.h"
#include "test_templates.h"
#include "text_fit.h"
#include "ui/display_dialog.h"

using namespace platform;

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication* instance = nullptr;

// One application for the whole run, destroyed at the end.
class QtEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete instance;
    instance = nullptr;
  }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QApplication& app() {
  static int argc = 1;
  static char name[] = "qt_host_test";
  static char* argv[] = {name, nullptr};
  if (!instance) instance = new QApplication(argc, argv);
  return *instance;
}

// Runs `body` once the dialog's modal loop is running, then ends the dialog.
class Scripted : public Dialog {
 public:
  Scripted(const DialogTemplate* t, std::function<void(Scripted&)> body, Dialog* parent = nullptr)
      : Dialog(t, parent), body_(std::move(body)) {}
  bool onInitDialog() override {
    QTimer::singleShot(0, [this] {
      body_(*this);
      if (autoEnd && isOpen() && !endRequested()) endDialog(IdOk);
    });
    return true;
  }
  bool autoEnd = true;  // end with IdOk when the body returns
  std::function<void(int)> tick;
  std::function<void(int)> readable;
  std::function<void(Canvas&)> paint;
  std::function<bool(int, ControlColors&)> colours;
  void onTimer(int id) override {
    if (tick) tick(id);
  }
  void onReadable(int id) override {
    if (readable) readable(id);
  }
  void onPaint(Canvas& c) override {
    if (paint) paint(c);
  }
  bool onCtlColor(int id, ControlColors& c) override { return colours ? colours(id, c) : false; }

 private:
  std::function<void(Scripted&)> body_;
};

class QtHostTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  QtHost host;
};

const char* widgetClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "QLabel";
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::PushCheckBox: return "QPushButton";
    case ControlKind::CheckBox: return "QCheckBox";
    case ControlKind::Radio: return "QRadioButton";
    case ControlKind::Edit: return nullptr;  // line or multi-line
    case ControlKind::ComboEdit:
    case ControlKind::ComboList: return "QComboBox";
    case ControlKind::ListView: return "QTableWidget";
    case ControlKind::Slider: return "QSlider";
    case ControlKind::GroupBox: return "QGroupBox";
  }
  return nullptr;
}

TEST_F(QtHostTest, EveryTemplateOpensWithAllItsControls) {
  auto templates = resources::allDialogTemplates();
  ASSERT_FALSE(templates.empty());
  for (const DialogTemplate& t : templates) {
    SCOPED_TRACE(t.resource);
    int checked = 0;
    Scripted d(&t, [&](Scripted& self) {
      QWidget* window = host.window(self);
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->windowTitle().toStdString(), t.caption);
      // The client area is the template's size through the font metrics.
      const QFontMetrics fm(window->font());
      const int avg = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
      EXPECT_EQ(window->width(), t.width * avg / 4);
      EXPECT_EQ(window->height(), t.height * fm.height() / 8);
      EXPECT_EQ(self.controlCount(), static_cast<int>(t.controls.size()));
      for (int i = 0; i < self.controlCount(); ++i) {
        const ControlState& c = self.controlAt(i);
        SCOPED_TRACE(c.id);
        QWidget* w = host.controlWidgetAt(self, i);
        EXPECT_EQ(w->parentWidget(), window);
        ASSERT_NE(w, nullptr);
        if (const char* cls = widgetClass(c.kind)) {
          EXPECT_STREQ(w->metaObject()->className(), cls);
        }
        EXPECT_EQ(w->isVisibleTo(window), c.visible);
        EXPECT_EQ(w->isEnabled(), c.enabled);
        EXPECT_EQ(w->y(), c.rect.top);
        // Every control keeps its box, labels too (a long text gets a smaller font).
        EXPECT_EQ(w->x(), c.rect.left);
        EXPECT_EQ(w->width(), c.rect.width());
        EXPECT_GT(w->height(), 0);
        if (c.id != NoId) {
          EXPECT_EQ(host.controlWidget(self, c.id), w);
        }
        ++checked;
      }
    });
    EXPECT_EQ(d.doModal(), IdOk);
    EXPECT_EQ(checked, static_cast<int>(t.controls.size()));
    EXPECT_EQ(host.window(d), nullptr);
  }
}

TEST_F(QtHostTest, OwnerTimersKeepFiringUnderAMessageBoxAndASubDialog) {
  int ticks = 0, ticksInBox = 0, ticksInChild = 0;
  MessageResult answer = MessageResult::Yes;
  int childCode = 0;
  Scripted owner(&testdialogs::form, [&](Scripted& self) {
    self.setTimer(1, 10);
    QTimer::singleShot(300, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    const int before = ticks;
    answer = self.messageBox("Sauvegarder ?", "Question", MessageButtons::YesNo, MessageIcon::Question);
    ticksInBox = ticks - before;

    const int beforeChild = ticks;
    Scripted child(
        &testdialogs::child, [&](Scripted& c) { QTimer::singleShot(300, [&c] { c.endDialog(IdCancel); }); }, &self);
    // The child's body returns at once; its loop runs until the timer above ends it.
    child.autoEnd = false;
    childCode = child.doModal();
    ticksInChild = ticks - beforeChild;
  });
  owner.tick = [&](int id) {
    if (id == 1) ++ticks;
  };
  EXPECT_EQ(owner.doModal(), IdOk);
  EXPECT_EQ(answer, MessageResult::No);  // closing a question answers No
  EXPECT_EQ(childCode, IdCancel);
  EXPECT_GT(ticksInBox, 5);
  EXPECT_GT(ticksInChild, 5);
}

// Return presses a question's default button: Yes for an ordinary question, No for one
// whose Yes destroys something.
TEST_F(QtHostTest, ReturnAnswersAQuestionWithItsDefaultButton) {
  const struct {
    MessageButtons buttons;
    MessageResult byReturn;
  } cases[] = {{MessageButtons::YesNo, MessageResult::Yes}, {MessageButtons::YesNoDefaultNo, MessageResult::No}};
  for (const auto& c : cases) {
    MessageResult answer = MessageResult::Ok;
    QString defaultText;
    Scripted d(&testdialogs::form, [&](Scripted& self) {
      QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (box->defaultButton()) defaultText = box->defaultButton()->text();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
      });
      answer = self.messageBox("Effacer ?", "Question", c.buttons, MessageIcon::Question);
    });
    EXPECT_EQ(d.doModal(), IdOk);
    EXPECT_EQ(answer, c.byReturn) << defaultText.toStdString();
  }
}

// A watched descriptor wakes the dialog as soon as bytes arrive, also under a message box,
// and no more once unwatched; nothing polls meanwhile.
TEST_F(QtHostTest, WatchedDescriptorWakesTheDialogWhenBytesArrive) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::string received;
  int wakesAfterUnwatch = -1;
  Scripted owner(&testdialogs::form, [&](Scripted& self) {
    self.watchReadable(7, pipeFds[0]);
    QTimer::singleShot(50, [&] { ASSERT_EQ(::write(pipeFds[1], "$GP", 3), 3); });
    QTimer::singleShot(100, [&] {
      ASSERT_EQ(::write(pipeFds[1], "RMC", 3), 3);
      QTimer::singleShot(100, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
      });
    });
    self.messageBox("Attente", "Information");  // its loop runs the watch too
    self.unwatchReadable(7);
    const std::size_t before = received.size();
    ASSERT_EQ(::write(pipeFds[1], "*00", 3), 3);
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    wakesAfterUnwatch = static_cast<int>(received.size() - before);
  });
  owner.readable = [&](int id) {
    EXPECT_EQ(id, 7);
    char buffer[16];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
  };
  EXPECT_EQ(owner.doModal(), IdOk);
  EXPECT_EQ(received, "$GPRMC");
  EXPECT_EQ(wakesAfterUnwatch, 0);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_F(QtHostTest, PaintingGoesToABackingImageThatReadsBack) {
  const Color blue = rgb(0, 0, 255), red = rgb(255, 0, 0);
  Scripted d(&testdialogs::blank, [&](Scripted& self) {
    self.invalidate(true);
    self.update();
    const QImage image = host.backing(self);
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(25, 20), qRgb(255, 0, 0));
    {
      auto canvas = self.clientCanvas();
      ASSERT_TRUE(canvas);
      EXPECT_EQ(canvas->pixel(5, 5), blue);
      EXPECT_EQ(canvas->pixel(25, 20), red);
      canvas->setPixel(6, 6, rgb(1, 2, 3));
      EXPECT_EQ(canvas->pixel(6, 6), rgb(1, 2, 3));
      EXPECT_EQ(canvas->pixel(-1, 3), black);
    }
    // The window shows the image: a grab of the window has the same pixels.
    QApplication::processEvents();
    const QImage shown = host.window(self)->grab().toImage();
    EXPECT_EQ(shown.pixel(6, 6), qRgb(1, 2, 3));
    EXPECT_EQ(shown.pixel(25, 20), qRgb(255, 0, 0));
  });
  d.paint = [&](Canvas& c) {
    c.fillRect(Rect{0, 0, 10, 10}, blue);
    c.selectPen(Pen{red, 1, PenStyle::Solid});
    c.moveTo(20, 20);
    c.lineTo(40, 20);
    c.selectFont(Font{"Arial", 15, 400});
    c.drawText(50, 50, "t(s)");
  };
  EXPECT_EQ(d.doModal(), IdOk);
}

TEST_F(QtHostTest, APaintMayAlsoDrawThroughTheClientCanvas) {
  const Color red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);
  Color under;
  Scripted d(&testdialogs::blank, [&](Scripted& self) {
    self.invalidate(true);
    self.update();
    const QImage image = host.backing(self);
    EXPECT_EQ(image.pixel(15, 10), qRgb(255, 0, 0));  // before the nested drawing
    EXPECT_EQ(image.pixel(30, 10), qRgb(0, 255, 0));  // the client canvas's line
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 0, 255));  // its pixel
    EXPECT_EQ(image.pixel(15, 40), qRgb(255, 0, 0));  // after it, with the paint's pen
  });
  d.paint = [&](Canvas& c) {
    c.selectPen(Pen{red, 1, PenStyle::Solid});
    c.moveTo(10, 10);
    c.lineTo(20, 10);
    {
      auto client = d.clientCanvas();
      client->selectPen(Pen{green, 1, PenStyle::Solid});
      client->moveTo(25, 10);
      client->lineTo(35, 10);
      under = client->pixel(15, 10);
      client->setPixel(32, 32, blue);
    }
    c.moveTo(10, 40);
    c.lineTo(20, 40);
  };
  EXPECT_EQ(d.doModal(), IdOk);
  EXPECT_EQ(under, red);
}

TEST_F(QtHostTest, CombosAndListsReachTheirWidgets) {
  Scripted d(&testdialogs::form, [&](Scripted& self) {
    for (const char* name : {"test", "circuit"}) self.comboAdd(17, name);
    self.comboSelectText(17, "nouveau");
    auto* combo = static_cast<QComboBox*>(host.controlWidget(self, 17));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "circuit");
    EXPECT_EQ(combo->currentText().toStdString(), "nouveau");
    self.comboSelectText(17, "te");
    EXPECT_EQ(combo->currentIndex(), 1);
    self.comboSetDroppedWidth(17, 300);

    self.show(19, true);
    self.listSetStyles(19, StyleCheckBoxes | StyleGridLines | StyleFullRow);
    self.listInsertColumn(19, 0, "Tour", 20, Align::Right);
    self.listInsertColumn(19, 1, "Temps", 50, Align::Right);
    self.listInsertItem(19, 0, "2");
    self.listInsertItem(19, 0, "1");
    self.listSetItemText(19, 1, 1, "1'15''3");
    self.listSetCheck(19, 1, true);
    host.flush(self);
    auto* table = static_cast<QTableWidget*>(host.controlWidget(self, 19));
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "1");
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "1'15''3");
    EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Checked);
    // Columns as wide as their content, whatever width was asked for.
    const QFontMetrics tableMetrics(table->font());
    EXPECT_GT(table->columnWidth(1), tableMetrics.horizontalAdvance("1'15''3"));
    EXPECT_GT(table->columnWidth(1), tableMetrics.horizontalAdvance("Temps"));
    EXPECT_LT(table->columnWidth(1), tableMetrics.horizontalAdvance("1'15''3") + 4 * tableMetrics.averageCharWidth());
    EXPECT_TRUE(table->showGrid());
    // The user's check goes back to the dialog.
    table->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(self.listCheck(19, 0));

    self.sliderSetRange(20, 0, 40);
    self.sliderSetPos(20, 12);
    EXPECT_EQ(static_cast<QSlider*>(host.controlWidget(self, 20))->value(), 12);

    self.setText(11, "abc");
    EXPECT_EQ(static_cast<QLineEdit*>(host.controlWidget(self, 11))->text().toStdString(), "abc");
    self.show(19, true);
    EXPECT_TRUE(host.controlWidget(self, 19)->isVisible());
    self.enable(21, true);
    EXPECT_TRUE(host.controlWidget(self, 21)->isEnabled());
  });
  EXPECT_EQ(d.doModal(), IdOk);
}

TEST_F(QtHostTest, ClicksAndTypingReachTheDialog) {
  std::vector<int> clicks;
  std::string typed;
  struct Form : Scripted {
    using Scripted::Scripted;
    std::vector<int>* clicks = nullptr;
    std::string* typed = nullptr;
    void onCommand(int id, Notification code) override {
      if (code == Notification::Clicked) clicks->push_back(id);
      Dialog::onCommand(id, code);
    }
    bool onChar(int ch) override {
      *typed += static_cast<char>(ch);
      return ch == '7';
    }
  };
  Form d(&testdialogs::form, [&](Scripted& self) {
    static_cast<QAbstractButton*>(host.controlWidget(self, 13))->click();
    EXPECT_EQ(self.check(13), 1);
    static_cast<QAbstractButton*>(host.controlWidget(self, 15))->click();
    static_cast<QAbstractButton*>(host.controlWidget(self, 15))->click();  // stays checked
    EXPECT_EQ(self.checkedRadio(14, 16), 1);
    auto* edit = static_cast<QLineEdit*>(host.controlWidget(self, 11));
    self.setFocus(11);
    for (const char* key : {"4", "7", "2"}) {
      QKeyEvent press(QEvent::KeyPress, key[0], Qt::NoModifier, QString::fromLatin1(key));
      QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(self.text(11), "42");  // '7' swallowed by the dialog
  });
  d.clicks = &clicks;
  d.typed = &typed;
  EXPECT_EQ(d.doModal(), IdOk);
  EXPECT_EQ(clicks, (std::vector<int>{13, 15, 15}));
  EXPECT_EQ(typed, "472");
}

// A key goes to the focused widget and, when the widget ignores it, up to the dialog's
// window; the dialog examines its character once on that way, whatever has the focus.
TEST_F(QtHostTest, EachCharacterIsExaminedOnceWhateverHasTheFocus) {
  struct Case {
    const char* label;
    int focus;             // control id; NoId: the dialog's window itself
    const char* expected;  // text of edit 11 afterwards
  } cases[] = {
      {"button", 2, ""},     {"default button", 1, ""}, {"edit", 11, "7"},      {"number edit", 12, ""},
      {"check box", 13, ""}, {"radio", 15, ""},         {"combo edit", 17, ""}, {"combo list", 18, ""},
      {"list view", 19, ""}, {"slider", 20, ""},        {"nothing", NoId, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    struct Counting : Scripted {
      using Scripted::Scripted;
      std::vector<int> chars;
      bool onChar(int ch) override {
        chars.push_back(ch);
        return false;  // the key is processed normally afterwards
      }
    };
    Counting d(&testdialogs::form, [&](Scripted& self) {
      QWidget* window = host.window(self);
      self.show(19, true);
      QWidget* target = window;
      if (k.focus != NoId) {
        target = host.controlWidget(self, k.focus);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(window->focusWidget(), target);
      } else if (QWidget* focused = window->focusWidget()) {
        focused->clearFocus();
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
      QApplication::sendEvent(target, &release);
      EXPECT_EQ(self.isOpen(), true);
    });
    d.doModal();
    EXPECT_EQ(d.chars, std::vector<int>{'7'});
    EXPECT_EQ(d.text(11), k.expected);
  }
}

TEST_F(QtHostTest, ControlColoursAndLargeFontsApply) {
  const DialogTemplate* timing = resources::findDialogTemplate(resources::DialogTiming);
  ASSERT_NE(timing, nullptr);
  Scripted d(timing, [&](Scripted& self) {
    self.setText(1103, "1'15''3");
    self.invalidateControl(1103);
    QApplication::processEvents();
    auto* label = static_cast<QLabel*>(host.controlWidget(self, 1103));
    EXPECT_EQ(label->font().weight(), 800);
    EXPECT_EQ(label->font().pixelSize(), self.controlRect(1103).height() * 98 / 100);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0, 255, 0));
    // The figure shows: the label's pixels hold black text on the green background.
    const QImage shot = label->grab().toImage();
    bool dark = false, green = false;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        dark = dark || (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60);
        green = green || p == qRgb(0, 255, 0);
      }
    EXPECT_TRUE(dark);
    EXPECT_TRUE(green);
  });
  d.colours = [&](int id, ControlColors& c) {
    if (id != 1103) return false;
    c.font = Font{"Arial", -(d.controlRect(1103).height() * 98 / 100), 800};
    c.text = black;
    c.background = rgb(0, 255, 0);
    return true;
  };
  EXPECT_EQ(d.doModal(), IdOk);
}

TEST_F(QtHostTest, PopupMenuReturnsAndDeliversTheChosenCommand) {
  std::vector<int> commands;
  struct Menu : Scripted {
    using Scripted::Scripted;
    std::vector<int>* commands = nullptr;
    void onCommand(int id, Notification code) override {
      if (code == Notification::Clicked) commands->push_back(id);
      Dialog::onCommand(id, code);
    }
  };
  int chosen = -1, dismissed = -1;
  QStringList shown;
  Menu d(&testdialogs::form, [&](Scripted& self) {
    // Pick the second item of the pop-up once it is open.
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions()) shown << (a->isSeparator() ? QString("-") : a->text());
      for (QAction* a : menu->actions())
        if (a->text() == "Circuit") menu->setActiveAction(a);
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &enter);
    });
    const Rect button = self.controlRect(21);
    chosen = self.popupMenu(testdialogs::menu, 0, self.clientToScreen(Point{button.right, button.top}));
    QTimer::singleShot(50, [] {
      if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    dismissed = self.popupMenu(testdialogs::menu, 1, Point{0, 0});
  });
  d.commands = &commands;
  EXPECT_EQ(d.doModal(), IdOk);
  EXPECT_EQ(chosen, 501);
  EXPECT_EQ(dismissed, 0);
  EXPECT_EQ(commands, (std::vector<int>{501}));
  EXPECT_EQ(shown, (QStringList{"Tableau", "-", "Circuit"}));
}

TEST_F(QtHostTest, MovingTheWindowAndControlsMovesTheWidgets) {
  Scripted d(&testdialogs::form, [&](Scripted& self) {
    QWidget* window = host.window(self);
    // The window rectangle includes the frame; the client area is what is inside it.
    self.moveWindow(Rect{0, 0, 400, 300});
    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(self.windowRect(), (Rect{0, 0, 400, 300}));
    EXPECT_EQ(self.clientRect(), (Rect{0, 0, window->width(), window->height()}));
    EXPECT_EQ(host.backing(self).size(), window->size());
    self.moveControl(11, Rect{10, 20, 110, 50}, false);
    EXPECT_EQ(host.controlWidget(self, 11)->geometry(), QRect(10, 20, 100, 30));
    // A combo box's rectangle holds its list: the closed box keeps its own height.
    self.moveControl(17, Rect{10, 60, 110, 160}, false);
    QWidget* combo = host.controlWidget(self, 17);
    EXPECT_EQ(combo->y(), 60);
    EXPECT_EQ(combo->width(), 100);
    EXPECT_LT(combo->height(), 100);
    EXPECT_EQ(self.controlRect(17).height(), 100);
    EXPECT_EQ(self.control(17)->droppedHeight, 100);
  });
  EXPECT_EQ(d.doModal(), IdOk);
}

TEST_F(QtHostTest, ASubDialogBroughtToTopDuringInitialisationStaysModal) {
  // Shown at once, so that a question its initialisation asks next stands over it.
  static bool shownAtOnce = false;
  struct OnTop : Scripted {
    using Scripted::Scripted;
    bool onInitDialog() override {
      bringToTop();
      shownAtOnce = host()->window(*this) && host()->window(*this)->isVisible();
      return Scripted::onInitDialog();
    }
    platform::QtHost* host() { return dynamic_cast<platform::QtHost*>(platform::Host::current()); }
  };
  bool modal = false;
  Scripted owner(&testdialogs::form, [&](Scripted& self) {
    OnTop child(
        &testdialogs::child,
        [&](Scripted& c) { modal = QApplication::activeModalWidget() == host.window(c) && host.window(c)->isModal(); },
        &self);
    EXPECT_EQ(child.doModal(), IdOk);
  });
  EXPECT_EQ(owner.doModal(), IdOk);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(shownAtOnce);
}

TEST_F(QtHostTest, ScreenSizeComesFromTheScreen) {
  const QSize s = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(host.screenSize(), (Size{s.width(), s.height()}));
}

}  // namespace

namespace {

// The longest texts the system puts into some controls, by dialog and control.
struct LongText {
  int resource, id;
  const char* text;
};
constexpr LongText longTexts[] = {
    {102, 1046, "150,5075"},  // vehicle and engine speed
    {102, 1103, "1'15''3"},
    {102, 1104, "12'15''3"},
    {102, 1049, "12'15"},
    {102, 1045, "Impossible to record the ways !"},
    {103, 1046, "188/190 km/h"},
    {103, 1034, "genets-2024"},
    {103, 1092, "12 - 1'15''3"},
    {104, 1059, "60-90-120... km/h"},
    {101, 1020, "10"},
    {101, 1022, "115200"},
    {104, 1047, "12.3 sec., max spd=188 km/h"},
    {104, 1045, "Chonométrage en cours ! Soyez prudent !"},
    {109, 1130, "Calculated engine load value"},
    {109, 1131, "Engine coolant temperature"},
    {109, 1137, "Débit d'air (admission)"},
};

// A large screen, or any dialog, laid out by the display dialog base; the timing screen's
// figures in its bold font.
struct Laid : CDisplayDialog {
  explicit Laid(const DialogTemplate* t) : CDisplayDialog(t, nullptr) { autoFullScreen = 0; }
  std::function<void(Laid&)> body;
  bool onInitDialog() override {
    CDisplayDialog::onInitDialog();
    QTimer::singleShot(0, [this] {
      body(*this);
      if (isOpen()) endDialog(IdOk);
    });
    return true;
  }
  bool onCtlColor(int id, ControlColors& colors) override {
    if (resource() != 102 || (id != 1103 && id != 1104 && id != 1046 && id != 1049)) return false;
    colors.font = Font{"Arial", -(figureHeight * 85) / 100, 800};
    return true;
  }
  int figureHeight = 0;
};

}  // namespace

// Every control of every dialog, in both languages, with the longest texts the system puts
// there, at the size it opens with and stretched over 800 x 600, 1024 x 768 and 1920 x 1080:
// no text is wider than its box, and the larger the screen, the larger the fonts.
TEST_F(QtHostTest, EveryTextStaysInsideItsBoxAtEverySize) {
  const Size sizes[] = {{0, 0}, {800, 600}, {1024, 768}, {1920, 1080}};
  for (const DialogTemplate& t : resources::allDialogTemplates()) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(testing::Message() << t.resource << (english ? " English" : " French"));
      Laid d(&t);
      std::vector<int> fontPixels;
      d.body = [&](Laid& self) {
        QWidget* window = host.window(self);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < self.controlCount(); ++i) {
          const int id = self.controlAt(i).id;
          if (id == NoId) continue;
          if (english)
            if (const char* e = resources::englishString(id)) self.setText(id, e);
          if (self.controlAt(i).kind == ControlKind::ListView && self.listColumnCount(id) == 0) {
            const char* titles[] = {"#", "Temps", "Delta", "MaxSp", "AvrSp", "Distance", "Départ", "Arrivée"};
            const char* cells[] = {"12-genets", "1'15''3", "0''6", "188", "97", "1204", "14:05:52:30", "14:06:43:10"};
            for (int c = 0; c < 8; ++c) self.listInsertColumn(id, c, titles[c], 50, Align::Right);
            for (int r = 0; r < 12; ++r) {
              self.listInsertItem(id, r, cells[0]);
              for (int c = 1; c < 8; ++c) self.listSetItemText(id, r, c, cells[c]);
            }
          }
        }
        for (const LongText& l : longTexts) {
          if (l.resource != t.resource) continue;
          if (self.kind(l.id) == ControlKind::ComboList) {
            self.comboSetSelection(l.id, self.comboAdd(l.id, l.text));
          } else {
            self.setText(l.id, l.text);
          }
        }
        self.figureHeight = self.controlRect(1046).height();
        self.invalidateControl(1046);
        for (const Size& s : sizes) {
          SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
          if (s.width > 0) window->resize(s.width, s.height);
          QApplication::processEvents();
          host.flush(self);
          if (s.width > 0) {
            EXPECT_EQ(self.clientRect(), (Rect{0, 0, s.width, s.height}));
          }
          for (const std::string& overflow : textfit::overflows(host, self)) ADD_FAILURE() << overflow;
          fontPixels.push_back(QFontInfo(window->font()).pixelSize());
        }
      };
      EXPECT_EQ(d.doModal(), IdOk);
      ASSERT_EQ(fontPixels.size(), std::size(sizes));
      EXPECT_LT(fontPixels[0], fontPixels[1]);
      EXPECT_LT(fontPixels[1], fontPixels[3]);
    }
  }
}
