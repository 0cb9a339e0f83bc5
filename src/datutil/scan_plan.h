#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "datutil/dat.h"
#include "datutil/scan_job.h"

namespace datutil {

// Sorts what lies directly in source into games to read, one job each, and findings: each zip
// or 7z archive is a game, and each folder, walked whole before anything is read. measure says
// whether to measure the bytes to read, for a caller that follows the progress. Returns why
// the source itself cannot be read, or empty text.
std::string PlanScan(const std::filesystem::path& source, bool measure, std::vector<Job>& jobs,
                     std::vector<Finding>& findings);

}  // namespace datutil
