#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "datutil/sevenzip_decoder.h"
#include "datutil/sevenzip_header.h"
#include "platform/random_access_file.h"

namespace datutil {

// The most a header may take, plain or once decoded: a header of 100,000 files takes a few MB.
constexpr std::uint64_t kMaxSevenZipHeaderSize = std::uint64_t{16} * 1024 * 1024;

constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);

// A file or folder of a 7z archive as its header lists it.
struct SevenZipMember {
  std::string name;  // UTF-8, '/' between folders
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  bool crcKnown = true;  // false when the header holds none: only decoding tells it
  bool isDirectory = false;
  std::size_t folder = kNoFolder;  // whose unpacked bytes hold it; none for an empty file
  std::size_t stream = 0;          // its place among all the archive's streams
};

struct SevenZipArchive {
  std::vector<SevenZipMember> members;  // in the header's order, anti-items left out
  SevenZipStreams streams;
  std::vector<std::size_t> streamMembers;  // the member each stream is
  std::vector<std::size_t> firstStreams;   // each folder's first stream
  std::string error;                       // why the archive cannot be read; empty when it can
};

// The name 7-Zip lists a member without one by, as `7zz a -si` makes it: the archive's file
// name without its extension, or with "~" after it when it has none.
std::string UnnamedMemberName(const std::string& archiveName);

// Reads the start header and the header, decoding it when it is encoded, and checks both CRCs;
// never reads outside the file or allocates for a size or count beyond what the file holds.
// A member without a name takes the one 7-Zip gives it from archiveName, the file's name.
SevenZipArchive ReadSevenZipArchive(platform::RandomAccessFile& file,
                                    const std::string& archiveName, SevenZipBuffers& buffers);

// Decodes one folder, handing each piece of each of its members to takeBytes, and checks each
// member's size and CRC-32 against the header, taking the CRC where the header holds none.
// Returns why the folder could not be read whole, or empty text; damage found in a member's
// bytes names that member.
std::string ReadSevenZipFolder(
    platform::RandomAccessFile& file, SevenZipArchive& archive, std::size_t folder,
    SevenZipBuffers& buffers,
    const std::function<void(const SevenZipMember&, std::span<const std::byte>)>& takeBytes);

}  // namespace datutil
