#pragma once
// A toolkit-neutral modal dialog. It is built from a DialogTemplate and holds the state of
// every control by id (text, visibility, check mark, combo items, list rows, slider
// range...); a Host shows it and keeps its widgets in step with that state. The system's
// dialogs derive from it, override the handlers they need and do their data exchange as
// explicit code with the operations below.
//
// Operations on an unknown control id do nothing and read as empty, as they would on a
// missing window. The state outlives the window: after doModal returns the controls can
// still be read; the next doModal rebuilds them from the template.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dialog/canvas.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/host.h"
#include "platform/message_box.h"

namespace platform {

constexpr int IdOk = 1;
constexpr int IdCancel = 2;

// Notifications that come with a command from a control.
enum class Notification {
  Clicked,  // button, check box, radio; also menu commands
  DoubleClicked,
  SelectionChange,  // combo box or list view selection
  EditChange,       // text typed into an edit or a combo's edit field
  FocusGained,
  FocusLost,
  ItemChanged,  // a list view row's check box toggled
};

// Slider notifications, as the trackbar reports them.
enum class ScrollCode {
  LineLeft = 0,
  LineRight = 1,
  PageLeft = 2,
  PageRight = 3,
  ThumbPosition = 4,  // thumb released at a position
  ThumbTrack = 5,     // thumb being dragged
  Left = 6,
  Right = 7,
  EndScroll = 8,
};

enum class Align { Left, Center, Right };

struct ListColumn {
  std::string title;
  int width = 0;  // pixels
  Align align = Align::Left;
};

struct ListRow {
  std::vector<std::string> texts;  // one per column (first = the item's text)
  std::int64_t data = 0;
  bool checked = false;
};

struct ComboItem {
  std::string text;
  std::int64_t data = 0;
};

// The colours and font a control is painted with; a control-colour handler fills in
// what it wants to change.
struct ControlColors {
  std::optional<Color> text;
  std::optional<Color> background;
  std::optional<Font> font;
  bool operator==(const ControlColors&) const = default;
};

struct ControlState {
  int id = NoId;
  ControlKind kind = ControlKind::Label;
  std::uint32_t style = StyleNone;  // template styles plus list view styles set later
  Rect templateRect;                // dialog units
  Rect rect;                        // pixels, client coordinates
  std::string text;
  bool visible = true;
  bool enabled = true;
  int check = 0;  // check boxes and radio buttons: 0 or 1
  // Combo box
  std::vector<ComboItem> items;
  int droppedWidth = 0;   // pixels; 0 = the control's width
  int droppedHeight = 0;  // pixels of the closed box and its list
  // Combo box and list view: selected item, -1 for none
  int selection = -1;
  // List view
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  // Slider
  int rangeMin = 0, rangeMax = 100, position = 0;
  Font font;  // empty: the dialog's font
};

class Dialog {
 public:
  // `tmpl` may be nullptr: an empty dialog. `parent` is the owner when run from another
  // dialog; its host is used.
  explicit Dialog(const DialogTemplate* tmpl, Dialog* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  int resource() const { return template_ ? template_->resource : 0; }
  const DialogTemplate* dialogTemplate() const { return template_; }
  Dialog* parent() const { return parent_; }
  // The host that shows (or will show) the dialog: set explicitly, else the parent's,
  // else the current one.
  Host* host() const;
  void setHost(Host* host) { host_ = host; }

  // --- Modal run
  // Runs the dialog until endDialog; returns the end code (-1 when there is no host).
  int doModal();
  void endDialog(int code);
  bool isOpen() const { return open_; }
  bool endRequested() const { return endRequested_; }
  int endCode() const { return endCode_; }

  // --- Caption and controls
  void setCaption(const std::string& text);
  const std::string& caption() const { return caption_; }

  bool hasControl(int id) const;
  ControlKind kind(int id) const;
  void setText(int id, const std::string& text);
  std::string text(int id) const;
  void show(int id, bool visible);
  bool isVisible(int id) const;
  void enable(int id, bool enabled);
  bool isEnabled(int id) const;
  void setCheck(int id, int state);
  int check(int id) const;
  // Checks `id` and clears the other radio buttons from `first` to `last`.
  void checkRadio(int first, int last, int id);
  // Index from `first` of the checked radio button, -1 when none.
  int checkedRadio(int first, int last) const;
  void setFocus(int id);
  int focus() const { return focus_; }

  // --- Combo box
  void comboReset(int id);
  // All the items at once, in the order given (none selected): one update of the host's
  // widget however many there are.
  void comboSetItems(int id, const std::vector<std::string>& texts);
  // Adds at the end, or in order (case-insensitive) in a sorted combo; the index.
  int comboAdd(int id, const std::string& text);
  int comboInsert(int id, int index, const std::string& text);
  void comboDelete(int id, int index);
  int comboCount(int id) const;
  std::string comboItemText(int id, int index) const;
  void comboSetData(int id, int index, std::int64_t data);
  std::int64_t comboData(int id, int index) const;
  // Selects an item (-1 clears); the edit field shows its text.
  void comboSetSelection(int id, int index);
  int comboSelection(int id) const;
  // First item from `start + 1` (wrapping) whose text begins with `prefix`, ignoring
  // case; -1 when none.
  int comboFindPrefix(int id, const std::string& prefix, int start = -1) const;
  // Selects the first item beginning with `text`; when none, an editable combo shows
  // `text` in its edit field and a drop-down list selects nothing. The selected index.
  int comboSelectText(int id, const std::string& text);
  void comboSetDroppedWidth(int id, int pixels);
  int comboDroppedWidth(int id) const;

  // --- List view (report view)
  // `styles`: StyleCheckBoxes, StyleFullRow, StyleGridLines, or-ed.
  void listSetStyles(int id, std::uint32_t styles);
  int listInsertColumn(int id, int index, const std::string& title, int width, Align align = Align::Left);
  void listSetColumnWidth(int id, int index, int width);
  int listColumnCount(int id) const;
  ListColumn listColumn(int id, int index) const;
  // Inserts a row at `index` (clamped to the end); its index.
  int listInsertItem(int id, int index, const std::string& text);
  void listSetItemText(int id, int row, int column, const std::string& text);
  std::string listItemText(int id, int row, int column) const;
  void listSetItemData(int id, int row, std::int64_t data);
  std::int64_t listItemData(int id, int row) const;
  void listSetCheck(int id, int row, bool checked);
  bool listCheck(int id, int row) const;
  void listDeleteItem(int id, int row);
  void listDeleteAll(int id);
  int listCount(int id) const;
  void listSetSelection(int id, int row);
  int listSelection(int id) const;

  // --- Slider
  void sliderSetRange(int id, int min, int max);
  int sliderMin(int id) const;
  int sliderMax(int id) const;
  // Clamped to the range.
  void sliderSetPos(int id, int position);
  int sliderPos(int id) const;

  // --- Timers (on the dialog's window, while it is open)
  void setTimer(int id, int periodMs);
  void killTimer(int id);
  // onReadable(id) whenever `fd` has bytes to read, while the dialog is open.
  void watchReadable(int id, int fd);
  void unwatchReadable(int id);

  // --- Message boxes, beep, menus
  MessageResult messageBox(const std::string& text, const std::string& caption,
                           MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);
  void beep(MessageIcon icon = MessageIcon::None);
  // Shows the pop-up `index` of `menu` (or, when it has no pop-ups, its items) at a
  // screen point; the chosen command is delivered to onCommand and returned (0: none).
  int popupMenu(const MenuTemplate& menu, int index, Point screen);
  int popupMenu(std::span<const MenuItem> items, Point screen);

  // --- Geometry, in pixels
  Rect windowRect() const { return windowRect_; }  // screen coordinates
  Rect clientRect() const;                         // (0, 0, width, height)
  Point clientOrigin() const;                      // screen position of client (0, 0)
  Rect controlRect(int id) const;                  // client coordinates
  Point clientToScreen(Point client) const;
  void moveWindow(const Rect& screenRect, bool repaint = true);
  void moveControl(int id, const Rect& clientRect, bool repaint = true);
  void centerWindow();
  void bringToTop();
  // The display the window is on, screen coordinates.
  Rect screenRect();
  // A resizable window can be resized by the user (the window manager); onSize follows.
  void setResizable(bool resizable) { resizable_ = resizable; }
  bool resizable() const { return resizable_; }
  // Every font of the dialog (its own and those of onCtlColor) at this multiple of its
  // size; a host may make a control's font smaller still so that its text fits its box.
  void setFontScale(double scale);
  double fontScale() const { return fontScale_; }
  // The controls in template order (the child windows, first to last), also those
  // without an id.
  int controlCount() const { return static_cast<int>(controls_.size()); }
  const ControlState& controlAt(int index) const { return controls_[static_cast<std::size_t>(index)]; }
  void moveControlAt(int index, const Rect& clientRect, bool repaint = true);

  // --- Painting
  void invalidate(bool erase = true);
  void update();
  void invalidateControl(int id);
  // A canvas on the client area for drawing outside onPaint (nullptr when not open).
  std::unique_ptr<Canvas> clientCanvas();
  // Fixed font or colours of a control, applied before onCtlColor.
  void setControlFont(int id, const Font& font);
  // What the host paints the control with: the control's font, then onCtlColor.
  ControlColors controlColors(int id);
  const Font& dialogFont() const { return font_; }

  // --- Data exchange helpers
  // Reads a whole number or a decimal number ("C" conventions, blanks around allowed);
  // on bad text shows "Please enter a number." and puts the focus on the control.
  bool readInt(int id, long& value);
  bool readDouble(int id, double& value);
  void setInt(int id, long value);

  // --- Soft keyboard of the host
  bool inputPanelPresent() const;
  bool inputPanelVisible() const;
  void setInputPanelVisible(bool visible);
  Size screenSize() const;

  // The state of one control (nullptr for an unknown id); for hosts and tests.
  const ControlState* control(int id) const;

  // --- Handlers
  // Initialisation, after the controls exist; the default does nothing and returns true.
  // Unless it returns false or placed the focus itself, the first visible, enabled
  // control other than a label or group box then gets the focus (and FocusGained).
  virtual bool onInitDialog() { return true; }
  // Every command; the default routes Clicked on IdOk to onOK and on IdCancel to onCancel.
  virtual void onCommand(int id, Notification code);
  virtual void onOK() { endDialog(IdOk); }
  virtual void onCancel() { endDialog(IdCancel); }
  virtual void onTimer(int /*id*/) {}
  // Descriptor `id` of watchReadable has bytes to read.
  virtual void onReadable(int /*id*/) {}
  // A character typed anywhere in the dialog, once per key whatever has the focus, before
  // the focused control gets it (Return and Escape excepted); return true to swallow it.
  virtual bool onChar(int /*character*/) { return false; }
  virtual void onPaint(Canvas& /*canvas*/) {}
  // Colours and font of control `id`; fill `colors` and return true to change them.
  virtual bool onCtlColor(int /*id*/, ControlColors& /*colors*/) { return false; }
  // After onCtlColor: a colour scheme over the whole dialog (a base class's, such as a
  // high-contrast mode) adjusts what the handler chose.
  virtual void adjustControlColors(int /*id*/, ControlColors& /*colors*/) {}
  // The colour the client area is erased with; none: the host's own.
  virtual std::optional<Color> windowBackground() { return std::nullopt; }
  // Mouse on the dialog itself, client coordinates.
  virtual void onLButtonDown(int /*x*/, int /*y*/) {}
  virtual void onLButtonDblClk(int /*x*/, int /*y*/) {}
  virtual void onLButtonUp(int /*x*/, int /*y*/) {}
  virtual void onHScroll(int /*id*/, ScrollCode /*code*/, int /*position*/) {}
  // The client area has a new size (the user resized the window, or it became full screen).
  virtual void onSize(int /*width*/, int /*height*/) {}

 private:
  friend struct HostAccess;
  ControlState* find(int id);
  const ControlState* find(int id) const;
  void changed(ControlState& control, unsigned changes);
  void buildControls();

  const DialogTemplate* template_;
  Dialog* parent_;
  Host* host_ = nullptr;
  Host* runningHost_ = nullptr;
  std::string caption_;
  Font font_;
  std::vector<ControlState> controls_;
  std::map<int, std::size_t> index_;
  Rect windowRect_;
  Rect clientInWindow_;  // client area within the window rectangle
  int focus_ = NoId;
  bool resizable_ = false;
  double fontScale_ = 1.0;
  bool open_ = false;
  bool endRequested_ = false;
  int endCode_ = 0;
};

// The side of the dialog that hosts use: create and destroy the window, write back what
// the user changed, deliver events as the user caused them.
struct HostAccess {
  // Resets the controls from the template; the host then fills in pixel rectangles.
  static void beginOpen(Dialog& dialog, Host& host);
  static void setWindowGeometry(Dialog& dialog, const Rect& windowRect, const Rect& clientInWindow);
  static void setControlRect(Dialog& dialog, int id, const Rect& rect);
  static ControlState* control(Dialog& dialog, int id);
  static std::vector<ControlState>& controls(Dialog& dialog);
  static void setFocus(Dialog& dialog, int id);  // the state only
  static bool initialise(Dialog& dialog);        // runs onInitDialog
  static void endOpen(Dialog& dialog);           // window gone

