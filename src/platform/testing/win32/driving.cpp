#include "testing/driving.h"

#include <windows.h>
// Build on windows.h.
#include <commctrl.h>
#include <oleacc.h>

#include <chrono>
#include <cwchar>
#include <cwctype>
#include <map>
#include <stdexcept>

#include "platform/control_lookup.h"
#include "platform/win32/form.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/text_extent.h"
#include "platform/win32/window_text.h"
#include "testing/announcement_record.h"
#include "testing/message_box_answers.h"

namespace platform::driving {

namespace {

// The message box's text and icon, as MessageBox lays it out.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kEventLoopPatienceMs = 5000;
constexpr auto kInputPatience = std::chrono::seconds(10);
constexpr auto kWaitPatience = std::chrono::seconds(60);
constexpr DWORD kWaitStepMs = 50;

Win32Form& AsWin32(Form& form) { return static_cast<Win32Form&>(form); }

HWND ControlOf(Form& form, std::string_view name) {
  HWND control = AsWin32(form).controlHandle(name);
  if (!control) ThrowNoSuchControl("control", name);
  return control;
}

// Class names compare without regard to case, as the system registers and finds them.
bool IsOfClass(HWND window, const wchar_t* className) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return CompareStringOrdinal(name, -1, className, -1, TRUE) == CSTR_EQUAL;
}

bool HasStyle(HWND window, LONG style) { return (GetWindowLongW(window, GWL_STYLE) & style) != 0; }

// Hears the name changes of labels on screen as a screen reader does, through the events the
// window system passes on to those who listen. Heard inside the call that tells of the change,
// it reads the text that was announced; a screen reader in a process of its own hears of it
// later and reads the text then shown.
void CALLBACK HearNameChange(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                             DWORD) {
  if (object != OBJID_CLIENT || child != CHILDID_SELF || !IsWindowVisible(window)) return;
  if (!IsOfClass(window, L"Static")) return;
  RecordAnnouncement(WindowText(window));
}

// In place from the start, so that no announcement made before the first look is missed.
[[maybe_unused]] const HWINEVENTHOOK kAnnouncementHook = SetWinEventHook(
    EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, GetModuleHandleW(nullptr), &HearNameChange,
    GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_INCONTEXT);

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

bool IsMessageBox(HWND window) {
  return IsOfClass(window, L"#32770") && GetDlgItem(window, kMessageBoxTextId) != nullptr;
}

void RecordAndAnswer(HWND box) {
  ShownMessageBox shown;
  shown.caption = WindowText(box);
  shown.text = WindowText(GetDlgItem(box, kMessageBoxTextId));
  std::vector<int> buttonIds;
  for (HWND child : Children(box)) {
    if (!HasStyle(child, WS_VISIBLE)) continue;  // the buttons of other kinds of box
    if (IsOfClass(child, L"Button")) {
      shown.buttons.push_back(WindowText(child));
      buttonIds.push_back(GetDlgCtrlID(child));
    } else if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      shown.hasIcon = shown.hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    }
  }
  // Nothing may be thrown through the hook that calls this: a box without buttons gets id 0.
  const std::size_t chosen = RecordAndChooseAnswer(std::move(shown));
  const int chosenButton = buttonIds.empty() ? 0 : buttonIds[chosen];
  // Answered once the box runs its own loop, as a click on the button would.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(chosenButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, chosenButton)));
}

// A message box is activated once it is laid out, before it shows.
LRESULT CALLBACK WatchActivations(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && IsMessageBox(reinterpret_cast<HWND>(wParam))) {
    RecordAndAnswer(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each input message goes through the application's loop before the next one comes.
void Post(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(target, message, wParam, lParam);
  DeliverWaitingMessages();
}

// Keys typed on the keyboard go to the foreground window, so the form is brought there first.
void BringToForeground(Form& form) {
  HWND window = AsWin32(form).handle();
  const auto deadline = std::chrono::steady_clock::now() + kInputPatience;
  while (GetForegroundWindow() != window) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the window does not come to the foreground");
    }
    SetForegroundWindow(window);
    DeliverWaitingMessages();
  }
}

