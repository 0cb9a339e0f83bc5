/*
 * Holds two checks on scan results that depend on DatNameLess and DatNamesClash.
 * LeaveOutClashingNames sorts the indices of jobs that produced a game into the dat's name order
 * and walks them, dropping each game whose name clashes with the last kept one and recording a
 * finding that names the kept path. NoteRepeatedNames only reports repeated ROM names or disk
 * names within one game and keeps them all. In both walks a name is compared only with its sorted
 * neighbours.
 */
#include "datutil/name_clash.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace datutil {

// outcomes runs parallel to jobs and is indexed by job index, so it must hold at least jobs.size()
// entries.
void LeaveOutClashingNames(const std::vector<Job>& jobs, std::vector<Outcome>& outcomes) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Jobs whose outcome already has no game take no part.
    if (outcomes[i].game) order.push_back(i);
  }
  // Games with equal names sort archive before folder, then by native path bytes, so the first of
  // a clashing run is the one kept.
  const auto first = [&](std::size_t a, std::size_t b) {
    const std::string& nameA = jobs[a].gameName;
    const std::string& nameB = jobs[b].gameName;
    if (nameA != nameB) return DatNameLess(nameA, nameB);
    if (jobs[a].isArchive != jobs[b].isArchive) return jobs[a].isArchive;
    return jobs[a].path.native() < jobs[b].path.native();
  };
  std::sort(order.begin(), order.end(), first);
  std::size_t kept = 0;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::size_t i = order[at];
    // kept is a job index, not a position in order. A game that does not clash with the last kept
    // one becomes the new one to compare against.
    if (at == 0 || !DatNamesClash(jobs[i].gameName, jobs[kept].gameName)) {
      kept = i;
      continue;
    }
    outcomes[i].game.reset();
    outcomes[i].findings.push_back(MakeFinding(jobs[i].path,
                                               "the game name \"" + jobs[i].gameName +
                                                   "\" clashes with that of " +
                                                   PathText(jobs[kept].path) + ", which is kept",
                                               true));
  }
}

namespace {

// A ROM and a disk of one name do not clash: the dat lists them apart.
void NoteRepeatedNamesOf(const Job& job, const std::vector<Rom>& files, bool disks,
                         std::vector<Finding>& findings) {
  // The views point into files, so they are valid only while files lives.
  std::vector<std::string_view> names;
  names.reserve(files.size());
  for (const Rom& file : files) {
    if (file.isDisk == disks) names.push_back(file.name);
  }
  const std::string kind = disks ? "disk" : "ROM";
  std::sort(names.begin(), names.end(), DatNameLess);
  // After sorting, repeats sit next to each other.
  for (std::size_t at = 1; at < names.size(); ++at) {
    if (!DatNamesClash(names[at - 1], names[at])) continue;
    // For three of one name, at = 1 reports the name and at = 2 is skipped because names[0]
    // clashes with names[2].
    if (at >= 2 && DatNamesClash(names[at - 2], names[at])) continue;  // said once a name
    findings.push_back(MakeFinding(
        job.path, "more than one " + kind + " named \"" + std::string(names[at]) + "\": all kept",
        false));
  }
}

}  // namespace

// The helper runs twice, once over the ROMs and once over the disks of the same list.
void NoteRepeatedNames(const Job& job, const Game& game, std::vector<Finding>& findings) {
  NoteRepeatedNamesOf(job, game.roms, false, findings);
  NoteRepeatedNamesOf(job, game.roms, true, findings);
}

}  // namespace datutil
