/*
 * Tests the wording of the status line. Each case feeds report lines to a fresh RunReport through
 * Taking, then compares RunningLine or EndedLine with the exact text expected. The RunningLine
 * cases cover the line before and after the greeting, when the estimate appears and how it is
 * worked out, and counts the report must keep within bounds. The EndedLine cases cover believed
 * outcomes, claims that the status or the dat name deny, stops made from here, and tools that send
 * no report.
 */
#include "generate/run_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace generate {
namespace {

using std::chrono::seconds;

// DatDesk's own tool's first report.
const std::string kHello = "datutil 2 0123456789abcdef0123456789abcdef";

// Feeds the lines in order, so each line meets a report already shaped by the lines before it, as
// the cases on repeated totals and counts need.
RunReport Taking(const std::vector<std::string>& lines) {
  RunReport report;
  for (const std::string& line : lines) report.take(line);
  return report;
}

// Without kHello the report does not speak the channel, so the generic running line shows. The
// estimates come from 10 s × 6 / 2 = 30 s and 60 s × 200 / 100 = 120 s, shown as 2 min. A done
// count of 0, a count equal to the total, or under 3 s elapsed gives no estimate. Every case on
// impossible counts has 1 s elapsed, so none of them reaches the estimate.
TEST(RunningLine, SaysHowFarTheRunHasComeAndOnceItCanTheTimeLeft) {
  const struct {
    std::vector<std::string> lines;
    seconds elapsed;
    std::u16string line;
  } cases[] = {
      {{}, seconds(0), u"Running datutil.exe\u2026"},
      {{kHello}, seconds(0), u"Scanning\u2026"},
      {{kHello, "total 8"}, seconds(5), u"Scanning: 0 of 8"},
      {{kHello, "total 8", "done 2"}, seconds(1), u"Scanning: 2 of 8"},
      {{kHello, "total 8", "done 2"}, seconds(10), u"Scanning: 2 of 8, about 30 s left"},
      {{kHello, "total 300", "done 100"}, seconds(60), u"Scanning: 100 of 300, about 2 min left"},
      {{kHello, "total 8", "done 8"}, seconds(10), u"Scanning: 8 of 8"},
      // Counts that could not be are never shown.
      {{kHello, "total 100", "done 300"}, seconds(1), u"Scanning: 100 of 100"},
      {{kHello, "total 100", "done 60", "done 20"}, seconds(1), u"Scanning: 60 of 100"},
      {{kHello, "done 300", "total 100"}, seconds(1), u"Scanning: 100 of 100"},
      {{kHello, "total 100", "total 5", "done 50"}, seconds(1), u"Scanning: 50 of 100"},
      {{kHello, "total 9223372036854775807", "total 10", "done 4611686018427387904", "done 3"},
       seconds(1),
       u"Scanning: 3 of 10"},
  };
  // Each case builds its own report, so no state passes from one case to the next.
  for (const auto& test : cases) {
    EXPECT_EQ(RunningLine(Taking(test.lines), test.elapsed), test.line);
  }
}

// The exit status comes first: what the tool reported is believed only where the status and
// the dat asked for agree with it.
TEST(EndedLine, WordsTheOutcomeFromTheStatusAndWhatAgreesWithIt) {
  // The statuses here are the ones the expected lines show the toolrun constants match: 0 for a
  // dat written cleanly, 1 for one written with problems, 2 for nothing written.
  const std::string& greeting = kHello;
  // The refusal ends with the suffix that NotWrittenLine strips, so the expected line checks the
  // stripping.
  const std::string refusal =
      "not-written another run (process 7) is writing Neo.dat: nothing written";
  // The /etc/passwd claims fail on the dat name. The clean claim under status 1 fails on the
  // status, and so does the left-out claim under status 0. All of these fall back to
  // SeenFromOutside, where datChanged turns the last one into a written line that names the dat
  // only.
  const struct {
    std::vector<std::string> lines;
    RunEnd end;
    std::u16string line;
  } cases[] = {
      {{greeting, "written 12 40 0 Neo.dat"},
       {.exitStatus = 0, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 12 games, 40 ROMs"},
      {{greeting, "written 1 1 2 Neo.dat"},
       {.exitStatus = 1, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 1 game, 1 ROM; 2 left out (see the log)"},
      {{greeting, "disks 3", "written 8 12 0 Neo.dat"},
       {.exitStatus = 0, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 8 games, 12 ROMs, 3 disks"},
      {{greeting, "disks 1", "written 1 0 1 Neo.dat"},
       {.exitStatus = 1, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 1 game, 0 ROMs, 1 disk; 1 left out (see the log)"},
      {{greeting, "disks 0", "written 12 40 0 Neo.dat"},
       {.exitStatus = 0, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 12 games, 40 ROMs"},
      {{greeting, "written 1 1 0 Neo.dat", "log-not-written disk full"},
       {.exitStatus = 1, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 1 game, 1 ROM; the log was not written: disk full"},
      {{greeting, refusal},
       {.exitStatus = 2, .datName = u"Neo.dat"},
       u"Not written: another run (process 7) is writing Neo.dat"},
      {{greeting, "stopped"}, {.exitStatus = 143}, u"Stopped."},
      {{greeting, "stopped"}, {.exitStatus = 130, .stop = StopTaken::kAsked}, u"Stopped."},
      // Claims that the status or the dat asked for deny.
      {{greeting, "written 120 480 0 /etc/passwd"},
       {.exitStatus = 2, .datName = u"Neo.dat"},
       u"Not written (datutil.exe ended with status 2)"},
      {{greeting, "written 120 480 0 /etc/passwd"},
       {.exitStatus = 0, .datName = u"Neo.dat"},
       u"datutil.exe ended with status 0"},
      {{greeting, "written 120 480 0 Neo.dat"},
       {.exitStatus = 1, .datName = u"Neo.dat"},
       u"datutil.exe ended with status 1"},
      {{greeting, "written 120 480 3 Neo.dat"},
       {.exitStatus = 0, .datChanged = true, .datName = u"Neo.dat"},
       u"Written: Neo.dat (datutil.exe ended with status 0)"},
      {{greeting, refusal}, {.exitStatus = 0}, u"datutil.exe ended with status 0"},
      {{greeting, "stopped"}, {.exitStatus = 0}, u"datutil.exe ended with status 0"},
      {{greeting, "stopped"}, {.exitStatus = 137}, u"datutil.exe ended with status 137"},
      // DatDesk's own tool ended before it could say how.
      {{greeting, "total 3"}, {.exitStatus = 134}, u"datutil.exe ended with status 134"},
      // Ended from here: the way it was ended tells, unless the tool's own outcome agrees.
      {{greeting, "total 3"},
       {.exitStatus = 137, .stop = StopTaken::kEndedNow},
       u"Ended at once: datutil.exe may have left files behind."},
      {{greeting, "written 1 1 0 Neo.dat"},
       {.exitStatus = 0, .stop = StopTaken::kEndedNow, .datName = u"Neo.dat"},
       u"Written: Neo.dat: 1 game, 1 ROM"},
      // Another tool: its status and the dat it leaves.
      {{},
       {.exitStatus = 0, .datChanged = true, .datName = u"Neo.dat"},
       u"Written: Neo.dat (datutil.exe ended with status 0)"},
      {{}, {.exitStatus = 3}, u"datutil.exe ended with status 3"},
      {{}, {.exitStatus = 2}, u"datutil.exe ended with status 2"},
      {{"written 1 1 0 Neo.dat"},
       {.exitStatus = 0, .datName = u"Neo.dat"},
       u"datutil.exe ended with status 0"},
      {{},
       {.exitStatus = 143, .stop = StopTaken::kTerminated},
       u"Stopped: datutil.exe may have left files behind."},
      {{},
       {.exitStatus = 1, .stop = StopTaken::kEndedNow},
       u"Ended at once: datutil.exe may have left files behind."},
  };
  // A stop made from here words the line only when the report is not believed. That is why the
  // written report under kEndedNow still gives the full written line.
  for (const auto& test : cases) {
    // Calling back() on an empty vector is undefined, so cases with no lines trace an empty
    // string. Otherwise the last line names the failing case.
    SCOPED_TRACE(test.lines.empty() ? std::string() : test.lines.back());
    EXPECT_EQ(EndedLine(Taking(test.lines), test.end), test.line);
  }
}

}  // namespace
}  // namespace generate
