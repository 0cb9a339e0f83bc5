#include "platform/volume_trust.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

TEST(VolumeTrustTest, OnLinuxOnlyFileSystemsThatKeepStampsAreTrusted) {
  const std::vector<std::pair<const char*, std::uint64_t>> trusted = {
      {"ext4", 0xEF53},     {"xfs", 0x58465342}, {"btrfs", 0x9123683E},
      {"f2fs", 0xF2F52010}, {"zfs", 0x2FC12FC1}, {"bcachefs", 0xCA451A4E},
  };
  for (const auto& [name, magic] : trusted) {
    EXPECT_TRUE(LinuxFileSystemKeepsStamps(magic)) << name;
  }
  const std::vector<std::pair<const char*, std::uint64_t>> untrusted = {
      {"vfat", 0x4D44},         {"exfat", 0x2011BAB0},     {"every FUSE mount", 0x65735546},
      {"squashfs", 0x73717368}, {"iso9660", 0x9660},       {"udf", 0x15013346},
      {"nfs", 0x6969},          {"cifs", 0xFF534D42},      {"smb2", 0xFE534D42},
      {"9p", 0x01021997},       {"overlayfs", 0x794C7630}, {"ntfs3", 0x7366746E},
      {"unknown", 0},           {"unknown", 0x12345678},   {"tmpfs", 0x01021994},
  };
  for (const auto& [name, magic] : untrusted) {
    EXPECT_FALSE(LinuxFileSystemKeepsStamps(magic)) << name;
  }
}

TEST(VolumeTrustTest, OnWindowsOnlyLocalNtfsAndRefsAreTrusted) {
  struct Case {
    std::string fileSystem;
    bool remote;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"NTFS", false, true},   {"ReFS", false, true},  {"NTFS", true, false},
      {"ReFS", true, false},   {"FAT", false, false},  {"FAT32", false, false},
      {"exFAT", false, false}, {"CDFS", false, false}, {"UDF", false, false},
      {"ntfs", false, false},  {"", false, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(WindowsFileSystemKeepsStamps(test.fileSystem, test.remote), test.trusted)
        << test.fileSystem << (test.remote ? " remote" : " local");
  }
}

// A page written through a mapping is stamped only once written back: at most the expiry
// after it was dirtied, and a flusher's wake later.
TEST(VolumeTrustTest, OnLinuxAMappedWriteShowsWithinTheWritebackDelayOrAMinute) {
  using std::chrono::seconds;
  struct Case {
    std::optional<std::int64_t> expire;
    std::optional<std::int64_t> writeback;
    std::optional<seconds> lag;
  };
  const std::vector<Case> cases = {
      {3000, 500, seconds(60)},  // the kernel's defaults: 35 s, under a minute
      {6000, 500, seconds(65)},  // laptop-mode tools set longer
      {6000, 1, seconds(61)},    // a part of a second counts whole
      {0, 500, seconds(60)},     // expired at once: the next wake
      {3000, 0, std::nullopt},   // the flusher never wakes
      {std::nullopt, 500, std::nullopt},
      {3000, std::nullopt, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(LinuxMappedWriteLag(test.expire, test.writeback), test.lag)
        << test.expire.value_or(-1) << " " << test.writeback.value_or(-1);
  }
}

}  // namespace
}  // namespace platform
