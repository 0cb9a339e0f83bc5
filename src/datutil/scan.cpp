/*
 * Plans the jobs, reads them on parallel threads and leaves out games whose names clash. It then
 * gathers games, findings and files read in job order and sorts each, so the result does not
 * depend on which thread finished first. The ROM, disk and byte totals are counted last, from the
 * games kept.
 */
#include "datutil/scan.h"

#include <algorithm>
#include <vector>

#include "datutil/hash_cache.h"
#include "datutil/name_clash.h"
#include "datutil/reading_threads.h"
#include "datutil/scan_plan.h"

namespace datutil {

ScanResult ScanFolder(const std::filesystem::path& source, const ScanOptions& options) {
  ScanResult result;
  std::vector<Job> jobs;
  result.error = PlanScan(source, static_cast<bool>(options.onProgress), jobs, result.findings);
  // A source that cannot be read ends the scan with only the error, before any game is read.
  if (!result.error.empty()) return result;
  // Only findings marked leftOut count here: a stray plain file is noted without being counted.
  for (const Finding& finding : result.findings) result.leftOut += finding.leftOut ? 1 : 0;
  // A scan holds every game until the dat is written, so on a large collection spare room in
  // its vectors is much of its memory.
  jobs.shrink_to_fit();
  std::vector<Outcome> outcomes = ReadingThreads(jobs, options).run();
  LeaveOutClashingNames(jobs, outcomes);
  result.games.reserve(jobs.size());
  result.filesRead.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Outcome& outcome = outcomes[i];
    // A job with no game, whether broken, clashing or not read after a stop, counts as left out.
    result.leftOut += outcome.game ? 0 : 1;
    if (outcome.game) {
      NoteRepeatedNames(jobs[i], *outcome.game, outcome.findings);
      result.games.push_back(std::move(*outcome.game));
    }
    for (Finding& finding : outcome.findings) result.findings.push_back(std::move(finding));
    result.filesRead.insert(result.filesRead.end(), outcome.filesRead.begin(),
                            outcome.filesRead.end());
  }
  SortDat(result.games);
  // A stable sort keeps each path's findings in the order they were gathered.
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return DatNameLess(a.path, b.path); });
  std::sort(result.filesRead.begin(), result.filesRead.end());
  for (const Game& game : result.games) {
    for (const Rom& rom : game.roms) {
      (rom.isDisk ? result.diskCount : result.romCount) += 1;
      result.romBytes += rom.size;
    }
  }
  return result;
}

}  // namespace datutil
