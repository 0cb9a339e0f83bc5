#pragma once

#include <chrono>
#include <string>

#include "generate/run_report.h"

namespace generate {

// The status line while a run goes on: how far DatDesk's own tool has come and, once it can be
// told, the time left; that any other tool runs.
std::u16string RunningLine(const RunReport& report, std::chrono::steady_clock::duration elapsed);

// How the user stopped the run, if they did.
enum class StopTaken {
  kNone,
  kAsked,       // asked over the channel
  kTerminated,  // ended the platform's way: a tool without the channel
  kEndedNow,    // ended at once, in a way no tool can ignore
};

// Said when a further run on the dat was refused because the run shown again is writing it.
std::u16string RefusedAgainLine(long long processId, const std::u16string& datName);

struct RunEnd {
  int exitStatus = 0;
  StopTaken stop = StopTaken::kNone;
  bool datChanged = false;  // the dat appeared or changed while the tool ran
  std::u16string datName;   // the dat the window asked for
};

// The status line once the run has ended, worded from the exit status first: what DatDesk's
// own tool reported is believed only where it agrees with the status and names the dat asked
// for. Else the line says how the process ended, and what can be seen from outside.
std::u16string EndedLine(const RunReport& report, const RunEnd& end);

}  // namespace generate
