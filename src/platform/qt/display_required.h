#pragma once

namespace platform {

// Watches the toolkit while it opens the display. Where it cannot open one (no display named,
// or one that cannot be reached), the toolkit would abort, which reads as a crash and may leave
// a core dump; instead DatDesk ends with status 1 and one line on standard error saying what
// failed. The toolkit's own warnings about the display are held back meanwhile, since that
// line says it better, and passed on as usual once a display is open.
class DisplayRequired {
 public:
  DisplayRequired();
  ~DisplayRequired();
  DisplayRequired(const DisplayRequired&) = delete;
  DisplayRequired& operator=(const DisplayRequired&) = delete;
};

}  // namespace platform
