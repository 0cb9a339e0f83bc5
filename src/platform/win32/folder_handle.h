#pragma once

#include <string>

#include "platform/folder.h"

namespace platform {

// Windows opens nothing relative to a folder: the folder's full path in its long form
// (\\?\C:\...), which reaches past MAX_PATH, serves instead.
struct Folder::Handle {
  std::wstring path;
};

}  // namespace platform