// Counts the key messages that this thread's loops take from the queue, whichever loop it is:
// the application's, a message box's or the menu bar's.
int keysTaken = 0;

LRESULT CALLBACK CountKeysTaken(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) ++keysTaken;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

INPUT KeyInput(WORD virtualKey, bool release) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
  return input;
}

// A key that writes the character itself, whatever the keyboard's layout.
INPUT CharacterInput(char16_t unit, bool release) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (release ? KEYEVENTF_KEYUP : 0);
  return input;
}

std::vector<INPUT> Pressed(WORD virtualKey) {
  return {KeyInput(virtualKey, false), KeyInput(virtualKey, true)};
}

// Alt pressed alone moves into the menu bar, whose own loop then waits inside the window's
// handler for the next key. So the press is held back and typed together with that key.
std::vector<INPUT>& HeldBackKeys() {
  static std::vector<INPUT> keys;
  return keys;
}

// Types the keys as the keyboard would, through the system's input queue, and lets the
// application's loop take and handle every one of them.
void TypeKeys(Form& form, std::vector<INPUT> keys) {
  keys.insert(keys.begin(), HeldBackKeys().begin(), HeldBackKeys().end());
  HeldBackKeys().clear();
  AnswerMessageBoxes([&] {
    BringToForeground(form);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, CountKeysTaken, nullptr, GetCurrentThreadId());
    keysTaken = 0;
    const UINT sent = SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    const auto deadline = std::chrono::steady_clock::now() + kInputPatience;
    while (keysTaken < static_cast<int>(sent) && std::chrono::steady_clock::now() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      DeliverWaitingMessages();
    }
    UnhookWindowsHookEx(hook);
    if (sent != keys.size() || keysTaken < static_cast<int>(sent)) {
      throw std::runtime_error("the keys typed did not reach the window");
    }
    DeliverWaitingMessages();
  });
}

POINT ItemCenter(HWND list, int index) {
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
  RECT item{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
}

// The pointer is moved there too. A list box that holds the mouse after a press follows every
// move of the pointer, and Wine sends one now and then wherever the pointer really is: had it
// stayed elsewhere, that move would select another item between the press and the release.
POINT PointAtItem(HWND list, int index) {
  const POINT center = ItemCenter(list, index);
  POINT onScreen = center;
  ClientToScreen(list, &onScreen);
  SetCursorPos(onScreen.x, onScreen.y);
  DeliverWaitingMessages();
  return center;
}

LPARAM PointData(POINT point) { return MAKELPARAM(point.x, point.y); }

RECT ClientRect(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
  return font;
}

// A picture of a window, as PrintWindow draws it.
class WindowPicture {
 public:
  WindowPicture(HWND window, int width, int height) {
    HDC screen = GetDC(nullptr);
    context_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    previous_ = SelectObject(context_, bitmap_);
    PrintWindow(window, context_, 0);
  }
  ~WindowPicture() {
    SelectObject(context_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(context_);
  }
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  COLORREF pixel(int x, int y) const { return GetPixel(context_, x, y); }

 private:
  HDC context_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

// Whether the control, drawn with twice its size, puts ink beyond its own size: what it draws
// there is cut off where it stands.
bool DrawsBeyond(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  constexpr UINT kResizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(control, nullptr, 0, 0, 2 * width, 2 * height, kResizeOnly);
  bool beyond = false;
  {
    const WindowPicture picture(control, 2 * width, 2 * height);
    const COLORREF background = picture.pixel(2 * width - 1, 2 * height - 1);
    for (int y = 0; y < 2 * height && !beyond; ++y) {
      for (int x = y < height ? width : 0; x < 2 * width && !beyond; ++x) {
        beyond = picture.pixel(x, y) != background;
      }
    }
  }
  SetWindowPos(control, nullptr, 0, 0, width, height, kResizeOnly);
  return beyond;
}

// A row shows its text one line high from at most two pixels in: it is cut where the text runs
// past the row. A list box too low for one row cuts every row.
bool RowsClipped(HWND list) {
  constexpr int kTextIndent = 2;
  const RECT client = ClientRect(list);
  if (client.bottom < SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)) return true;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = SendMessageW(list, LB_GETTOPINDEX, 0, 0); row < count; ++row) {
    RECT place{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&place));
    if (place.top >= client.bottom) break;
    std::u16string text(
        static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0)), u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    if (TextExtent(list, text).cx + kTextIndent > place.right - place.left) return true;
  }
  return false;
}

