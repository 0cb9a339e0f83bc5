#include "platform/program_arguments.h"

#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <string>

#include "platform/win32/code_page.h"

namespace platform {

// The C runtime's argv went through the ANSI code page, which loses what it cannot hold.
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int at = 1; wide != nullptr && at < count; ++at) {
    arguments.push_back(win32::Utf8FromText(win32::TextOf(wide[at])));
  }
  LocalFree(wide);
  return arguments;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

}  // namespace platform
