/*
 * Every message goes to IsDialogMessage of the form it belongs to, and only on refusal through
 * translation and dispatch.
 */
#include "platform/win32/message_loop.h"

#include "platform/win32/form.h"

namespace platform {

void DeliverMessage(MSG& message) {
  // IsDialogMessage wants the dialog, not the control, so the top-level window is asked. A thread
  // message has no window and skips it.
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && Win32Form::FromHandle(root) && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void DeliverWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DeliverMessage(message);
}

void RunMessageLoop(const std::function<bool()>& keepRunning) {
  MSG message;
  // GetMessageW gives 0 on WM_QUIT and -1 on error, and either ends the loop.
  while (AnyFormAlive() && keepRunning() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    DeliverMessage(message);
  }
}

}  // namespace platform
