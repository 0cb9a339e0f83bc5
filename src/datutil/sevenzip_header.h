#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The parts of a 7z archive's header that tell what it holds, as 7zFormat.txt describes them:
// the start header, and the header proper, plain or encoded.
namespace datutil {

// Method ids as Methods.txt numbers them: the id's bytes read big-endian.
constexpr std::uint64_t kSevenZipCopy = 0x00;
constexpr std::uint64_t kSevenZipLzma = 0x030101;
constexpr std::uint64_t kSevenZipLzma2 = 0x21;
constexpr std::uint64_t kSevenZipBcjX86 = 0x03030103;
constexpr std::uint64_t kSevenZipAes = 0x06F10701;

// The start header: the signature, then where the next header lies, its size and its CRC.
constexpr std::size_t kSevenZipStartSize = 32;

struct SevenZipStart {
  std::uint64_t nextOffset = 0;  // in the file
  std::uint64_t nextSize = 0;
  std::uint32_t nextCrc = 0;
  std::string error;  // why the archive cannot be read; empty when it can
};

// Reads the start header from the file's first bytes; the next header must lie within the file.
SevenZipStart ParseSevenZipStart(std::span<const std::byte> start, std::uint64_t fileSize);

struct SevenZipCoder {
  std::uint64_t method = 0;
  std::uint32_t inStreams = 1;
  std::uint32_t outStreams = 1;
  std::vector<std::byte> properties;
};

// One coder's input fed by another's output, numbered across the folder's coders.
struct SevenZipBindPair {
  std::uint32_t in = 0;
  std::uint32_t out = 0;
};

// A folder is what is compressed as one: its coders, how their streams are bound, and the
// packed streams it reads.
struct SevenZipFolder {
  std::vector<SevenZipCoder> coders;
  std::vector<SevenZipBindPair> bindPairs;
  std::vector<std::uint32_t> packedInputs;  // the coder input each packed stream feeds
  std::vector<std::uint64_t> unpackSizes;   // one a coder output
  std::optional<std::uint32_t> crc;         // of the whole unpacked folder
  std::size_t firstPackStream = 0;          // in SevenZipStreams::packSizes
  std::uint64_t packStart = 0;              // where its first packed stream lies in the file
  std::uint32_t mainOutput = 0;             // the output no other coder takes
  std::uint64_t unpackSize() const { return unpackSizes[mainOutput]; }
};

struct SevenZipStreams {
  std::vector<std::uint64_t> packSizes;
  std::vector<SevenZipFolder> folders;
  // The unpacked streams that files take, folder after folder: how many each folder holds,
  // and each stream's size and CRC-32 where the header holds one.
  std::vector<std::uint64_t> streamsInFolder;
  std::vector<std::uint64_t> streamSizes;
  std::vector<std::optional<std::uint32_t>> streamCrcs;
};

// A file, folder or deletion as the header lists it. Its name lies in SevenZipHeader::names;
// an entry takes a few bytes, so that a header listing millions of empty files stays small.
struct SevenZipEntry {
  std::uint32_t nameStart = 0;
  std::uint32_t nameSize = 0;
  bool hasStream : 1 = true;
  // No stream and not an empty file, as 7-Zip has it: a file's attributes do not count.
  bool isDirectory : 1 = false;
  bool isAnti : 1 = false;  // marks a deletion in an update: neither file nor directory
};

struct SevenZipHeader {
  // An encoded header holds only the streams of the header proper, to decode and parse again.
  bool encoded = false;
  SevenZipStreams streams;
  std::vector<SevenZipEntry> entries;
  std::string names;  // every entry's name, UTF-8 with '/' between folders, one after another
  std::string error;  // why the header cannot be read; empty when it can
  std::string_view name(const SevenZipEntry& entry) const {
    return std::string_view(names).substr(entry.nameStart, entry.nameSize);
  }
};

// Parses the next header. Packed streams must lie after the start header and before
// packLimit, where the next header starts. Every count is held to the bytes left in the header
// before anything is allocated for it.
SevenZipHeader ParseSevenZipHeader(std::span<const std::byte> header, std::uint64_t packLimit);

}  // namespace datutil
