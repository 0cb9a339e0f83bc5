#include "platform/win32/progress_bar.h"

// commctrl.h builds on windows.h.
#include <commctrl.h>

#include <algorithm>

namespace platform {

namespace {

constexpr UINT kMarqueeStepMs = 30;

// The marquee runs only while the style says so: it is started after the style is set and
// stopped before it is taken away.
void SetMarquee(HWND bar, bool marquee) {
  const LONG style = GetWindowLongW(bar, GWL_STYLE);
  if (((style & PBS_MARQUEE) != 0) == marquee) return;
  if (marquee) {
    SetWindowLongW(bar, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, kMarqueeStepMs);
  } else {
    SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongW(bar, GWL_STYLE, style & ~PBS_MARQUEE);
  }
}

}  // namespace

// A value past the end fills the bar, as the control itself keeps it in its range.
void Win32ProgressBar::setProgress(int value, int maximum) {
  SetMarquee(window_, maximum <= 0);
  if (maximum <= 0) return;
  SendMessageW(window_, PBM_SETRANGE32, 0, maximum);
  SendMessageW(window_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(value, 0, maximum)), 0);
}

}  // namespace platform
