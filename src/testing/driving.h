#pragma once

// Drives real forms the way a user would, for behaviour tests. Every call delivers real
// input events through the toolkit. Message boxes that come up while a call runs are
// recorded and answered with their first button, unless an answer was set for them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"

namespace platform::driving {

// Alt is pressed and released on its own, which moves the keyboard into the menu bar.
enum class Key { Enter, Tab, Up, Down, Space, Alt };

void Click(Form& form, std::string_view control);
void ClickItem(Form& form, std::string_view listBox, int index);
void DoubleClickItem(Form& form, std::string_view listBox, int index);
// Focuses the control and types the text key by key.
void Type(Form& form, std::string_view control, std::u16string_view text);
// Types as Type does, but the keys wait in the event queue, as the window system's keys do,
// until the event loop takes them: returns once it has handled them all, or throws after
// 60 seconds.
void TypeQueued(Form& form, std::string_view control, std::u16string_view text);
void PressKey(Form& form, Key key);
void PressAccessKey(Form& form, char letter);
void ChooseMenuCommand(Form& form);
// Asks the window system to close the form, as its close command would.
void RequestClose(Form& form);

std::string FocusedControl(Form& form);
std::vector<std::u16string> Items(Form& form, std::string_view listBox);
bool IsEnabled(Form& form, std::string_view control);
// Shown on screen: visible itself, in a window that is shown.
bool IsVisible(Form& form, std::string_view control);

struct Progress {
  int value = 0;
  int maximum = 0;
  bool operator==(const Progress&) const = default;
};
Progress ProgressOf(Form& form, std::string_view progressBar);

// The texts of labels whose change was announced to assistive tools since the last call,
// oldest first.
std::vector<std::u16string> TakeAnnouncements();
bool IsDefaultButton(Form& form, std::string_view control);
// The name assistive tools read for the control.
std::u16string AccessibleName(Form& form, std::string_view control);

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct WindowTraits {
  std::u16string caption;
  int clientWidth = 0;
  int clientHeight = 0;
  bool resizable = false;
  bool toolWindow = false;
  bool systemMenu = false;
  bool minimizeButton = false;
  bool maximizeButton = false;
  bool closeButton = false;
  bool inTaskbar = false;
  bool hasMenuBar = false;
  std::u16string menuBarCommand;
};

WindowTraits Traits(Form& form);
PixelRect ControlRect(Form& form, std::string_view control);
// The control's place within the client area in the screen's own pixels, which outnumber the
// layout's pixels by the screen's scale factor on screens of higher density.
PixelRect DeviceRect(Form& form, std::string_view control);
// Whether the control's text needs more room than the control has. A label is drawn with room
// to spare, and cut if any of its text lands beyond its own size.
bool IsTextClipped(Form& form, std::string_view control);
// Takes half the control's width away, as a layout that gives it too little room would: a label
// sizes itself to its text, so only this can cut one.
void HalveWidth(Form& form, std::string_view control);
std::u16string FontFamily(Form& form, std::string_view control);
double FontPoints(Form& form, std::string_view control);

struct ShownMessageBox {
  std::u16string caption;
  std::u16string text;
  std::vector<std::u16string> buttons;
  bool hasIcon = false;
};

// Runs an action that may show message boxes, recording and answering them.
void AnswerMessageBoxes(const std::function<void()>& action);

// The next message box that comes up is answered with the button of this caption, without its
// access key's "&", instead of its first button. Answers set in a row go to boxes in turn.
void AnswerNextMessageBoxWith(std::u16string button);

// The message boxes shown since the last call, oldest first.
std::vector<ShownMessageBox> TakeShownMessageBoxes();

// Lets posted events run, such as deferred unloads.
void ProcessEvents();

// Lets events run, as the program's event loop would, until the condition holds; message boxes
// that come up are recorded and answered. Returns false when it still does not hold after
// 60 seconds.
bool WaitUntil(const std::function<bool()>& condition);

// Runs the application's event loop as the program does, doing the action once it runs.
// Returns whether the loop ended by itself within a few seconds.
bool RunEventLoop(const std::function<void()>& action);

}  // namespace platform::driving
