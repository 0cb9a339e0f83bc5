#pragma once

#include <windows.h>

#include "platform/volume_trust.h"

namespace platform {

// The volume the open file lies on.
Volume VolumeOfOpenFile(HANDLE file);

}  // namespace platform
