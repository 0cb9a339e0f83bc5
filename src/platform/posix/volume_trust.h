#pragma once

#include "platform/volume_trust.h"

namespace platform {

// The volume the open file fd lies on.
Volume VolumeOfOpenFile(int fd);

}  // namespace platform
