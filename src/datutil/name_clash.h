#pragma once

#include <vector>

#include "datutil/dat.h"
#include "datutil/scan_job.h"

namespace datutil {

// Of games whose names clash, the first in the dat's order is kept: names that differ in
// case by byte order, one name from an archive and a folder the archive, and two spellings
// that decode to one name the file name first in byte order. The others are left out.
void LeaveOutClashingNames(const std::vector<Job>& jobs, std::vector<Outcome>& outcomes);

// A dat may hold two ROMs of one name in a game, as an archive may, or two disks, as a folder
// on Linux may (a.chd and A.CHD): they stay, and the log says so, since a reader of the dat
// may take them for one.
void NoteRepeatedNames(const Job& job, const Game& game, std::vector<Finding>& findings);

}  // namespace datutil
