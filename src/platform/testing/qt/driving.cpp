/*
 * Drives the Qt forms of tests the way a user would, by clicks, keys and close requests, and reads
 * back what a user would see: focus, list items, progress, window decorations, geometry and
 * whether text is cut off. Each action that may open a message box runs under AnswerMessageBoxes,
 * whose 5 ms timer records the box and clicks the button that RecordAndChooseAnswer picks, for as
 * long as the action runs the event loop. Controls are looked up by name through FoundOrThrow, and
 * waits give up after a minute.
 */
#include "testing/driving.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/control_lookup.h"
#include "platform/qt/form.h"
#include "platform/qt/form_accessible.h"
#include "platform/qt/list_view.h"
#include "platform/qt/progress_bar.h"
#include "platform/qt/qt_text.h"
#include "testing/announcement_record.h"
#include "testing/message_box_answers.h"

namespace platform::driving {

namespace {

// How long PressAccessKey lets a button stay down after its access key before it gives up.
constexpr int kAccessKeyClickTimeoutMs = 5000;
// How long TypeQueued and WaitUntil keep the event loop running for their condition.
constexpr auto kWaitPatience = std::chrono::seconds(60);

// Every Form handed to these functions must be a QtForm; the cast does not check.
QtForm& AsQt(Form& form) { return static_cast<QtForm&>(form); }

QWidget& WidgetOf(Form& form, std::string_view name) {
  return FoundOrThrow(AsQt(form).widget(name), "control", name);
}

EntryListView& ListOf(Form& form, std::string_view name) {
  // A widget of another kind gives a null pointer here, which is reported as a missing list box.
  return FoundOrThrow(dynamic_cast<EntryListView*>(&WidgetOf(form, name)), "list box", name);
}

// In place from the start, so that no announcement made before the first look is missed.
[[maybe_unused]] const bool kListening = [] {
  ListenToAnnouncements([](const QString& text) { RecordAnnouncement(FromQString(text)); });
  return true;
}();

// Answers only a visible QMessageBox that is the active modal widget: it records the caption,
// text, icon and button captions, then clicks the button at the position in shown.buttons that
// RecordAndChooseAnswer returns.
void AnswerIfShown() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  ShownMessageBox shown;
  shown.caption = FromQString(box->windowTitle());
  shown.text = FromQString(box->text());
  shown.hasIcon = box->icon() != QMessageBox::NoIcon;
  std::vector<QAbstractButton*> buttons;
  // In the order a Windows message box shows them.
  for (QMessageBox::StandardButton button :
       {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
    QAbstractButton* shownButton = box->button(button);
    if (!shownButton) continue;
    shown.buttons.push_back(FromQString(shownButton->text()));
    // buttons and shown.buttons are filled together, so an index into one names the same button in
    // the other.
    buttons.push_back(shownButton);
  }
  buttons.at(RecordAndChooseAnswer(std::move(shown)))->click();
}

// Keyboard shortcuts reach only the active window, as for a user typing into it.
void Activate(Form& form) {
  QWidget& window = AsQt(form);
  if (QApplication::activeWindow() == &window) return;
  window.activateWindow();
  // Waits up to a second for the system to make it active.
  if (!QTest::qWaitForWindowActive(&window, 1000)) throw std::runtime_error("window not active");
}

QWidget& FocusTarget(Form& form) {
  // The application's focus widget counts only when it lies in this form; otherwise the form's
  // last focused child is used, and failing that the window itself.
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused->window() == &AsQt(form)) return *focused;
  focused = AsQt(form).focusWidget();
  return focused ? *focused : AsQt(form);
}

bool AnyButtonDown(Form& form) {
  const auto buttons = AsQt(form).findChildren<QPushButton*>();
  return std::any_of(buttons.begin(), buttons.end(), [](auto* button) { return button->isDown(); });
}

QPoint ItemCenter(EntryListView& list, int index) {
  const QModelIndex item = list.model()->index(index, 0);
  // Scrolled into view first, so the rectangle lies in the viewport and a click at its centre
  // reaches the item.
  list.scrollTo(item);
  return list.visualRect(item).center();
}

// Whether the widget, drawn twice as wide, puts ink beyond its own width: what it draws there
// is cut off where it stands. (Taller, a label would centre its text lower.)
bool DrawsBeyondItsWidth(QWidget& widget) {
  const QSize size = widget.size();
  widget.resize(2 * size.width(), size.height());
  const QImage picture = widget.grab().toImage();
  // The widget gets its size back at once; only the picture keeps the double width.
  widget.resize(size);
  // The picture is in device pixels: at width 100 and ratio 1.5 it is 300 wide, and columns from
  // 150 on are checked.
  const int width = qRound(size.width() * picture.devicePixelRatio());
  // The bottom-right pixel lies in the added half and is taken as the background colour.
  const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = width; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != background) return true;
    }
  }
  return false;
}

