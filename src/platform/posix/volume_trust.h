#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/volume_trust.h"

namespace platform {

// The volume the open file fd lies on.
Volume VolumeOfOpenFile(int fd);

// The mount of that id as /proc/self/mountinfo's text lists it: where it sits, and its file
// system as the system names it ("overlay", "fuse.fusefat"); both empty where it is not listed.
struct Mount {
  std::string point;
  std::string fileSystem;
};
Mount MountInInfo(std::string_view mountInfo, std::uint64_t mountId);

}  // namespace platform
