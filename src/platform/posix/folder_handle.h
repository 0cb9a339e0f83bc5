/*
 * Owns one open folder descriptor and closes it once; copying is deleted.
 */
#pragma once

#include <unistd.h>

#include "platform/folder.h"

namespace platform {

struct Folder::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

}  // namespace platform