// A caption wraps at word breaks across the width the style gives a button's content, and may
// take the button's whole height inside its frame: it is cut where it needs more.
bool CaptionClipped(QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QRect content =
      button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
  // The height bound of 0xFFFF leaves only the content width to limit the wrapped text.
  const QRect needed = QFontMetrics(button.font())
                           .boundingRect(QRect(0, 0, content.width(), 0xFFFF),
                                         Qt::TextWordWrap | Qt::TextShowMnemonic, button.text());
  // The frame takes its width from both the top and the bottom.
  return needed.width() > content.width() || needed.height() > button.height() - 2 * frame;
}

// A row shows its text one line high, from the style's margin on: it is cut where the text
// runs past the row. A list box too low for one row cuts every row.
bool RowsClipped(QListView& list) {
  const QFontMetrics metrics(list.font());
  const QRect shown = list.viewport()->rect();
  if (shown.height() < metrics.height()) return true;
  // The text needs this margin on each side within its row.
  const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  // Walks the rows from the top of the viewport, each step starting just below the visible part of
  // the row before it.
  for (int y = 0; y < shown.height();) {
    const QModelIndex row = list.indexAt(QPoint(0, y));
    if (!row.isValid()) break;
    const QRect place = list.visualRect(row).intersected(shown);
    if (metrics.horizontalAdvance(row.data().toString()) + 2 * margin > place.width()) {
      return true;
    }
    y = place.bottom() + 1;
  }
  return false;
}

}  // namespace

void AnswerMessageBoxes(const std::function<void()>& action) {
  // The timer fires only while the action runs the event loop, as a modal dialog or processEvents
  // does.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, &AnswerIfShown);
  watcher.start(5);
  action();
  watcher.stop();
}

void Click(Form& form, std::string_view control) {
  AnswerMessageBoxes([&] { QTest::mouseClick(&WidgetOf(form, control), Qt::LeftButton); });
}

void ClickItem(Form& form, std::string_view listBox, int index) {
  EntryListView& list = ListOf(form, listBox);
  const QPoint center = ItemCenter(list, index);
  AnswerMessageBoxes([&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, center); });
}

void DoubleClickItem(Form& form, std::string_view listBox, int index) {
  EntryListView& list = ListOf(form, listBox);
  const QPoint center = ItemCenter(list, index);
  // The order in which the toolkit delivers a real double-click.
  AnswerMessageBoxes([&] {
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, center);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, center);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, center);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, center);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, center);
  });
}

namespace {

// The text as keys give it: one character a key, a surrogate pair kept whole.
std::vector<QString> Keystrokes(std::u16string_view text) {
  std::vector<QString> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool pair = QChar::isHighSurrogate(text[i]) && i + 1 < text.size();
    keys.push_back(ToQString(text.substr(i, pair ? 2 : 1)));
    if (pair) ++i;
  }
  return keys;
}

}  // namespace

void Type(Form& form, std::string_view control, std::u16string_view text) {
  QWidget& widget = WidgetOf(form, control);
  widget.setFocus(Qt::OtherFocusReason);
  for (const QString& typed : Keystrokes(text)) {
    // Key_unknown with text makes the widget insert the text rather than act on a key; sendEvent
    // delivers both events before it returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
  }
}

