#pragma once

#include <filesystem>

namespace platform {

// Whether a hidden file that this process wrote was left by a run that is gone, killed before
// it could remove it: no run takes it up again. 0 names no writer; a process that cannot be
// looked at counts as running, and its file stays.
bool LeftByAGoneRun(unsigned long writer);

// Removes the hidden files that replacements of the file wrote beside it in runs now gone,
// and nothing else: not another file's, not a running writer's, and nothing at such a name
// that is not a regular file, which no replacement made. A caller that holds the file's lock
// knows that no other run is about to take one of them up.
void RemoveReplacementsLeftBeside(const std::filesystem::path& file);

}  // namespace platform
