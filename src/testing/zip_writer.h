#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datutil::testing {

// Numbers as the zip format stores every one of them: little-endian, in 2, 4 or 8 bytes.
void Put16(std::string& out, std::uint64_t value);
void Put32(std::string& out, std::uint64_t value);
void Put64(std::string& out, std::uint64_t value);

// A member of an archive made for a test. The directory can be told to declare other values
// than the data holds, to make the faults a reader must catch.
struct ZipEntry {
  std::string name;  // the bytes stored as its name
  std::string data;  // uncompressed
  bool deflate = true;
  bool utf8Flag = false;
  bool dataDescriptor = false;
  bool zip64 = false;  // sizes and offset in a zip64 extra field
  bool encrypted = false;
  std::string extra;  // further extra fields, in the directory entry
  std::optional<std::uint16_t> declaredMethod;
  std::optional<std::uint64_t> declaredSize;
  std::optional<std::uint32_t> declaredCrc;
};

struct ZipLayout {
  std::vector<ZipEntry> entries;
  std::string comment;
  bool zip64End = false;  // a zip64 end record and its locator
};

// The archive's bytes, to be placed at offset in its file: the offsets inside count from the
// file's start, so what lies before (a hole, or a self-extractor's code) is not the archive's.
std::string BuildZip(const ZipLayout& layout, std::uint64_t offset = 0);

// Writes the archive at offset in a new file, leaving a hole before it.
void WriteZip(const std::string& path, const ZipLayout& layout, std::uint64_t offset = 0);

// A zip bomb laid out as in David Fifield's "A better zip bomb" (2019): every member's data ends
// in one shared deflate stream, the kernel, a mebibyte of one byte. With quoted headers each
// member has a local header of its own, quoted in a stored block at the start of the data of the
// member before it, so that each member is sound on its own; without, every directory entry
// points to the one local header (the full overlap).
std::string BuildZipBomb(int members, bool quotedHeaders);

// A Unicode path extra field naming the member, for the stored name beside it.
std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name);

std::uint32_t Crc32(const std::string& bytes);

}  // namespace datutil::testing