void TypeQueued(Form& form, std::string_view control, std::u16string_view text) {
  QWidget& widget = WidgetOf(form, control);
  widget.setFocus(Qt::OtherFocusReason);
  const auto& box = FoundOrThrow(qobject_cast<QLineEdit*>(&widget), "text box", control);
  // The typed text is appended to what the box already holds, so the wait ends only when typing
  // adds at the end.
  const QString expected = box.text() + ToQString(text);
  for (const QString& typed : Keystrokes(text)) {
    // Posted events are handled only once the event loop runs, which happens in the loop below.
    QCoreApplication::postEvent(
        &widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed));
    QCoreApplication::postEvent(
        &widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed));
  }
  const auto deadline = std::chrono::steady_clock::now() + kWaitPatience;
  while (box.text() != expected) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the keys typed were not handled");
    }
    // Blocks until some event arrives, then looks at the text again.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void PressKey(Form& form, Key key) {
  // A key outside this map makes at throw std::out_of_range.
  static const std::map<Key, Qt::Key> kKeys = {
      {Key::Enter, Qt::Key_Return}, {Key::Tab, Qt::Key_Tab},     {Key::Up, Qt::Key_Up},
      {Key::Down, Qt::Key_Down},    {Key::Space, Qt::Key_Space}, {Key::Alt, Qt::Key_Alt}};
  Activate(form);
  AnswerMessageBoxes([&] { QTest::keyClick(&FocusTarget(form), kKeys.at(key)); });
}

void PressAccessKey(Form& form, char letter) {
  // Qt numbers the letter keys A to Z in a row, so 'o' becomes Key_O.
  const auto key = static_cast<Qt::Key>(Qt::Key_A + (QChar::toUpper(letter) - 'A'));
  Activate(form);
  AnswerMessageBoxes([&] {
    QTest::keyClick(&FocusTarget(form), key, Qt::AltModifier);
    // An access key shows the button going down and up before it clicks.
    if (!QTest::qWaitFor([&] { return !AnyButtonDown(form); }, kAccessKeyClickTimeoutMs)) {
      throw std::runtime_error("the access key's button stayed down");
    }
  });
}

void ChooseMenuCommand(Form& form) {
  QMenuBar* menuBar = AsQt(form).menuBar();
  if (!menuBar || menuBar->actions().isEmpty()) throw std::logic_error("no menu command");
  // Only the menu bar's first command is clicked, at the centre of its place on the bar.
  const QRect place = menuBar->actionGeometry(menuBar->actions().first());
  AnswerMessageBoxes([&] { QTest::mouseClick(menuBar, Qt::LeftButton, {}, place.center()); });
}

void RequestClose(Form& form) {
  QWidget& window = AsQt(form);
  AnswerMessageBoxes([&] {
    // Uses the native window's close when there is one, and the widget's before it has one.
    if (QWindow* handle = window.windowHandle()) {
      handle->close();
    } else {
      window.close();
    }
  });
}

std::string FocusedControl(Form& form) { return AsQt(form).nameOf(&FocusTarget(form)); }

std::vector<std::u16string> Items(Form& form, std::string_view listBox) {
  EntryListView& list = ListOf(form, listBox);
  std::vector<std::u16string> items;
  items.reserve(static_cast<size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i));
  return items;
}

bool IsEnabled(Form& form, std::string_view control) { return WidgetOf(form, control).isEnabled(); }

bool IsVisible(Form& form, std::string_view control) { return WidgetOf(form, control).isVisible(); }

Progress ProgressOf(Form& form, std::string_view progressBar) {
  const auto& bar = FoundOrThrow(dynamic_cast<QtProgressBar*>(&WidgetOf(form, progressBar)),
                                 "progress bar", progressBar);
  return {bar.value(), bar.maximum()};
}

bool IsDefaultButton(Form& form, std::string_view control) {
  auto* button = qobject_cast<QPushButton*>(&WidgetOf(form, control));
  return button && button->isDefault();
}

std::u16string AccessibleName(Form& form, std::string_view control) {
  QAccessibleInterface* accessible =
      QAccessible::queryAccessibleInterface(&WidgetOf(form, control));
  if (!accessible) throw std::runtime_error("no accessible interface for " + std::string(control));
  return FromQString(accessible->text(QAccessible::Name));
}