  // Input as the user gives it: the state changes as the control would change it, then
  // the dialog's handler runs. Disabled or hidden controls take no input.
  // A click: check boxes toggle, a radio button checks itself and clears the others of
  // its group (the radio buttons that follow one another in the template); then Clicked.
  static void userClick(Dialog& dialog, int id);
  // A character: Escape cancels and Return presses the default button (outside
  // multi-line edits); any other goes to onChar first and, unless swallowed, to the
  // focused edit ('\b' erases), which reports EditChange. Number edits refuse anything
  // but digits (with a beep).
  static void userChar(Dialog& dialog, int character);
  // Focus moves to `id` (NoId: to no control): FocusLost for the old, FocusGained for the new.
  static void userFocus(Dialog& dialog, int id);
  static void userSelectCombo(Dialog& dialog, int id, int index);
  // The whole text of an edit or a combo's edit field replaced: EditChange.
  static void userEditText(Dialog& dialog, int id, const std::string& text);
  static void userListCheck(Dialog& dialog, int id, int row, bool checked);
  static void userListSelect(Dialog& dialog, int id, int row);
  // A slider moved: lines by 1, pages by a fifth of the range, thumb codes to `position`;
  // then onHScroll with the new position.
  static void userScroll(Dialog& dialog, int id, ScrollCode code, int position);
  // The default button's id: the first DefaultButton, else IdOk.
  static int defaultButton(const Dialog& dialog);
};

// A readable name of a control kind, for diagnostics.
const char* controlKindName(ControlKind kind);

// Converts a template rectangle in dialog units to pixels with the usual rule
// (x * average character width / 4, y * character height / 8).
Rect dialogUnitsToPixels(const Rect& units, int averageCharWidth, int charHeight);

}  // namespace platform
