#include "platform/volume_trust.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

TEST(VolumeTrustTest, OnLinuxOnlyFileSystemsThatKeepStampsAreTrusted) {
  const std::vector<std::pair<const char*, std::uint64_t>> trusted = {
      {"ext4", 0xEF53},      {"xfs", 0x58465342}, {"btrfs", 0x9123683E},    {"f2fs", 0xF2F52010},
      {"tmpfs", 0x01021994}, {"zfs", 0x2FC12FC1}, {"bcachefs", 0xCA451A4E},
  };
  for (const auto& [name, magic] : trusted) {
    EXPECT_TRUE(LinuxFileSystemKeepsStamps(magic)) << name;
  }
  const std::vector<std::pair<const char*, std::uint64_t>> untrusted = {
      {"vfat", 0x4D44},         {"exfat", 0x2011BAB0},     {"every FUSE mount", 0x65735546},
      {"squashfs", 0x73717368}, {"iso9660", 0x9660},       {"udf", 0x15013346},
      {"nfs", 0x6969},          {"cifs", 0xFF534D42},      {"smb2", 0xFE534D42},
      {"9p", 0x01021997},       {"overlayfs", 0x794C7630}, {"ntfs3", 0x7366746E},
      {"unknown", 0},           {"unknown", 0x12345678},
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

}  // namespace
}  // namespace platform
