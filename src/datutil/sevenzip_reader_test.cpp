#include "datutil/sevenzip_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "testing/sevenzip_writer.h"
#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace datutil {
namespace {

using testing::BuildSevenZip;
using testing::SevenZipPacking;
using testing::SevenZipTestEntry;

class SevenZipReaderTest : public ::testing::Test {
 protected:
  platform::RandomAccessFile& open(const std::string& bytes) {
    const std::string path = folder_.file("archive" + std::to_string(++count_) + ".7z");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    file_ = platform::RandomAccessFile::Open(path, error);
    if (!file_) throw std::runtime_error(error);
    return *file_;
  }

  // Each member's bytes as decoded, by name, or the error prefixed "error: " under "".
  std::map<std::string, std::string> decode(SevenZipArchive& archive) {
    std::map<std::string, std::string> members;
    for (std::size_t folder = 0; folder < archive.streams.folders.size(); ++folder) {
      const std::string error = ReadSevenZipFolder(
          *file_, archive, folder, buffers_,
          [&](const SevenZipMember& member, std::span<const std::byte> piece) {
            members[member.name].append(reinterpret_cast<const char*>(piece.data()), piece.size());
          });
      if (!error.empty()) return {{"", "error: " + error}};
    }
    return members;
  }

  platform::TempFolder folder_;
  SevenZipBuffers buffers_;
  std::unique_ptr<platform::RandomAccessFile> file_;
  int count_ = 0;
};

const std::vector<SevenZipTestEntry> kEntries = {
    {"a.bin", "first file"},
    {"folder", "", true},
    {"folder\\empty.bin", ""},
    {"folder/b.bin", std::string(150000, 'b')},
    {"c.txt", "x"},
};

TEST_F(SevenZipReaderTest, ListsEachMemberAndDecodesItsBytes) {
  for (const SevenZipPacking packing : {SevenZipPacking::kCopy, SevenZipPacking::kLzma2Stored}) {
    SevenZipArchive archive = ReadSevenZipArchive(open(BuildSevenZip(kEntries, packing)), buffers_);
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
    EXPECT_EQ(decode(archive), expected);
  }
}

TEST_F(SevenZipReaderTest, DamageLeavesTheArchiveWithAReason) {
  std::vector<SevenZipTestEntry> wrongCrc = kEntries;
  wrongCrc[3].declaredCrc = 1;
  SevenZipArchive archive =
      ReadSevenZipArchive(open(BuildSevenZip(wrongCrc, SevenZipPacking::kCopy)), buffers_);
  ASSERT_EQ(archive.error, "");
  EXPECT_EQ(decode(archive).at(""), "error: \"folder/b.bin\": CRC-32 disagrees with the header");

  const std::string sound = BuildSevenZip(kEntries, SevenZipPacking::kLzma2Stored);
  std::string badHeader = sound;
  badHeader[badHeader.size() - 3] ^= 1;
  EXPECT_EQ(ReadSevenZipArchive(open(badHeader), buffers_).error,
            "header's CRC fails: corrupt archive");
  EXPECT_EQ(ReadSevenZipArchive(open(sound.substr(0, sound.size() - 1)), buffers_).error,
            "header lies past the end of the file: truncated archive");
  EXPECT_EQ(ReadSevenZipArchive(open("PK\x03\x04 not at all"), buffers_).error,
            "too short to be a 7z archive");
}

}  // namespace
}  // namespace datutil
