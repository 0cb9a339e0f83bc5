#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The dat tool works in UTF-8; these bring the names it meets there.

// Strict UTF-8: no overlong forms, surrogates or code points beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Names inside a zip archive that it does not mark as UTF-8 are in code page 437, as the zip
// format defines.
std::string Utf8FromCodePage437(std::string_view bytes);

// A file or folder name as the platform gives it. On Linux, a name that is not valid UTF-8 is
// read as Windows-1252, as DatDesk reads lists; on Windows, names come from the wide API.
std::string Utf8FromFileName(const std::filesystem::path& name);

}  // namespace platform
