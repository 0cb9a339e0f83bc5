#pragma once

#include <windows.h>

#include <functional>

namespace platform {

// Delivers one message as the application's loop does: messages for a form and its controls
// pass through IsDialogMessage, which gives every form a dialog's keyboard.
void DeliverMessage(MSG& message);

// Delivers the messages waiting in the queue, and those they lead to, until none is left.
void DeliverWaitingMessages();

// Delivers messages as they come until no form is left, or until keepRunning says to stop.
void RunMessageLoop(const std::function<bool()>& keepRunning);

}  // namespace platform
