#pragma once

#include <string_view>

namespace platform {

// Whether standard error is a terminal a person watches: on Windows, a console window.
bool StandardErrorIsTerminal();

// Writes UTF-8 text to standard error; a Windows console shows it as the characters it holds.
void WriteStandardError(std::string_view utf8);

}  // namespace platform
