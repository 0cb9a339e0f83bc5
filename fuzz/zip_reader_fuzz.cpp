// Reading an archive's directory and members from arbitrary bytes. Besides not crashing or
// looping, the reader must keep every member inside the file, accept no archive whose members
// overlap by their directory entries, read no member whose data runs into another, and hand out
// no more bytes than a member declares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datutil/zip_reader.h"
#include "fuzz_support.h"
#include "platform/random_access_file.h"

namespace {

// Where each member must end, found from the members' offsets alone: at the next member's
// local header in order of offset, the last one at the end of the file.
std::vector<std::uint64_t> MemberEnds(const std::vector<datutil::ZipMember>& members,
                                      std::size_t size) {
  std::vector<std::size_t> byOffset(members.size());
  for (std::size_t i = 0; i < byOffset.size(); ++i) byOffset[i] = i;
  std::ranges::stable_sort(byOffset, {},
                           [&](std::size_t i) { return members[i].localHeaderOffset; });
  std::vector<std::uint64_t> ends(members.size(), size);
  for (std::size_t at = 0; at + 1 < byOffset.size(); ++at) {
    ends[byOffset[at]] = members[byOffset[at + 1]].localHeaderOffset;
  }
  return ends;
}

// What the directory tells: each member's local header, without its own name and extra field,
// and its data fit before its end, and the reader holds the data to no later limit.
bool EntriesLieApart(const std::vector<datutil::ZipMember>& members,
                     const std::vector<std::uint64_t>& ends) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    const datutil::ZipMember& member = members[i];
    if (member.localHeaderOffset + 30 + member.compressedSize > ends[i]) return false;
    if (member.dataLimit > ends[i]) return false;
  }
  return true;
}

// What only the local header tells, in the input's own bytes: where the data starts.
bool DataEndsBefore(const std::uint8_t* data, std::size_t size, const datutil::ZipMember& member,
                    std::uint64_t end) {
  const std::uint64_t start = member.localHeaderOffset;
  if (start + 30 > size) return false;
  const std::uint64_t dataStart = start + 30 + (data[start + 26] | data[start + 27] << 8) +
                                  (data[start + 28] | data[start + 29] << 8);
  return dataStart + member.compressedSize <= end;
}

// Enough members to reach the interesting ones, few enough to keep each run short.
constexpr std::size_t kMembersRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::InputFile input("zip_reader_fuzz");
  std::string error;
  const auto archive = platform::RandomAccessFile::Open(input.holding(data, size), error);
  fuzz::Require(archive != nullptr, "the input's file opens");
  const datutil::ZipDirectory directory = datutil::ReadZipDirectory(*archive);
  fuzz::Require(directory.error.empty() || directory.members.empty(),
                "a directory that cannot be read lists no members");
  fuzz::Require(directory.members.size() <= size / 46, "each member takes a directory entry");
  const std::vector<std::uint64_t> ends = MemberEnds(directory.members, size);
  fuzz::Require(EntriesLieApart(directory.members, ends),
                "no two members of a readable archive overlap by their entries");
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
    fuzz::Require(!memberError.empty() || DataEndsBefore(data, size, member, ends[i]),
                  "a member read whole overlaps no other");
  }
  return 0;
}
