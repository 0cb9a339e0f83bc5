#include "platform/message_box.h"

#include "platform/application.h"
#include "platform/win32/form.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The box belongs to the form the user is working in, which it blocks while it is up.
HWND ActiveForm() {
  HWND active = GetActiveWindow();
  return active && Win32Form::FromHandle(active) ? active : nullptr;
}

}  // namespace

MessageAnswer ShowMessageBox(const std::u16string& text, MessageButtons buttons) {
  const UINT type = buttons == MessageButtons::Ok ? MB_OK : MB_OKCANCEL;
  const int answer =
      MessageBoxW(ActiveForm(), WideOf(text), WideOf(std::u16string(kApplicationTitle)), type);
  return answer == IDOK ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

}  // namespace platform