// Runs the action once the loop is running, and stops the loop once its patience is out.
std::function<void()>* pendingAction = nullptr;
bool loopTimedOut = false;

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (pendingAction) (*pendingAction)();
  pendingAction = nullptr;
}

void CALLBACK StopWaiting(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  loopTimedOut = true;
}

}  // namespace

void AnswerMessageBoxes(const std::function<void()>& action) {
  static HHOOK hook = nullptr;
  if (hook) {  // already watching, for an outer call
    action();
    return;
  }
  hook = SetWindowsHookExW(WH_CBT, WatchActivations, nullptr, GetCurrentThreadId());
  struct Unhook {
    ~Unhook() {
      UnhookWindowsHookEx(hook);
      hook = nullptr;
    }
  } unhook;
  action();
}

void Click(Form& form, std::string_view control) {
  HWND button = ControlOf(form, control);
  AnswerMessageBoxes([&] {
    SendMessageW(button, BM_CLICK, 0, 0);
    DeliverWaitingMessages();
  });
}

void ClickItem(Form& form, std::string_view listBox, int index) {
  HWND list = ControlOf(form, listBox);
  const LPARAM center = PointData(PointAtItem(list, index));
  AnswerMessageBoxes([&] {
    Post(list, WM_LBUTTONDOWN, MK_LBUTTON, center);
    Post(list, WM_LBUTTONUP, 0, center);
  });
}

void DoubleClickItem(Form& form, std::string_view listBox, int index) {
  HWND list = ControlOf(form, listBox);
  const LPARAM center = PointData(PointAtItem(list, index));
  // The messages of a real double-click: the second press arrives as a double-click.
  AnswerMessageBoxes([&] {
    Post(list, WM_LBUTTONDOWN, MK_LBUTTON, center);
    Post(list, WM_LBUTTONUP, 0, center);
    Post(list, WM_LBUTTONDBLCLK, MK_LBUTTON, center);
    Post(list, WM_LBUTTONUP, 0, center);
  });
}

void Type(Form& form, std::string_view control, std::u16string_view text) {
  HWND box = ControlOf(form, control);
  BringToForeground(form);
  SetFocus(box);
  // Typing goes on after the text already there, as after a click behind it.
  const LRESULT end = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
  std::vector<INPUT> keys;
  for (char16_t unit : text) {
    keys.push_back(CharacterInput(unit, false));
    keys.push_back(CharacterInput(unit, true));
  }
  TypeKeys(form, std::move(keys));
}

// Type's keys already wait in the system's input queue for the loop to take them.
void TypeQueued(Form& form, std::string_view control, std::u16string_view text) {
  Type(form, control, text);
}

void PressKey(Form& form, Key key) {
  static const std::map<Key, WORD> kKeys = {{Key::Enter, VK_RETURN}, {Key::Tab, VK_TAB},
                                            {Key::Up, VK_UP},        {Key::Down, VK_DOWN},
                                            {Key::Space, VK_SPACE},  {Key::Alt, VK_MENU}};
  const std::vector<INPUT> keys = Pressed(kKeys.at(key));
  if (key == Key::Alt) {
    HeldBackKeys().insert(HeldBackKeys().end(), keys.begin(), keys.end());
    return;
  }
  TypeKeys(form, keys);
}

