#pragma once

#include <array>
#include <cstdint>

namespace platform {

// What tells that a file is still the one read before, taken from the open file so that no
// other can be swapped in between: which file it is, its size, and when its content and its
// status last changed. A file put in its place with the same size and modification time (a
// copy over it, `touch -r`) differs in its identity or its change time.
struct FileStamp {
  std::uint64_t volume = 0;  // the device on Linux, the volume serial number on Windows
  // The inode and 0 on Linux; on Windows the 128-bit file id, which ReFS needs whole.
  std::array<std::uint64_t, 2> id{};
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970 (UTC)
  std::int64_t changed = 0;   // the status change (Linux) or change time (Windows), likewise
  bool operator==(const FileStamp&) const = default;
};

}  // namespace platform
