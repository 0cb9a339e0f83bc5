// Reading an archive's directory and members from arbitrary bytes. Besides not crashing or
// looping, the reader must keep every member inside the file, accept no archive whose members
// overlap, and hand out no more bytes than a member declares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// Where each member lies, its local header through its data, found from the input's own
// bytes: in order of offset, each must end before the next begins.
bool MembersLieApart(const std::uint8_t* data, std::size_t size,
                     const std::vector<datutil::ZipMember>& members) {
  struct Extent {
    std::uint64_t start;
    std::uint64_t end;
  };
  std::vector<Extent> extents;
  for (const datutil::ZipMember& member : members) {
    const std::uint64_t start = member.localHeaderOffset;
    if (start + 30 > size) return false;
    const std::uint64_t dataStart = start + 30 + (data[start + 26] | data[start + 27] << 8) +
                                    (data[start + 28] | data[start + 29] << 8);
    extents.push_back({start, dataStart + member.compressedSize});
  }
  std::ranges::sort(extents, {}, &Extent::start);
  for (std::size_t i = 0; i < extents.size(); ++i) {
    const std::uint64_t next = i + 1 < extents.size() ? extents[i + 1].start : size;
    if (extents[i].end > next) return false;
  }
  return true;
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
  fuzz::Require(MembersLieApart(data, size, directory.members),
                "no two members of a readable archive overlap");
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
