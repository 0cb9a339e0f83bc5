#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Entry lines like those of a merged arcade list: ROM names, titles, years, makers, clones,
// categories and versions, about one entry in eight with non-ASCII text.
std::vector<std::u16string> RealisticEntries(size_t count);

// What the text of the entries takes as UTF-16, the form in which the editor holds it.
size_t Utf16Bytes(const std::vector<std::u16string>& entries);

}  // namespace bench
