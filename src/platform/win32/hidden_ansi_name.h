#pragma once

#include <string>
#include <string_view>

#include "platform/hidden_name.h"
#include "platform/win32/code_page.h"

namespace platform::win32 {

// HiddenNameBeside for a name in the ANSI code page. It is measured in UTF-8, whose bytes are
// never fewer than the UTF-16 units that NTFS counts: that also keeps the name within the limit
// of a Linux file system that Wine writes to.
inline std::string HiddenAnsiNameBeside(std::string_view mark, std::string_view name,
                                        std::string_view tail) {
  return AnsiFromText(
      *TextFromUtf8(HiddenNameBeside(mark, Utf8FromText(TextFromAnsi(name)), tail)));
}

}  // namespace platform::win32
