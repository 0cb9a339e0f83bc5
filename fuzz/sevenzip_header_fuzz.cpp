// Parsing a 7z archive's start header and header from arbitrary bytes. Besides not crashing or
// allocating beyond the input, the parser must give either a reason or a header whose parts
// agree: every packed stream inside the archive, each file with data one stream and never a
// directory, each name its own, and the streams of each folder adding up to what the folder
// unpacks to.

#include <cstddef>
#include <cstdint>
#include <span>

#include "datutil/sevenzip_header.h"
#include "fuzz_support.h"

namespace {

// Where the header would start in a file as large as the input and its packed streams.
constexpr std::uint64_t kPackLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::as_bytes(std::span(data, size));
  const datutil::SevenZipStart start = datutil::ParseSevenZipStart(bytes, size);
  fuzz::Require(!start.error.empty() || start.nextOffset + start.nextSize <= size,
                "a start header taken points inside the file");
  const datutil::SevenZipHeader header = datutil::ParseSevenZipHeader(bytes, kPackLimit);
  if (!header.error.empty()) {
    fuzz::Require(header.entries.empty() && header.streams.folders.empty(),
                  "a header refused lists nothing");
    return 0;
  }
  fuzz::Require(header.entries.size() <= size, "each entry takes a byte of the header");
  const datutil::SevenZipStreams& streams = header.streams;
  std::uint64_t packed = datutil::kSevenZipStartSize;
  for (const std::uint64_t packSize : streams.packSizes) packed += packSize;
  fuzz::Require(packed <= kPackLimit, "the packed streams lie before the header");
  std::size_t withData = 0;
  for (const datutil::SevenZipEntry& entry : header.entries) {
    withData += entry.hasStream ? 1 : 0;
    fuzz::Require(!entry.hasStream || !entry.isDirectory, "a member with data is a file");
    fuzz::Require(entry.nameStart <= header.names.size() &&
                      entry.nameSize <= header.names.size() - entry.nameStart,
                  "each entry's name lies among the names");
  }
  fuzz::Require(header.encoded || withData == streams.streamSizes.size(),
                "each file with data is one stream");
  fuzz::Require(streams.streamSizes.size() == streams.streamCrcs.size(),
                "each stream has its place for a CRC");
  std::size_t stream = 0;
  for (std::size_t folder = 0; folder < streams.folders.size(); ++folder) {
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < streams.streamsInFolder[folder]; ++i) {
      fuzz::Require(stream < streams.streamSizes.size(), "the folders' streams are all listed");
      total += streams.streamSizes[stream++];
    }
    fuzz::Require(
        streams.streamsInFolder[folder] == 0 || total == streams.folders[folder].unpackSize(),
        "a folder's streams add up to what it unpacks to");
  }
  return 0;
}
