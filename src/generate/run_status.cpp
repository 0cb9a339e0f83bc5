/*
 * Words the status line of a generate run from a RunReport, which holds what the tool reported,
 * and, once the run ends, from a RunEnd. While the run goes on, RunningLine shows the scan counts
 * and, from the elapsed time, an estimate of the time left. At the end, EndedLine first tries
 * ToldLine, which words the tool's own outcome only when the exit status and the dat name agree
 * with it. Otherwise SeenFromOutside words how the process was stopped, or what its status and the
 * dat show.
 */
#include "generate/run_status.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "toolrun/exit_status.h"

namespace generate {
namespace {

// Estimates made sooner swing too widely to help.
constexpr auto kEstimateAfter = std::chrono::seconds(3);

// Digits and a minus sign are ASCII, so widening each char gives the same text in UTF-16.
std::u16string Decimal(long long number) {
  const std::string digits = std::to_string(number);
  return {digits.begin(), digits.end()};
}

// Only a count of exactly 1 takes the singular: 0 ROMs, 1 ROM, 2 ROMs.
std::u16string Counted(long long count, std::u16string_view one, std::u16string_view many) {
  return Decimal(count) + u" " + std::u16string(count == 1 ? one : many);
}

std::u16string TimeLeft(std::chrono::duration<double> left) {
  // A tool's counts could make it longer than any clock counts.
  left = std::min<std::chrono::duration<double>>(left, std::chrono::hours(24 * 365));
  // Both branches round up, so 0.2 s reads "about 1 s" and 61 s reads "about 2 min". A minute or
  // more is shown only in minutes.
  if (left < std::chrono::minutes(1)) {
    return u"about " + Decimal(std::chrono::ceil<std::chrono::seconds>(left).count()) + u" s left";
  }
  return u"about " + Decimal(std::chrono::ceil<std::chrono::minutes>(left).count()) + u" min left";
}

std::u16string WrittenLine(const RunReport& report) {
  const RunReport::Written& written = report.written();
  std::u16string line = u"Written: " + written.datName + u": " +
                        Counted(written.games, u"game", u"games") + u", " +
                        Counted(written.roms, u"ROM", u"ROMs");
  // Disks are counted apart from the written line and appear only when there is at least one.
  if (report.disks() > 0) line += u", " + Counted(report.disks(), u"disk", u"disks");
  if (written.leftOut > 0) line += u"; " + Decimal(written.leftOut) + u" left out (see the log)";
  if (!report.logNotWrittenWhy().empty()) {
    line += u"; the log was not written: " + report.logNotWrittenWhy();
  }
  return line;
}

// The tool ends its reason with what the status line already says.
std::u16string NotWrittenLine(std::u16string why) {
  constexpr std::u16string_view kSaidAlready = u": nothing written";
  if (why.ends_with(kSaidAlready)) why.resize(why.size() - kSaidAlready.size());
  return u"Not written: " + why;
}

// The outcome DatDesk's own tool reported, when its exit status and the dat asked for agree.
std::optional<std::u16string> ToldLine(const RunReport& report, const RunEnd& end) {
  if (!report.speaksChannel()) return std::nullopt;
  switch (report.outcome()) {
    case RunReport::Outcome::kWritten: {
      // A left-out entry or an unwritten log calls for the with-problems status. So a clean report
      // under that status, or a report with problems under the plain written status, is not
      // believed.
      const bool leftSomethingOut =
          report.written().leftOut > 0 || !report.logNotWrittenWhy().empty();
      if (report.written().datName != end.datName ||
          end.exitStatus !=
              (leftSomethingOut ? toolrun::kDatWrittenWithProblems : toolrun::kDatWritten)) {
        return std::nullopt;
      }
      return WrittenLine(report);
    }
    case RunReport::Outcome::kNotWritten:
      if (end.exitStatus != toolrun::kNothingWritten) return std::nullopt;
      return NotWrittenLine(report.notWrittenWhy());
    case RunReport::Outcome::kStopped:
      if (!toolrun::IsStoppedStatus(end.exitStatus)) return std::nullopt;
      return u"Stopped.";
    case RunReport::Outcome::kNone:
      break;
  }
  return std::nullopt;
}

std::u16string SeenFromOutside(const RunReport& report, const RunEnd& end) {
  // The run reaches this only when the tool's report was not believed. A stop made from here then
  // says how the run ended, whatever the status.
  switch (end.stop) {
    case StopTaken::kEndedNow:
      return u"Ended at once: datutil.exe may have left files behind.";
    case StopTaken::kTerminated:
      return u"Stopped: datutil.exe may have left files behind.";
    case StopTaken::kAsked:
    case StopTaken::kNone:
      break;
  }
  std::u16string ended = u"datutil.exe ended with status " + Decimal(end.exitStatus);
  // DatDesk's own tool writes nothing when it ends so.
  if (report.speaksChannel() && end.exitStatus == toolrun::kNothingWritten)
    return u"Not written (" + ended + u")";
  // A changed dat is named only with the status beside it. This covers tools that give no report,
  // and reports that were not believed.
  if (end.datChanged) return u"Written: " + end.datName + u" (" + ended + u")";
  return ended;
}

}  // namespace

std::u16string RunningLine(const RunReport& report, std::chrono::steady_clock::duration elapsed) {
  if (!report.speaksChannel()) return u"Running datutil.exe\u2026";
  if (!report.total()) return u"Scanning\u2026";
  const long long total = *report.total();
  const long long done = report.done();
  std::u16string line = u"Scanning: " + Decimal(done) + u" of " + Decimal(total);
  // An estimate needs some progress, work still left and at least kEstimateAfter elapsed. It
  // scales the time taken by the share still to do: 10 s for 2 of 8 gives 10 × 6 / 2 = 30 s.
  if (done > 0 && done < total && elapsed >= kEstimateAfter) {
    // In floating point: a tool could report counts whose product overflows.
    const std::chrono::duration<double> left =
        elapsed * (static_cast<double>(total - done) / static_cast<double>(done));
    line += u", " + TimeLeft(left);
  }
  return line;
}

std::u16string RefusedAgainLine(long long processId, const std::u16string& datName) {
  return u"Generate again wrote nothing: this run (process " + Decimal(processId) +
         u") is writing " + datName + u".";
}

std::u16string EndedLine(const RunReport& report, const RunEnd& end) {
  return ToldLine(report, end).value_or(SeenFromOutside(report, end));
}

}  // namespace generate
