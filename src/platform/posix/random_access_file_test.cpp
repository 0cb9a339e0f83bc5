#include "platform/random_access_file.h"

#include <gtest/gtest.h>

#include <cstddef>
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

}  // namespace
}  // namespace platform
