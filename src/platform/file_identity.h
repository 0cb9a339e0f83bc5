#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <tuple>

namespace platform {

// Which file a name leads to, whatever the name: the device and inode on Linux, the volume
// serial number and file index on Windows. Two names are one file when these are equal.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
  bool operator<(const FileIdentity& other) const {
    return std::tie(volume, index) < std::tie(other.volume, other.index);
  }
};

// Follows links; empty when nothing is there or it cannot be looked at.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Whether two full paths of files not there yet would name one file: on Windows, whose file
// names are without regard to case, also when they differ only in case.
bool NameOneFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace platform
