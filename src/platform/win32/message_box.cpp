#include "platform/message_box.h"

#include "platform/application.h"
#include "platform/win32/code_page.h"
#include "platform/win32/form.h"

namespace platform {

namespace {

// The box belongs to the form the user is working in, which it blocks while it is up.
HWND ActiveForm() {
  HWND active = GetActiveWindow();
  return active && Win32Form::FromHandle(active) ? active : nullptr;
}

UINT TypeOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return MB_OK;
    case MessageButtons::OkCancel:
      return MB_OKCANCEL;
    case MessageButtons::YesNoCancel:
      return MB_YESNOCANCEL;
  }
  return MB_OK;
}

MessageAnswer AnswerOf(int button) {
  switch (button) {
    case IDOK:
      return MessageAnswer::Ok;
    case IDYES:
      return MessageAnswer::Yes;
    case IDNO:
      return MessageAnswer::No;
    default:
      return MessageAnswer::Cancel;
  }
}

}  // namespace

MessageAnswer ShowMessageBox(const std::u16string& text, MessageButtons buttons) {
  return AnswerOf(MessageBoxW(ActiveForm(), win32::Wide(text),
                              win32::Wide(std::u16string(kApplicationTitle)), TypeOf(buttons)));
}

}  // namespace platform
