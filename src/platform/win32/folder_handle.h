#pragma once

#include <string>
#include <utility>

#include "platform/folder.h"

namespace platform {

// Windows opens nothing relative to a folder: the folder's full path in its long form
// (\\?\C:\...), which reaches past MAX_PATH, serves instead.
struct Folder::Handle {
  explicit Handle(std::wstring longPath) : path(std::move(longPath)) {}
  std::wstring path;
};

}  // namespace platform
