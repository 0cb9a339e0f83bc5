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
  // Where its data must end: at the next member's local header, or at the central directory
  // after the last one. Only the local header tells where the data starts.
  std::uint64_t dataLimit = 0;
};

struct ZipDirectory {
  std::vector<ZipMember> members;  // in directory order
  std::string error;               // why the archive cannot be read; empty when it can
};

// Reads the central directory alone; never reads outside the file or trusts a declared size or
// count beyond what the file holds. An archive whose members overlap by their entries, as a zip
// bomb's do, cannot be read: each member's local header and data must fit before the next
// member's local header, as far as the directory tells. ReadZipMember checks the rest.
ZipDirectory ReadZipDirectory(platform::RandomAccessFile& archive);

// Why a member cannot be read at all, as its directory entry shows (encrypted, an unknown
// method), or empty text.
std::string WhyUnreadable(const ZipMember& member);

// Deflated members smaller than this, compressed and inflated, are read and inflated whole,
// which is faster; larger ones stream through fixed buffers a piece at a time.
constexpr std::uint64_t kWholeMemberSize = std::uint64_t{8} * 1024 * 1024;

// Buffers for reading members, one set per thread: memory stays bounded whatever an archive
// claims, at most twice kWholeMemberSize and a little more.
struct ZipReadBuffers {
  ZipReadBuffers();
  ~ZipReadBuffers();
  ZipReadBuffers(const ZipReadBuffers&) = delete;
  ZipReadBuffers& operator=(const ZipReadBuffers&) = delete;
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Streams a member's uncompressed bytes to takeBytes a piece at a time, and checks them
// against the directory: their count and CRC-32 must match. Its data must end by its
// dataLimit, as its local header places it, so that no byte of an archive is inflated twice.
// Returns why the member could not be read whole (truncated, overlapping, corrupt, encrypted,
// unknown method, size or CRC mismatch), or empty text.
std::string ReadZipMember(platform::RandomAccessFile& archive, const ZipMember& member,
                          ZipReadBuffers& buffers,
                          const std::function<void(std::span<const std::byte>)>& takeBytes);

}  // namespace datutil
