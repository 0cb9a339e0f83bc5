#include "platform/program_arguments.h"

#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <string>

namespace platform {
namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

}  // namespace

// The C runtime's argv went through the ANSI code page, which loses what it cannot hold.
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int at = 1; wide != nullptr && at < count; ++at) arguments.push_back(Utf8Of(wide[at]));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

}  // namespace platform
