#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The system's wording for an error code in UTF-8, in the user's language, without its closing
// full stop and line end; "error N" where the system has none.
std::string SystemErrorText(DWORD code);

}  // namespace platform::win32
