/*
 * Finds the hidden replacement files beside a file whose writing process is gone, and removes
 * them; the writer's id comes from each found name.
 */
#include "platform/left_replacements.h"

#include <string>

#include "platform/cache_folder.h"
#include "platform/hidden_name.h"

namespace platform {

bool LeftByAGoneRun(unsigned long writer) { return writer != 0 && !ProcessRuns(writer); }

void RemoveReplacementsLeftBeside(const std::filesystem::path& file) {
  // A bare file name has no parent, so the current folder is listed.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::u8string name = file.filename().u8string();
  const std::string nameText(name.begin(), name.end());
  for (const FolderFileFacts& found : FilesInFolder(folder)) {
    if (LeftByAGoneRun(ReplacementWriterOf(found.name, kHiddenMark, nameText))) {
      RemoveFileIn(folder, found.name);
    }
  }
}

}  // namespace platform
