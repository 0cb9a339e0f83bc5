// Reading an archive's directory and members from arbitrary bytes. Besides not crashing or
// looping, the reader must keep every member inside the file, and hand out no more bytes
// than a member declares.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "datutil/zip_reader.h"
#include "fuzz_support.h"
#include "platform/random_access_file.h"

namespace {

// The reader reads files, so each input becomes one, in a place of this process's own
// (told apart by an address, which differs from run to run), removed at the end.
struct InputFile {
  InputFile()
      : path(std::filesystem::temp_directory_path() /
             ("zip_reader_fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {}
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::filesystem::path path;
};

const std::filesystem::path& InputPath() {
  static const InputFile file;
  return file.path;
}

// Enough members to reach the interesting ones, few enough to keep each run short.
constexpr std::size_t kMembersRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(InputPath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string error;
  const auto archive = platform::RandomAccessFile::Open(InputPath(), error);
  fuzz::Require(archive != nullptr, "the input's file opens");
  const datutil::ZipDirectory directory = datutil::ReadZipDirectory(*archive);
  fuzz::Require(directory.error.empty() || directory.members.empty(),
                "a directory that cannot be read lists no members");
  fuzz::Require(directory.members.size() <= size / 46, "each member takes a directory entry");
  // Kept for the whole run, as each scanning thread keeps its own.
  static datutil::ZipReadBuffers buffers;
  for (std::size_t i = 0; i < directory.members.size() && i < kMembersRead; ++i) {
    const datutil::ZipMember& member = directory.members[i];
    fuzz::Require(member.localHeaderOffset + 30 <= size &&
                      member.compressedSize <= size - member.localHeaderOffset - 30,
                  "a member's data lies inside the file");
    std::uint64_t taken = 0;
    const std::string memberError =
        datutil::ReadZipMember(*archive, member, buffers, [&](std::span<const std::byte> bytes) {
          taken += bytes.size();
          fuzz::Require(taken <= member.size, "no more bytes than the member declares");
        });
    fuzz::Require(!memberError.empty() || taken == member.size,
                  "a member read whole gives exactly its declared size");
  }
  return 0;
}
