#pragma once

#include <windows.h>

#include "platform/form.h"

namespace platform {

// A progress bar (PROGRESS_CLASS). Without a known end it runs as a marquee, which needs the
// common controls of version 6 that the programs' manifest asks for.
class Win32ProgressBar : public ProgressBar {
 public:
  explicit Win32ProgressBar(HWND window) : window_(window) {}

  void setProgress(int value, int maximum) override;

 private:
  HWND window_;
};

}  // namespace platform
