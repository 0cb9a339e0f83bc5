/*
 * Turns paths into the UTF-8 text used by the log and the dat, and rebuilds a path inside a folder
 * game from the parent links in Job::folders.
 */
#include "datutil/scan_job.h"

#include "platform/name_text.h"

namespace datutil {

namespace fs = std::filesystem;

std::string PathText(const fs::path& path) { return platform::Utf8FromFileName(path); }

Finding MakeFinding(const fs::path& path, std::string message, bool leftOut) {
  return {PathText(path), std::move(message), leftOut};
}

fs::path PathInGame(const Job& job, std::size_t folder, const fs::path& name) {
  std::vector<const fs::path*> way;  // from the folder up to the game's own, left out
  // The walk stops at the game's own folder, whose name job.path already holds. For example, node
  // "b" under "a" gives job.path/a/b.
  for (std::size_t at = folder; job.folders[at].parent != kGameFolder;
       at = job.folders[at].parent) {
    way.push_back(&job.folders[at].name);
  }
  fs::path path = job.path;
  for (auto below = way.rbegin(); below != way.rend(); ++below) path /= **below;
  return name.empty() ? path : path / name;
}

}  // namespace datutil
