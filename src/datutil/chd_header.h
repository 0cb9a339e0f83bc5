#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/random_access_file.h"

namespace datutil {

// What a CHD's header says of the disk it holds: the SHA-1 that dats list it by. The body,
// gigabytes of compressed hunks, is never read.
struct ChdHeader {
  std::string error;  // why the file is not a CHD this tool reads; empty once read
  std::string sha1;   // lowercase hex; empty when the header holds none (all zeros)
};

// The longest header of the versions read (3, 4 and 5).
constexpr std::size_t kLongestChdHeader = 124;

// Reads the header from the file's first bytes, as many as there are up to the longest header.
ChdHeader ParseChdHeader(std::span<const std::byte> start);

ChdHeader ReadChdHeader(platform::RandomAccessFile& file);

}  // namespace datutil
