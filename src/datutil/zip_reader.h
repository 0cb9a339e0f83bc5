#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/random_access_file.h"

namespace datutil {

// One entry of an archive's central directory, zip64 fields applied.
struct ZipMember {
  std::string name;        // UTF-8 (flag bit 11 or the Unicode path field, else code page 437)
  std::uint64_t size = 0;  // uncompressed, as declared
  std::uint64_t compressedSize = 0;  // as declared
  std::uint32_t crc32 = 0;           // as declared
  std::uint16_t method = 0;          // 0 stored, 8 deflated; others cannot be read
  bool encrypted = false;
  bool isFolder = false;  // a name ending in '/': not a ROM
  std::uint64_t localHeaderOffset = 0;
};

struct ZipDirectory {
  std::vector<ZipMember> members;  // in directory order
  std::string error;               // why the archive cannot be read; empty when it can
};

// Reads the central directory, and the fixed part of each member's local header to know where
// its data lies; never reads outside the file or trusts a declared size or count beyond what
// the file holds. An archive whose members overlap, as a zip bomb's do, cannot be read.
ZipDirectory ReadZipDirectory(platform::RandomAccessFile& archive);

// Fixed buffers for reading members, one set per thread: memory stays bounded whatever an
// archive claims.
struct ZipReadBuffers {
  ZipReadBuffers();
  ~ZipReadBuffers();
  ZipReadBuffers(const ZipReadBuffers&) = delete;
  ZipReadBuffers& operator=(const ZipReadBuffers&) = delete;
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Streams a member's uncompressed bytes to takeBytes a piece at a time, and checks them
// against the directory: their count and CRC-32 must match. Returns why the member could not
// be read whole (truncated, corrupt, encrypted, unknown method, size or CRC mismatch), or
// empty text.
std::string ReadZipMember(platform::RandomAccessFile& archive, const ZipMember& member,
                          ZipReadBuffers& buffers,
                          const std::function<void(std::span<const std::byte>)>& takeBytes);

}  // namespace datutil
