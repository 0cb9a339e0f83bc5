#include "platform/application.h"

#include <windows.h>
// commctrl.h builds on windows.h.
#include <commctrl.h>

#include "platform/win32/message_loop.h"

namespace platform {

void InitCommonControls() { ::InitCommonControls(); }

struct Application::Toolkit {};

Application::Application(int&, char**) : toolkit_(std::make_unique<Toolkit>()) {}

Application::~Application() = default;

// The program ends when its last form has gone; the forms keep that count themselves.
int Application::run() {
  RunMessageLoop([] { return true; });
  return 0;
}

}  // namespace platform
