#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Which file a name leads to, whatever the name: the device and inode on Linux, the volume
// serial number and file index on Windows. Two names are one file when these are equal.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// Follows links; empty when nothing is there or it cannot be looked at.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

}  // namespace platform
