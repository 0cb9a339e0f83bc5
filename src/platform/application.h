#pragma once

#include <memory>

namespace platform {

inline constexpr char16_t kApplicationTitle[] = u"DatDesk";

// Prepares the platform's common controls. Only the native Windows build has any to prepare.
void InitCommonControls();

// The toolkit's application object; exactly one exists while windows are used.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the last form is unloaded; returns the exit code.
  int run();

 private:
  struct Toolkit;
  std::unique_ptr<Toolkit> toolkit_;
};

}  // namespace platform
