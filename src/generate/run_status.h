#pragma once

#include <chrono>
#include <string>

#include "generate/run_report.h"

namespace generate {

// The status line while a run goes on: how far DatDesk's own tool has come and, once it can be
// told, the time left; that any other tool runs.
std::u16string RunningLine(const RunReport& report, std::chrono::steady_clock::duration elapsed);

struct RunEnd {
  int exitStatus = 0;
  bool terminated = false;  // ended by DatDesk's Stop, the platform's way
  bool datChanged = false;  // the dat appeared or changed while the tool ran
  std::u16string datName;
};

// The status line once the run has ended: what DatDesk's own tool reported, else what can be
// seen from outside.
std::u16string EndedLine(const RunReport& report, const RunEnd& end);

}  // namespace generate
