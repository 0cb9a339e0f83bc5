#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest file name that common file systems take: 255 bytes on ext4, 255 UTF-16 units
// on NTFS, which a name of as many bytes never passes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// What begins the name of a hidden file of the tool's own: a dot hides it on Linux; Windows
// hides no name, and a tilde sets it apart as other programs' temporary files are.
#ifdef _WIN32
inline constexpr std::string_view kHiddenMark = "~";
#else
inline constexpr std::string_view kHiddenMark = ".";
#endif

// The name of a hidden file of the tool's own beside the file named name: mark (such as a
// leading '.') and tail around that name. Where that would pass the name limit, the name is cut
// short, never within a UTF-8 character, and a digest of the whole name follows the cut, so
// that two long names that differ only past it still give two hidden names.
std::string HiddenNameBeside(std::string_view mark, std::string_view name, std::string_view tail);

// The tail of the hidden file that a replacement writes before it takes a file's place:
// ".PID.N.tmp", with the writer's process id and a count of its own.
std::string ReplacementTail(unsigned long process, unsigned count);

// The process id in the tail of a replacement's hidden file of that name, so that one a killed
// run left can be told from one a run still writes; 0 for a name without such a tail.
unsigned long ReplacementWriter(std::string_view hiddenName);

// The same, for a hidden file of that name only where a replacement of the file named name
// wrote it, with the mark given: another file's replacement, or any other name, gives 0.
unsigned long ReplacementWriterOf(std::string_view hiddenName, std::string_view mark,
                                  std::string_view name);

}  // namespace platform
