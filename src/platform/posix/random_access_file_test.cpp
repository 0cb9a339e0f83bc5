#include "platform/random_access_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/page_cache.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// Bytes that tell one offset from another, over several pages.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  return bytes;
}

std::string ReadAt(RandomAccessFile& file, std::uint64_t offset, std::size_t size) {
  std::vector<std::byte> buffer(size);
  std::string error;
  const std::int64_t count = file.readAt(offset, buffer, error);
  EXPECT_EQ(error, "");
  if (count < 0) return {};
  return {reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count)};
}

// A read first asks for what the cache holds, then waits for the rest: the bytes must come out
// the same whichever part was cached, and the file must tell whether a read waited.
TEST(RandomAccessFileTest, ReadsTheSameFromTheCacheAndFromTheDisk) {
  TempFolder folder;
  const std::string path = folder.file("data");
  const std::string bytes = Pattern(64 * 1024 + 123);
  std::ofstream(path, std::ios::binary) << bytes;
  DropFromPageCache(path);
  std::string error;
  auto cold = RandomAccessFile::Open(path, error);
  ASSERT_TRUE(cold) << error;
  cold->noticeDiskWaits();
  EXPECT_FALSE(cold->waitedOnDisk());
  EXPECT_EQ(ReadAt(*cold, 5000, 100), bytes.substr(5000, 100));  // now partly cached
  EXPECT_TRUE(cold->waitedOnDisk());
  EXPECT_EQ(ReadAt(*cold, 0, bytes.size() + 10), bytes);  // to the end, and past it

  auto warm = RandomAccessFile::Open(path, error);
  ASSERT_TRUE(warm) << error;
  warm->noticeDiskWaits();
  EXPECT_EQ(ReadAt(*warm, 0, bytes.size()), bytes);
  EXPECT_FALSE(warm->waitedOnDisk());
}

// The size a file had when opened bounds every read: a file cut short or grown since fails the
// reads that find it so, naming both counts, while reads that find nothing amiss still serve.
TEST(RandomAccessFileTest, AFileNoLongerOfItsOpenedSizeFailsTheReadsThatFindIt) {
  struct Case {
    std::size_t sizeNow;
    std::uint64_t offset;
    std::size_t length;
    std::string error;
  };
  const Case cases[] = {
      {48, 0, 2000, "ends early: read 48 of 2000 bytes"},
      {48, 1000, 10, "ends early: read 1000 of 2000 bytes"},
      {48, 0, 40, ""},
      {2001, 0, 4000, "goes on past the 2000 bytes it had when opened"},
      {2001, 1990, 10, "goes on past the 2000 bytes it had when opened"},
      {2001, 0, 1999, ""},
  };
  const std::string bytes = Pattern(2000);
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.sizeNow) + " bytes, " + std::to_string(test.length) +
                 " read at " + std::to_string(test.offset));
    TempFolder folder;
    const std::string path = folder.file("data");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    auto file = RandomAccessFile::Open(path, error);
    ASSERT_TRUE(file) << error;
    std::filesystem::resize_file(path, test.sizeNow);
    std::vector<std::byte> buffer(test.length);
    const std::int64_t count = file->readAt(test.offset, buffer, error);
    EXPECT_EQ(error, test.error);
    EXPECT_EQ(count, test.error.empty() ? static_cast<std::int64_t>(test.length) : -1);
  }
}

}  // namespace
}  // namespace platform
