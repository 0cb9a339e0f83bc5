/*
 * Makes one temporary folder per entry count on first request and keeps it in a static map for the
 * rest of the run. References stay valid because each entry is heap-held.
 */
#include "list_folders.h"

#include <fstream>
#include <map>
#include <memory>

#include "customlist/list_file.h"
#include "realistic_list.h"
#include "testing/temp_folder.h"

namespace bench {
namespace {

struct MadeFolder {
  platform::TempFolder folder;
  ListFolder list;
};

}  // namespace

const ListFolder& FolderWithList(size_t entries) {
  static std::map<size_t, std::unique_ptr<MadeFolder>> made;
  std::unique_ptr<MadeFolder>& slot = made[entries];
  if (!slot) {
    slot = std::make_unique<MadeFolder>();
    slot->list.path = slot->folder.path();
    // For 0 entries the folder stays empty and utf16Bytes stays 0.
    if (entries > 0) {
      const std::vector<std::u16string> list = RealisticEntries(entries);
      slot->list.utf16Bytes = Utf16Bytes(list);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // it is read.
      std::ofstream(slot->folder.file(customlist::kListFileName), std::ios::binary)
          << customlist::EncodeListFile(list);
    }
  }
  return slot->list;
}

}  // namespace bench
