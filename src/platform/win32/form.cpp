#include "platform/win32/form.h"

// commctrl.h builds on windows.h.
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/control_lookup.h"
#include "platform/label_fit.h"
#include "platform/tab_order.h"
#include "platform/win32/list_box.h"
#include "platform/win32/progress_bar.h"
#include "platform/win32/text_extent.h"
#include "platform/win32/window_text.h"

namespace platform {

namespace {

constexpr wchar_t kFormClass[] = L"DatDeskForm";
constexpr wchar_t kFormProperty[] = L"DatDeskForm";
// Not IDOK or IDCANCEL, which the dialog keyboard sends for Enter and Escape.
constexpr int kMenuCommandId = 50;
constexpr int kFirstControlId = 100;
// Posted to an unloaded form: it is destroyed once the event that unloaded it is handled.
constexpr UINT kDestroyMessage = WM_APP + 1;

std::vector<Win32Form*>& Loaded() {
  static std::vector<Win32Form*> forms;
  return forms;
}

int& LiveForms() {
  static int count = 0;
  return count;
}

int LogicalDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The layout is placed in the pixels of a 96-dpi screen, as designed, and then scaled as a
// whole: on a denser screen every control keeps its designed size relative to the others.
int TwipsToPixels(int twips) { return MulDiv(MulDiv(twips, 96, 1440), LogicalDpi(), 96); }

HFONT CreateChosenFont(const FontChoice& choice) {
  const int height = -static_cast<int>(std::lround(choice.points * LogicalDpi() / 72.0));
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, win32::Wide(choice.face));
}

double PointsOf(HFONT font) {
  LOGFONTW description{};
  GetObjectW(font, sizeof(description), &description);
  return std::abs(description.lfHeight) * 72.0 / LogicalDpi();
}

struct WindowKind {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

WindowKind KindOf(const ControlDesign& design) {
  switch (design.kind) {
    case ControlKind::Label:
      // Drawn by the form, at the advances it was sized by (DrawMeasuredText).
      return {L"STATIC", SS_OWNERDRAW, 0};
    case ControlKind::TextBox:
      return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::CommandButton:
      // Captions wrap onto a further line when one is too narrow, as command buttons do.
      return {L"BUTTON",
              static_cast<DWORD>(WS_TABSTOP | BS_NOTIFY | BS_MULTILINE |
                                 (design.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
              0};
    case ControlKind::ListBox:
      // Keeps the height it was laid out with instead of shrinking to whole entries.
      return {L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
              WS_EX_CLIENTEDGE};
    case ControlKind::ProgressBar:
      // Never in the tab order. Its text is never shown: it is the name assistive tools read.
      return {PROGRESS_CLASSW, 0, 0};
  }
  return {};
}

const ControlDesign& DesignOf(const FormDesign& design, std::string_view name) {
  for (const ControlDesign& control : design.controls) {
    if (control.name == name) return control;
  }
  ThrowNoSuchControl("control", name);
}

// The tab order is the order of the child windows, so they are made in it. A label that names
// a box is made just before it: assistive tools name a text box by the label in front of it.
std::vector<const ControlDesign*> CreationOrder(const FormDesign& design) {
  const auto labelOf = [&design](const ControlDesign* control) -> const ControlDesign* {
    for (const LabelFor& pair : design.labels) {
      if (pair.control == control->name) return &DesignOf(design, pair.label);
    }
    return nullptr;
  };
  const auto isPairedLabel = [&design](const ControlDesign* control) {
    return std::any_of(design.labels.begin(), design.labels.end(),
                       [control](const LabelFor& pair) { return pair.label == control->name; });
  };
  std::vector<const ControlDesign*> ordered;
  for (const ControlDesign* control : InTabOrder(design)) {
    if (isPairedLabel(control)) continue;
    if (const ControlDesign* label = labelOf(control)) ordered.push_back(label);
    ordered.push_back(control);
  }
  return ordered;
}

void SizeLabelToText(HWND label) {
  const LabelSize size =
      FittedLabelSize(LabelWraps(label), ClientWidth(label),
                      {[label] {
                         const SIZE line = TextExtent(label, WindowText(label));
                         return LabelSize{line.cx, line.cy};
                       },
                       [label](int width) { return WrappedLabelExtent(label, width).cy; }});
  SetWindowPos(label, nullptr, 0, 0, size.width, size.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// As a static control paints its text: on the background and in the colours its window gives.
void DrawLabel(const DRAWITEMSTRUCT& item) {
  HWND window = GetParent(item.hwndItem);
  auto background = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLORSTATIC,
                                                          reinterpret_cast<WPARAM>(item.hDC),
                                                          reinterpret_cast<LPARAM>(item.hwndItem)));
  FillRect(item.hDC, &item.rcItem, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(item.hDC, TRANSPARENT);
  if (LabelWraps(item.hwndItem)) {
    DrawWrappedText(item.hwndItem, item.hDC, item.rcItem, WindowText(item.hwndItem));
  } else {
    DrawMeasuredText(item.hwndItem, item.hDC, item.rcItem, WindowText(item.hwndItem));
  }
}

// The common controls register their window classes when asked; a form may be the first
// window of its program to need one.
void RegisterProgressClass() {
  static const bool registered = [] {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  if (!registered) throw std::runtime_error("cannot register the progress bar's class");
}

void RegisterFormClass(WNDPROC windowProc) {
  static const bool registered = [windowProc] {
    WNDCLASSEXW formClass{};
    formClass.cbSize = sizeof(formClass);
    formClass.lpfnWndProc = windowProc;
    // Room for the dialog manager's own data: with DefDlgProc behind the window procedure,
    // IsDialogMessage treats a form as a dialog and asks it where the focus goes next.
    formClass.cbWndExtra = DLGWINDOWEXTRA;
    formClass.hInstance = GetModuleHandleW(nullptr);
    formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    formClass.lpszClassName = kFormClass;
    return RegisterClassExW(&formClass) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the window class");
}

}  // namespace

// One control of a form, seen through the toolkit-free interface.
class Win32Control : public Control {
 public:
  Win32Control(ControlKind kind, HWND window, double points)
      : kind_(kind), window_(window), points_(points) {
    if (kind == ControlKind::ListBox) list_ = std::make_unique<Win32ListBox>(window);
    if (kind == ControlKind::ProgressBar) bar_ = std::make_unique<Win32ProgressBar>(window);
  }

  std::u16string text() const override {
    if (list_) return list_->item(list_->selectedIndex());
    return WindowText(window_);
  }

  void setText(std::u16string_view text) override {
    if (list_) return;  // a list box's text is its selected entry
    SetWindowTextW(window_, win32::Wide(std::u16string(text)));
    if (kind_ != ControlKind::Label) return;
    SizeLabelToText(window_);
    // Screen readers learn that the label reads differently as a change of the name of the
    // label's accessible object, which is what they hear for a label.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
  }

  void setFocus() override { SetFocus(window_); }

  // The dialog keyboard skips hidden controls for Tab and access keys. A control hidden while
  // it has the focus would keep it, and the keyboard would reach nothing, so the focus moves on
  // first, as Tab would move it.
  void setVisible(bool visible) override {
    if (!visible && GetFocus() == window_) {
      SendMessageW(GetParent(window_), WM_NEXTDLGCTL, 0, FALSE);
    }
    ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
  }

  void onClick(EventHandler handler) override {
    if (list_) {
      list_->onClick(std::move(handler));
    } else if (kind_ == ControlKind::CommandButton) {
      clickHandler_ = std::move(handler);
    }
  }

  // A notification (HIWORD of WM_COMMAND) the control sent its window.
  void notify(int code) const {
    if (list_) {
      list_->notify(code);
    } else if (kind_ == ControlKind::CommandButton && code == BN_CLICKED && clickHandler_) {
      clickHandler_();
    }
  }

  bool isFocusNotification(int code) const {
    switch (kind_) {
      case ControlKind::TextBox:
        return code == EN_SETFOCUS;
      case ControlKind::CommandButton:
        return code == BN_SETFOCUS;
      case ControlKind::ListBox:
        return code == LBN_SETFOCUS;
      case ControlKind::Label:
      case ControlKind::ProgressBar:
        break;
    }
    return false;
  }

  ControlKind kind() const { return kind_; }
  HWND window() const { return window_; }
  double points() const { return points_; }
  Win32ListBox* list() const { return list_.get(); }
  Win32ProgressBar* bar() const { return bar_.get(); }

 private:
  ControlKind kind_;
  HWND window_;
  double points_;
  EventHandler clickHandler_;
  std::unique_ptr<Win32ListBox> list_;
  std::unique_ptr<Win32ProgressBar> bar_;
};

Win32Form::Win32Form(const FormDesign& design) {
  createWindow(design);
  if (design.font) designFont_ = CreateChosenFont(*design.font);
  // Without a font of their own, the windows use the system's classic default GUI font.
  HFONT formFont = designFont_ ? designFont_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const double formPoints = design.font ? design.font->points : PointsOf(formFont);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), FALSE);
  for (const ControlDesign* control : CreationOrder(design)) {
    const auto index = static_cast<int>(control - design.controls.data());
    addControl(*control, kFirstControlId + index, formFont, formPoints);
  }
  nameByLabels(design);
  fitClientArea(TwipsToPixels(design.clientWidth), TwipsToPixels(design.clientHeight));
  Loaded().push_back(this);
  ++LiveForms();
}

Win32Form::~Win32Form() {
  code_.reset();  // the code may still reach controls while it goes
  RemovePropW(window_, kFormProperty);
  for (const auto& entry : controls_) UnmarkLabelWrapping(controlHandle(entry.first));
  DestroyWindow(window_);
  if (designFont_) DeleteObject(designFont_);
  for (HFONT font : controlFonts_) DeleteObject(font);
  --LiveForms();
}

void Win32Form::createWindow(const FormDesign& design) {
  RegisterFormClass(&Win32Form::WindowProc);
  const bool toolWindow = design.border == FormBorder::FixedToolWindow;
  // A caption without WS_SYSMENU carries no system menu and no close or size buttons.
  const DWORD style = (toolWindow ? WS_OVERLAPPED | WS_CAPTION : WS_OVERLAPPEDWINDOW);
  const DWORD exStyle = toolWindow ? WS_EX_TOOLWINDOW : 0;
  HMENU menu = nullptr;
  if (design.menuCommand) {
    menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, kMenuCommandId, win32::Wide(design.menuCommand->caption));
  }
  RECT frame{0, 0, TwipsToPixels(design.clientWidth), TwipsToPixels(design.clientHeight)};
  AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
  window_ =
      CreateWindowExW(exStyle, kFormClass, win32::Wide(design.caption), style | WS_CLIPCHILDREN,
                      CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, menu, GetModuleHandleW(nullptr), this);
  if (!window_) throw std::runtime_error("cannot create a window");
}

// A menu bar too narrow for its commands wraps onto more lines and takes from the client area.
void Win32Form::fitClientArea(int width, int height) {
  RECT client{};
  RECT frame{};
  GetClientRect(window_, &client);
  GetWindowRect(window_, &frame);
  if (client.right == width && client.bottom == height) return;
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + width - client.right,
               frame.bottom - frame.top + height - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::addControl(const ControlDesign& design, int id, HFONT formFont, double formPoints) {
  if (design.kind == ControlKind::ProgressBar) RegisterProgressClass();
  const WindowKind kind = KindOf(design);
  HWND control = CreateWindowExW(
      kind.exStyle, kind.className, win32::Wide(design.text),
      WS_CHILD | kind.style | (design.visible ? WS_VISIBLE : 0) |
          (design.enabled ? 0 : WS_DISABLED),
      TwipsToPixels(design.rect.left), TwipsToPixels(design.rect.top),
      TwipsToPixels(design.rect.width), TwipsToPixels(design.rect.height), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!control) throw std::runtime_error("cannot create control " + design.name);
  HFONT font = formFont;
  if (design.font) {
    font = CreateChosenFont(*design.font);
    controlFonts_.push_back(font);
  }
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // An edit control's own limit of 32767 characters would cut longer texts short.
  if (design.kind == ControlKind::TextBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  if (design.wraps) MarkLabelWrapping(control);
  if (design.kind == ControlKind::Label) SizeLabelToText(control);
  if (design.isDefault) defaultButton_ = control;
  controls_.emplace(design.name,
                    std::make_unique<Win32Control>(design.kind, control,
                                                   design.font ? design.font->points : formPoints));
}

Control& Win32Form::control(std::string_view name) {
  return FoundOrThrow(FindControl(controls_, name), "control", name);
}

ListBox& Win32Form::listBox(std::string_view name) {
  Win32Control* found = FindControl(controls_, name);
  return FoundOrThrow(found ? found->list() : nullptr, "list box", name);
}

ProgressBar& Win32Form::progressBar(std::string_view name) {
  Win32Control* found = FindControl(controls_, name);
  return FoundOrThrow(found ? found->bar() : nullptr, "progress bar", name);
}

HWND Win32Form::controlHandle(std::string_view name) const {
  Win32Control* found = FindControl(controls_, name);
  return found ? found->window() : nullptr;
}

std::string Win32Form::nameOf(HWND control) const {
  for (const auto& [name, each] : controls_) {
    if (each->window() == control) return name;
  }
  return {};
}

HWND Win32Form::focusedControl() const {
  HWND focused = GetFocus();
  if (focused && IsChild(window_, focused)) return focused;
  return lastFocused_;
}

double Win32Form::fontPoints(std::string_view name) const {
  return FoundOrThrow(FindControl(controls_, name), "control", name).points();
}

// A list box's name is read from its own text where no accessibility proxy stands in for it
// (Wine has none for list boxes), so it carries its label's text, which it never shows.
void Win32Form::nameByLabels(const FormDesign& design) {
  for (const LabelFor& pair : design.labels) {
    const Win32Control& named =
        FoundOrThrow(FindControl(controls_, pair.control), "label pair", pair.label);
    if (named.kind() != ControlKind::ListBox) continue;
    SetWindowTextW(named.window(), win32::Wide(DesignOf(design, pair.label).text));
  }
}

void Win32Form::onMenuCommand(EventHandler handler) { menuHandler_ = std::move(handler); }

void Win32Form::onCloseRequest(CloseRequestHandler handler) {
  closeRequestHandler_ = std::move(handler);
}

void Win32Form::show() {
  ShowWindow(window_, SW_SHOW);
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

// The form stops counting as loaded at once; its window goes after the current event.
void Win32Form::unload() {
  if (unloading_) return;
  unloading_ = true;
  ShowWindow(window_, SW_HIDE);
  auto& loaded = Loaded();
  loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
  PostMessageW(window_, kDestroyMessage, 0, 0);
}

void Win32Form::adoptCode(std::unique_ptr<FormCode> code) { code_ = std::move(code); }

Win32Form* Win32Form::FromHandle(HWND window) {
  return static_cast<Win32Form*>(GetPropW(window, kFormProperty));
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetPropW(window, kFormProperty, form);
  }
  Win32Form* form = FromHandle(window);
  if (!form) return DefDlgProcW(window, message, wParam, lParam);
  return form->onMessage(message, wParam, lParam);
}

LRESULT Win32Form::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_DRAWITEM:  // only labels are drawn by their form
      DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case DM_GETDEFID:  // where IsDialogMessage sends Enter
      return defaultButton_ ? MAKELRESULT(GetDlgCtrlID(defaultButton_), DC_HASDEFID) : 0;
    case WM_NEXTDLGCTL:  // Tab and Shift+Tab
      focusNext(wParam, lParam);
      return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      // The focus goes back to the control that had it, not to the window itself.
      if (message == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE) {
        if (HWND focused = focusedControl()) SetFocus(focused);
      }
      return 0;
    case WM_CLOSE:  // only the user's close command sends it; unload() does not
      if (!closeRequestHandler_ || closeRequestHandler_()) unload();
      return 0;
    case kDestroyMessage:
      delete this;
      return 0;
    default:
      return DefDlgProcW(window_, message, wParam, lParam);
  }
}

void Win32Form::command(int id, int code, HWND control) {
  if (!control) {
    if (id == kMenuCommandId && code == 0 && menuHandler_) menuHandler_();
    return;
  }
  Win32Control* sender = controlById(id);
  if (!sender) return;
  if (sender->isFocusNotification(code)) {
    lastFocused_ = control;
    showDefaultButtonFor(control);
  }
  sender->notify(code);
}

Win32Control* Win32Form::controlById(int id) const {
  HWND control = GetDlgItem(window_, id);
  for (const auto& [name, each] : controls_) {
    if (each->window() == control) return each.get();
  }
  return nullptr;
}

void Win32Form::focusNext(WPARAM wParam, LPARAM lParam) {
  HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                             : GetNextDlgTabItem(window_, focusedControl(), wParam != 0);
  if (!next) return;
  SetFocus(next);
  // As in a dialog, a text box reached with Tab has all its text selected.
  if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    SendMessageW(next, EM_SETSEL, 0, -1);
  }
}

// Enter clicks the focused button, or the default button while the focus is elsewhere; the
// button that Enter would click shows the default button's frame.
void Win32Form::showDefaultButtonFor(HWND focused) {
  Win32Control* focusedControl = controlById(GetDlgCtrlID(focused));
  const bool onButton = focusedControl && focusedControl->kind() == ControlKind::CommandButton;
  for (const auto& [name, each] : controls_) {
    if (each->kind() != ControlKind::CommandButton) continue;
    HWND button = each->window();
    const bool looksDefault = onButton ? button == focused : button == defaultButton_;
    const LONG style = GetWindowLongW(button, GWL_STYLE) & ~BS_TYPEMASK;
    SendMessageW(button, BM_SETSTYLE, style | (looksDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                 TRUE);
  }
}

Form& LoadForm(const FormDesign& design) { return *new Win32Form(design); }

std::vector<Form*> LoadedForms() { return {Loaded().begin(), Loaded().end()}; }

bool AnyFormAlive() { return LiveForms() > 0; }

}  // namespace platform