WindowTraits Traits(Form& form) {
  QtForm& window = AsQt(form);
  const Qt::WindowFlags flags = window.windowFlags();
  // Without CustomizeWindowHint the flags say nothing of the decorations: the system menu and
  // close button are taken as present, and minimize and maximize only on an ordinary window.
  const bool customized = flags.testFlag(Qt::CustomizeWindowHint);
  const bool ordinary = window.windowType() == Qt::Window;
  WindowTraits traits;
  traits.caption = FromQString(window.windowTitle());
  traits.clientWidth = window.clientRect().width();
  traits.clientHeight = window.clientRect().height();
  // Fixed only when the minimum and maximum sizes are equal.
  traits.resizable = window.minimumSize() != window.maximumSize();
  traits.toolWindow = window.windowType() == Qt::Tool;
  traits.systemMenu = customized ? flags.testFlag(Qt::WindowSystemMenuHint) : true;
  traits.closeButton = customized ? flags.testFlag(Qt::WindowCloseButtonHint) : true;
  traits.minimizeButton = customized ? flags.testFlag(Qt::WindowMinimizeButtonHint) : ordinary;
  traits.maximizeButton = customized ? flags.testFlag(Qt::WindowMaximizeButtonHint) : ordinary;
  traits.inTaskbar = !traits.toolWindow;
  if (QMenuBar* menuBar = window.menuBar()) {
    traits.hasMenuBar = true;
    for (QAction* action : menuBar->actions()) {
      // The texts of all commands on the bar, run together, each one that opens a submenu marked
      // as such.
      traits.menuBarCommand += FromQString(action->text());
      if (action->menu()) traits.menuBarCommand += u" (submenu)";
    }
  }
  return traits;
}

PixelRect ControlRect(Form& form, std::string_view control) {
  const QRect place =
      WidgetOf(form, control).geometry().translated(-AsQt(form).clientRect().topLeft());
  return {place.x(), place.y(), place.width(), place.height()};
}

PixelRect DeviceRect(Form& form, std::string_view control) {
  QWidget& widget = WidgetOf(form, control);
  const double scale = widget.devicePixelRatioF();
  QtForm& window = AsQt(form);
  // mapTo gives the place of a widget nested at any depth.
  const QPoint topLeft = widget.mapTo(&window, QPoint(0, 0)) - window.clientRect().topLeft();
  // Each value is scaled and rounded on its own: at 1.5, a width of 75 gives 113 and a height of
  // 23 gives 35.
  const auto device = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
  return {device(topLeft.x()), device(topLeft.y()), device(widget.width()),
          device(widget.height())};
}

bool IsTextClipped(Form& form, std::string_view control) {
  QWidget& widget = WidgetOf(form, control);
  const QFontMetrics metrics(widget.font());
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    // Wider, a wrapping label would only break its lines elsewhere.
    if (label->wordWrap()) return label->heightForWidth(label->width()) > label->height();
    // An unwrapped label is cut when its ink reaches past its width or it is lower than one line.
    return DrawsBeyondItsWidth(*label) || label->height() < metrics.height();
  }
  if (auto* button = qobject_cast<QPushButton*>(&widget)) return CaptionClipped(*button);
  if (auto* box = qobject_cast<QLineEdit*>(&widget)) {
    QStyleOptionFrame option;
    option.initFrom(box);
    // With the frame width set, the contents rectangle leaves the frame out.
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    return room.height() < metrics.height();
  }
  if (auto* list = qobject_cast<QListView*>(&widget)) return RowsClipped(*list);
  // Other kinds of control are never reported as clipped.
  return false;
}

void HalveWidth(Form& form, std::string_view control) {
  QWidget& widget = WidgetOf(form, control);
  // Integer halving: a width of 75 becomes 37.
  widget.resize(widget.width() / 2, widget.height());
}

std::u16string FontFamily(Form& form, std::string_view control) {
  return FromQString(WidgetOf(form, control).font().family());
}

double FontPoints(Form& form, std::string_view control) {
  return WidgetOf(form, control).font().pointSizeF();
}

void ProcessEvents() {
  // Objects scheduled with deleteLater are deleted here, which processEvents alone does not do.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Each pass waits for the next event; the watch for message boxes brings one every few
// milliseconds, so the condition is looked at again even while nothing else happens.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitPatience;
  // Looked at before any waiting, so a condition that already holds returns at once.
  bool holds = condition();
  AnswerMessageBoxes([&] {
    while (!holds && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // Pending deleteLater deletions happen here too, so a condition that depends on an object
      // being deleted can come to hold.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      holds = condition();
    }
  });
  return holds;
}

bool RunEventLoop(const std::function<void()>& action) {
  bool endedByItself = true;
  QTimer start;
  // The action runs from the loop once exec has started, and it must quit the loop itself.
  start.setSingleShot(true);
  QObject::connect(&start, &QTimer::timeout, action);
  start.start(0);
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, [&endedByItself] {
    endedByItself = false;
    QCoreApplication::quit();
  });
  // Otherwise the loop is quit after five seconds and false is returned.
  timeout.start(5000);
  QApplication::exec();
  return endedByItself;
}

}  // namespace platform::driving
