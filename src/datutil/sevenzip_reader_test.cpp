/*
 * Tests the 7z reader on archives that the test writer builds in memory. Each read writes the
 * bytes to a fresh temporary file and lists its header with ReadSevenZipArchive; decode then runs
 * ReadSevenZipFolder over every folder and gathers the pieces by member name. The tests cover
 * listing and decoding under copy and LZMA2 packing, damage in the header and in member bytes,
 * encoded headers with bad LZMA properties, the name given to an unnamed member, and the merging
 * of repeated members that hold no data.
 */
#include "datutil/sevenzip_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/sevenzip_writer.h"
#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace datutil {
namespace {

using testing::BuildSevenZip;
using testing::SevenZipNumber;
using testing::SevenZipPacking;
using testing::SevenZipTestEntry;

class SevenZipReaderTest : public ::testing::Test {
 protected:
  // Every archive is read as "game.7z", so an unnamed member comes out as "game".
  SevenZipArchive read(const std::string& bytes) {
    return ReadSevenZipArchive(open(bytes), "game.7z", buffers_);
  }

  platform::RandomAccessFile& open(const std::string& bytes) {
    // The counter numbers the files archive1.7z, archive2.7z and so on, so each read gets a file
    // of its own.
    const std::string path = folder_.file("archive" + std::to_string(++count_) + ".7z");
    // The temporary stream is flushed and closed at the end of this statement, before Open reads
    // the file.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    file_ = platform::RandomAccessFile::Open(path, error);
    if (!file_) throw std::runtime_error(error);
    // The reference stays good only until the next open replaces file_, so decode must follow the
    // read it belongs to.
    return *file_;
  }

  // Each member's bytes as decoded, by name, or the error prefixed "error: " under "".
  std::map<std::string, std::string> decode(SevenZipArchive& archive) {
    std::map<std::string, std::string> members;
    for (std::size_t folder = 0; folder < archive.streams.folders.size(); ++folder) {
      const std::string error = ReadSevenZipFolder(
          *file_, archive, folder, buffers_,
          [&](const SevenZipMember& member, std::span<const std::byte> piece) {
            // Pieces come in order, so appending rebuilds each member's bytes whole.
            members[member.name].append(reinterpret_cast<const char*>(piece.data()), piece.size());
          });
      // The first failing folder ends decoding, and the result is then only its error.
      if (!error.empty()) return {{"", "error: " + error}};
    }
    return members;
  }

