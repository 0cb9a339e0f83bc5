/*
 * Passes the request straight to the platform's folder dialog, adding nothing of its own.
 */
#include "generate/folder_browse.h"

#include "platform/folder_dialog.h"

namespace generate {

std::u16string BrowseFolderPath(platform::Form& owner, const std::u16string& title) {
  return platform::ShowFolderDialog(owner, title);
}

}  // namespace generate
