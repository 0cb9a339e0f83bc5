#pragma once

#include <string_view>

namespace toolrun {

// Whose file names a name must fit. Linux takes any character in a name but '/'. Windows also
// refuses < > : " | ? * and drops a dot or a space that ends a name: a file asked for under such
// a name would be written under another, or elsewhere (y. as y, C:x in drive C's working
// folder, Sega: Genesis as a stream of the file Sega on NTFS), and said to be written as asked.
enum class FileNameRules { kLinux, kWindows };

#ifdef _WIN32
inline constexpr FileNameRules kSystemFileNameRules = FileNameRules::kWindows;
#else
inline constexpr FileNameRules kSystemFileNameRules = FileNameRules::kLinux;
#endif

// What a Windows file name may not hold, in the words that tell the user, after "with" or
// "without".
inline constexpr std::string_view kWindowsNameRule =
    "< > : \" | ? * or a dot or a space at its end";

// Whether the name of one file or folder names just that under the rules.
bool FitsFileName(std::u16string_view name, FileNameRules rules);

// Whether every name in the path, UTF-8, does: its folders' and its file's, split at '/' and, on
// Windows, at '\', "." and ".." aside. On Windows a drive's root (C:\) may lead the path, but not
// a drive alone (C:x), which names a file in the drive's working folder, wherever that is.
bool FitsPath(std::string_view path, FileNameRules rules);

}  // namespace toolrun