  platform::TempFolder folder_;
  SevenZipBuffers buffers_;
  std::unique_ptr<platform::RandomAccessFile> file_;
  int count_ = 0;
};

// The backslash in "folder\\empty.bin" is expected to read back as '/', and true marks "folder" as
// a directory.
const std::vector<SevenZipTestEntry> kEntries = {
    {"a.bin", "first file"},
    {"folder", "", true},
    {"folder\\empty.bin", ""},
    {"folder/b.bin", std::string(150000, 'b')},
    {"c.txt", "x"},
};

TEST_F(SevenZipReaderTest, ListsEachMemberAndDecodesItsBytes) {
  // Both packings must give the same listing and the same bytes.
  for (const SevenZipPacking packing : {SevenZipPacking::kCopy, SevenZipPacking::kLzma2Stored}) {
    SevenZipArchive archive = read(BuildSevenZip(kEntries, packing));
    ASSERT_EQ(archive.error, "");
    ASSERT_EQ(archive.members.size(), 5u);
    EXPECT_EQ(archive.members[2].name, "folder/empty.bin");
    EXPECT_EQ(archive.members[2].folder, kNoFolder);
    EXPECT_FALSE(archive.members[2].isDirectory);
    EXPECT_TRUE(archive.members[1].isDirectory);
    EXPECT_EQ(archive.members[3].size, 150000u);
    EXPECT_EQ(archive.members[3].crc32, testing::Crc32(kEntries[3].data));
    const std::map<std::string, std::string> expected = {
        {"a.bin", "first file"}, {"folder/b.bin", kEntries[3].data}, {"c.txt", "x"}};
    // The directory and the empty file lie in no folder, so they never reach takeBytes and are
    // missing from the map.
    EXPECT_EQ(decode(archive), expected);
  }
}

TEST_F(SevenZipReaderTest, DamageLeavesTheArchiveWithAReason) {
  std::vector<SevenZipTestEntry> wrongCrc = kEntries;
  // Only the CRC in the header is wrong, so the header still reads and the fault shows only when
  // b.bin is decoded.
  wrongCrc[3].declaredCrc = 1;
  SevenZipArchive archive = read(BuildSevenZip(wrongCrc, SevenZipPacking::kCopy));
  ASSERT_EQ(archive.error, "");
  EXPECT_EQ(decode(archive).at(""), "error: \"folder/b.bin\": CRC-32 disagrees with the header");

  const std::string sound = BuildSevenZip(kEntries, SevenZipPacking::kLzma2Stored);
  std::string badHeader = sound;
  // The header sits at the end of the file, so a flipped bit three bytes from the end falls inside
  // it and fails its CRC.
  badHeader[badHeader.size() - 3] ^= 1;
  EXPECT_EQ(read(badHeader).error, "header's CRC fails: corrupt archive");
  EXPECT_EQ(read(sound.substr(0, sound.size() - 1)).error,
            "header lies past the end of the file: truncated archive");
  EXPECT_EQ(read("PK\x03\x04 not at all").error, "too short to be a 7z archive");

  // Damage in a member's bytes names the member.
  std::string badChunk = sound;
  // This is the first byte after the start header, where the packed data begins. Changing it
  // leaves the header whole but breaks the first LZMA2 chunk, which belongs to a.bin.
  badChunk[kSevenZipStartSize] = '\x05';
  archive = read(badChunk);
  ASSERT_EQ(archive.error, "");
  EXPECT_EQ(decode(archive).at(""), "error: \"a.bin\": LZMA2 chunk damaged: corrupt archive");
}

// An encoded header packed by LZMA with the properties given, over the archive's first bytes.
std::string LzmaEncodedHeader(const std::string& properties, std::size_t packed) {
  // Only the properties and the packed size vary; every other byte is fixed.
  std::string header("\x17\x06", 2);
  header += SevenZipNumber(0) + SevenZipNumber(1) + "\x09" + SevenZipNumber(packed);
  header += std::string("\x00\x07\x0B", 3) + SevenZipNumber(1) + std::string(1, '\0');
  header += SevenZipNumber(1) + "\x23\x03\x01\x01" + SevenZipNumber(properties.size());
  header += properties + "\x0C" + SevenZipNumber(1000) + std::string(2, '\0');
  return header;
}

TEST_F(SevenZipReaderTest, AnEncodedHeaderOfDamagedPropertiesIsAReason) {
  const std::vector<SevenZipTestEntry> packed = {{"x", std::string(100, 'x')}};
  const struct {
    std::string properties;
    const char* error;
  } cases[] = {
      {std::string("\xE1\x00\x00\x01\x00", 5), "header: LZMA properties damaged: corrupt archive"},
      {std::string("\x5D\x00\x04\x00\x00", 5), "header: LZMA data damaged: corrupt archive"},
      {std::string("\x5D\x00\x00\x00\x60", 5),
       "header: 7z dictionary of 1610612736 bytes is larger than 1073741824 bytes: not read"},
  };
  for (const auto& test : cases) {
    // A packed size of 100 matches the 100 bytes of member "x", so the header decoder reads real
    // bytes with the given properties.
    const std::string archive =
        BuildSevenZip(packed, SevenZipPacking::kCopy, LzmaEncodedHeader(test.properties, 100));
    EXPECT_EQ(read(archive).error, test.error);
  }
}

TEST_F(SevenZipReaderTest, AMemberWithoutANameIsNamedAs7ZipListsIt) {
  const std::string archive = BuildSevenZip({{"", "from standard input"}}, SevenZipPacking::kCopy);
  // The cases show that the extension is dropped whatever its case, that only the last extension
  // goes, and that a name that is all extension gets "~" added.
  for (const auto& [file, member] : std::map<std::string, std::string>{
           {"game.7z", "game"}, {"Game.Disc.7Z", "Game.Disc"}, {".7z", ".7z~"}}) {
    const SevenZipArchive read = ReadSevenZipArchive(open(archive), file, buffers_);
    ASSERT_EQ(read.members.size(), 1u);
    EXPECT_EQ(read.members[0].name, member);
  }
}

// Files without data of one name and kind are one ROM or folder however often the header lists
// them, so that a few bytes of packed header cannot make millions of members; files with data
// are each their own.
TEST_F(SevenZipReaderTest, FilesWithoutDataOfOneNameAndKindAreTakenOnce) {
  // The two unnamed empty files merge into one "game", the two empty "e" into one, and the two "d"
  // directories into one. The two "e" files with data stay apart, and neither merges with the
  // empty "e".
  const std::string archive = BuildSevenZip({{"", ""},
                                             {"e", ""},
                                             {"", ""},
                                             {"d", "", true},
                                             {"e", ""},
                                             {"d", "", true},
                                             {"e", "data"},
                                             {"e", "data"}},
                                            SevenZipPacking::kCopy);
  const SevenZipArchive read = ReadSevenZipArchive(open(archive), "game.7z", buffers_);
  ASSERT_EQ(read.error, "");
  std::vector<std::pair<std::string, std::uint64_t>> members;
  for (const SevenZipMember& member : read.members) members.emplace_back(member.name, member.size);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"game", 0}, {"e", 0}, {"d", 0}, {"e", 4}, {"e", 4}};
  EXPECT_EQ(members, expected);
  // Only the two files with data have streams; their indexes count members after merging, so they
  // are 3 and 4.
  EXPECT_EQ(read.streamMembers, (std::vector<std::size_t>{3, 4}));
}

}  // namespace
}  // namespace datutil
