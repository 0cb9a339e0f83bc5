#include "datutil/sevenzip_header.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/sevenzip_writer.h"
#include "testing/zip_writer.h"

namespace datutil {
namespace {

using testing::BuildSevenZip;
using testing::SevenZipHeaderOf;
using testing::SevenZipNumber;
using testing::SevenZipPacking;
using testing::SevenZipTestEntry;

std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

const std::vector<SevenZipTestEntry> kEntries = {
    {"a.bin", "first file"},  {"folder", "", true},
    {"folder/empty.bin", ""}, {"folder/b.bin", std::string(70000, 'b')},
    {"ünï 😀.txt", "x"},
};

SevenZipHeader Parse(const std::string& header) {
  return ParseSevenZipHeader(Bytes(header), std::uint64_t{1} << 40);
}

TEST(SevenZipStartTest, TakesOnlyASoundStartHeaderWhoseNextHeaderLiesInTheFile) {
  const std::string archive = BuildSevenZip(kEntries, SevenZipPacking::kCopy);
  const SevenZipStart start = ParseSevenZipStart(Bytes(archive), archive.size());
  ASSERT_EQ(start.error, "");
  EXPECT_EQ(start.nextOffset + start.nextSize, archive.size());
  const struct {
    std::size_t at;
    char value;
    const char* error;
  } faults[] = {
      {0, 'Z', "no 7z signature: not a 7z archive"},
      {6, '\x01', "7z version 1 is not supported"},
      {8, '\x00', "start header's CRC fails: corrupt archive"},
  };
  for (const auto& fault : faults) {
    std::string broken = archive;
    broken[fault.at] = fault.value;
    EXPECT_EQ(ParseSevenZipStart(Bytes(broken), broken.size()).error, fault.error) << fault.at;
  }
  EXPECT_EQ(ParseSevenZipStart(Bytes(archive), archive.size() - 1).error,
            "header lies past the end of the file: truncated archive");
  EXPECT_EQ(ParseSevenZipStart(Bytes(archive.substr(0, 20)), archive.size()).error,
            "no 7z signature: not a 7z archive");
}

TEST(SevenZipHeaderTest, ListsFilesFoldersAndEmptyFilesWithTheirStreams) {
  const SevenZipHeader header = Parse(SevenZipHeaderOf(kEntries, SevenZipPacking::kLzma2Stored));
  ASSERT_EQ(header.error, "");
  ASSERT_EQ(header.entries.size(), 5u);
  EXPECT_EQ(header.entries[4].name, "ünï 😀.txt");
  EXPECT_TRUE(header.entries[1].isFolder);
  EXPECT_FALSE(header.entries[1].hasStream);
  EXPECT_FALSE(header.entries[2].isFolder);
  EXPECT_FALSE(header.entries[2].hasStream);
  EXPECT_TRUE(header.entries[3].hasStream);
  ASSERT_EQ(header.streams.folders.size(), 1u);
  const SevenZipFolder& folder = header.streams.folders[0];
  EXPECT_EQ(folder.coders[0].method, kSevenZipLzma2);
  EXPECT_EQ(folder.unpackSize(), 70011u);
  EXPECT_EQ(folder.packStart, kSevenZipStartSize);
  EXPECT_EQ(header.streams.streamSizes, (std::vector<std::uint64_t>{10, 70000, 1}));
  ASSERT_EQ(header.streams.streamCrcs.size(), 3u);
  EXPECT_EQ(header.streams.streamCrcs[0], testing::Crc32("first file"));
}

TEST(SevenZipHeaderTest, EveryCutOfAHeaderIsRefusedWithAReason) {
  const std::string header = SevenZipHeaderOf(kEntries, SevenZipPacking::kCopy);
  for (std::size_t size = 0; size < header.size(); ++size) {
    EXPECT_NE(Parse(header.substr(0, size)).error, "") << size;
  }
}

// Each count claims more than the header could hold: refused before anything is allocated.
TEST(SevenZipHeaderTest, CountsBeyondTheHeadersSizeAreRefused) {
  const std::string huge = SevenZipNumber(std::uint64_t{1} << 40);
  const struct {
    const char* what;
    std::string header;
    const char* error;
  } cases[] = {
      {"files", std::string("\x01\x05") + huge + std::string(8, '\0'),
       "header counts more items than it holds: corrupt archive"},
      {"packed streams", std::string("\x01\x04\x06") + SevenZipNumber(0) + huge,
       "header counts more items than it holds: corrupt archive"},
      {"folders", std::string("\x01\x04\x07\x0B", 4) + huge,
       "header counts more items than it holds: corrupt archive"},
      {"packed data past the header",
       std::string("\x01\x04\x06") + SevenZipNumber(0) + SevenZipNumber(1) + "\x09" + huge + '\0',
       "packed streams run past the header: truncated or corrupt archive"},
      {"a coder's streams",
       std::string("\x01\x04\x06\x00\x01\x09\x01\x00\x07\x0B\x01\x00\x01\x11\x00", 15) + huge +
           huge,
       "coder with too many streams: corrupt archive"},
  };
  for (const auto& hostile : cases) {
    const SevenZipHeader header =
        ParseSevenZipHeader(Bytes(hostile.header), kSevenZipStartSize + 100);
    EXPECT_EQ(header.error, hostile.error) << hostile.what;
  }
}

}  // namespace
}  // namespace datutil