void PressAccessKey(Form& form, char letter) {
  const auto virtualKey = static_cast<WORD>(std::towupper(static_cast<wint_t>(letter)));
  TypeKeys(form, {KeyInput(VK_MENU, false), KeyInput(virtualKey, false), KeyInput(virtualKey, true),
                  KeyInput(VK_MENU, true)});
}

void ChooseMenuCommand(Form& form) {
  HWND window = AsWin32(form).handle();
  HMENU menu = GetMenu(window);
  if (!menu || GetMenuItemCount(menu) < 1) throw std::logic_error("no menu command");
  // What the menu bar sends its window when the user picks the command.
  AnswerMessageBoxes([&] { Post(window, WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, 0), 0), 0); });
}

void RequestClose(Form& form) {
  HWND window = AsWin32(form).handle();
  AnswerMessageBoxes([&] { Post(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

std::string FocusedControl(Form& form) {
  return AsWin32(form).nameOf(AsWin32(form).focusedControl());
}

// As a screen reader reads it: through the control's accessible object (MSAA), which the
// system makes for the standard controls.
std::u16string AccessibleName(Form& form, std::string_view control) {
  IDispatch* dispatch = nullptr;
  if (FAILED(AccessibleObjectFromWindow(ControlOf(form, control), static_cast<DWORD>(OBJID_CLIENT),
                                        IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
    throw std::runtime_error("no accessible object for " + std::string(control));
  }
  // The interface's identity is taken from its declaration: oleacc's import library exports
  // IID_IAccessible as data, which a plain reference reads wrongly.
  IAccessible* accessible = nullptr;
  const HRESULT found =
      dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&accessible));
  dispatch->Release();
  if (FAILED(found)) throw std::runtime_error("no IAccessible for " + std::string(control));
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT named = accessible->get_accName(self, &name);
  accessible->Release();
  std::u16string text;
  if (named == S_OK && name) text = win32::TextOf({name, SysStringLen(name)});
  SysFreeString(name);
  return text;
}

std::vector<std::u16string> Items(Form& form, std::string_view listBox) {
  ListBox& list = form.listBox(listBox);
  std::vector<std::u16string> items;
  items.reserve(static_cast<size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i));
  return items;
}

bool IsEnabled(Form& form, std::string_view control) {
  return IsWindowEnabled(ControlOf(form, control)) != FALSE;
}

bool IsVisible(Form& form, std::string_view control) {
  return IsWindowVisible(ControlOf(form, control)) != FALSE;
}

// A marquee has no position or range that it shows.
Progress ProgressOf(Form& form, std::string_view progressBar) {
  HWND bar = ControlOf(form, progressBar);
  if (!IsOfClass(bar, PROGRESS_CLASSW)) ThrowNoSuchControl("progress bar", progressBar);
  if (HasStyle(bar, PBS_MARQUEE)) return {0, 0};
  return {static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
          static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0))};
}

// The button that Enter clicks while no other button has the focus, showing as such.
bool IsDefaultButton(Form& form, std::string_view control) {
  HWND button = ControlOf(form, control);
  const LRESULT defaultId = SendMessageW(AsWin32(form).handle(), DM_GETDEFID, 0, 0);
  const bool isDefault =
      HIWORD(defaultId) == DC_HASDEFID && LOWORD(defaultId) == GetDlgCtrlID(button);
  return isDefault && (SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
}

WindowTraits Traits(Form& form) {
  HWND window = AsWin32(form).handle();
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  const RECT client = ClientRect(window);
  WindowTraits traits;
  traits.caption = WindowText(window);
  traits.clientWidth = client.right;
  traits.clientHeight = client.bottom;
  traits.resizable = (style & WS_THICKFRAME) != 0;
  traits.toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
  traits.systemMenu = (style & WS_SYSMENU) != 0;
  // The caption's buttons are part of the system menu.
  traits.minimizeButton = traits.systemMenu && (style & WS_MINIMIZEBOX) != 0;
  traits.maximizeButton = traits.systemMenu && (style & WS_MAXIMIZEBOX) != 0;
  traits.closeButton = traits.systemMenu && !(GetClassLongPtrW(window, GCL_STYLE) & CS_NOCLOSE);
  // The taskbar shows unowned top-level windows that are not tool windows.
  traits.inTaskbar = (exStyle & WS_EX_APPWINDOW) != 0 ||
                     (!traits.toolWindow && GetWindow(window, GW_OWNER) == nullptr);
  if (HMENU menu = GetMenu(window)) {
    traits.hasMenuBar = true;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t caption[256] = {};
      const int length = GetMenuStringW(menu, static_cast<UINT>(i), caption,
                                        static_cast<int>(std::size(caption)), MF_BYPOSITION);
      traits.menuBarCommand += win32::TextOf({caption, static_cast<size_t>(length)});
      if (GetSubMenu(menu, i)) traits.menuBarCommand += u" (submenu)";
    }
  }
  return traits;
}

PixelRect ControlRect(Form& form, std::string_view control) {
  HWND child = ControlOf(form, control);
  RECT place{};
  GetWindowRect(child, &place);
  MapWindowPoints(nullptr, AsWin32(form).handle(), reinterpret_cast<POINT*>(&place), 2);
  return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

// The windows work in the screen's own pixels, scaling their layout with its density.
PixelRect DeviceRect(Form& form, std::string_view control) { return ControlRect(form, control); }

bool IsTextClipped(Form& form, std::string_view control) {
  HWND child = ControlOf(form, control);
  const RECT client = ClientRect(child);
  const std::u16string text = WindowText(child);
  if (IsOfClass(child, L"Static")) {
    // Wider, a wrapping label would only break its lines elsewhere.
    if (!LabelWraps(child)) return DrawsBeyond(child);
    const SIZE needed = WrappedLabelExtent(child, client.right);
    return needed.cx > client.right || needed.cy > client.bottom;
  }
  if (IsOfClass(child, L"Button")) {
    // The caption wraps within the button's raised frame of two pixels a side.
    constexpr int kFrame = 2;
    const SIZE needed = WrappedTextExtent(child, text, client.right - 2 * kFrame);
    return needed.cx > client.right - 2 * kFrame || needed.cy > client.bottom - 2 * kFrame;
  }
  if (IsOfClass(child, L"Edit")) return client.bottom < TextExtent(child, u"Xg").cy;
  if (IsOfClass(child, L"ListBox")) return RowsClipped(child);
  return false;
}

void HalveWidth(Form& form, std::string_view control) {
  HWND child = ControlOf(form, control);
  RECT place{};
  GetWindowRect(child, &place);
  SetWindowPos(child, nullptr, 0, 0, (place.right - place.left) / 2, place.bottom - place.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::u16string FontFamily(Form& form, std::string_view control) {
  const LOGFONTW font = FontOf(ControlOf(form, control));
  return std::u16string(win32::TextOf({font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE)}));
}

double FontPoints(Form& form, std::string_view control) {
  return AsWin32(form).fontPoints(control);
}

void ProcessEvents() { DeliverWaitingMessages(); }

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitPatience;
  bool holds = condition();
  AnswerMessageBoxes([&] {
    while (!holds && std::chrono::steady_clock::now() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitStepMs, QS_ALLINPUT);
      DeliverWaitingMessages();
      holds = condition();
    }
  });
  return holds;
}

bool RunEventLoop(const std::function<void()>& action) {
  std::function<void()> pending = action;
  pendingAction = &pending;
  loopTimedOut = false;
  const UINT_PTR start = SetTimer(nullptr, 0, 0, RunPendingAction);
  const UINT_PTR patience = SetTimer(nullptr, 0, kEventLoopPatienceMs, StopWaiting);
  RunMessageLoop([] { return !loopTimedOut; });
  KillTimer(nullptr, start);
  KillTimer(nullptr, patience);
  pendingAction = nullptr;
  return !loopTimedOut;
}

}  // namespace platform::driving
