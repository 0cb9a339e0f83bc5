// Reading a 7z archive and decoding its folders from arbitrary bytes. Besides not crashing or
// looping, the reader must hand each member no more bytes than the header declares for it, and
// exactly that many when it reads a folder whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datutil/sevenzip_reader.h"
#include "fuzz_support.h"
#include "platform/random_access_file.h"

namespace {

// Enough to reach the interesting folders and bytes, little enough to keep each run short: a
// small input may declare, and decode to, gigabytes.
constexpr std::size_t kFoldersRead = 4;
constexpr std::uint64_t kBytesRead = std::uint64_t{4} * 1024 * 1024;

struct EnoughRead {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::InputFile input("sevenzip_decoder_fuzz");
  std::string error;
  const auto file = platform::RandomAccessFile::Open(input.holding(data, size), error);
  fuzz::Require(file != nullptr, "the input's file opens");
  // Kept for the whole run, as each scanning thread keeps its own.
  static datutil::SevenZipBuffers buffers;
  datutil::SevenZipArchive archive = datutil::ReadSevenZipArchive(*file, "fuzz.7z", buffers);
  fuzz::Require(archive.error.empty() || archive.members.empty(),
                "an archive that cannot be read lists no members");
  for (std::size_t folder = 0; folder < archive.streams.folders.size() && folder < kFoldersRead;
       ++folder) {
    std::vector<std::uint64_t> taken(archive.members.size());
    std::uint64_t total = 0;
    try {
      error = datutil::ReadSevenZipFolder(
          *file, archive, folder, buffers,
          [&](const datutil::SevenZipMember& member, std::span<const std::byte> bytes) {
            fuzz::Require(member.folder == folder, "a member's bytes come from its folder");
            std::uint64_t& count =
                taken[static_cast<std::size_t>(&member - archive.members.data())];
            count += bytes.size();
            fuzz::Require(count <= member.size, "no more bytes than the member declares");
            total += bytes.size();
            if (total > kBytesRead) throw EnoughRead{};
          });
    } catch (const EnoughRead&) {
      continue;
    }
    if (!error.empty()) continue;
    for (std::size_t i = 0; i < archive.members.size(); ++i) {
      const datutil::SevenZipMember& member = archive.members[i];
      fuzz::Require(member.folder != folder || taken[i] == member.size,
                    "a folder read whole gives each member exactly its size");
    }
  }
  return 0;
}
