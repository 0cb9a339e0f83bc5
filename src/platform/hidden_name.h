#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest file name that common file systems take: 255 bytes on ext4, 255 UTF-16 units
// on NTFS, which a name of as many bytes never passes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The name of a hidden file of the tool's own beside the file named name: mark (such as a
// leading '.') and tail around that name. Where that would pass the name limit, the name is cut
// short, never within a UTF-8 character, and a digest of the whole name follows the cut, so
// that two long names that differ only past it still give two hidden names.
std::string HiddenNameBeside(std::string_view mark, std::string_view name, std::string_view tail);

}  // namespace platform
