#include "platform/process.h"

#include <windows.h>

#include <vector>

#include "platform/win32/code_page.h"

namespace platform {
namespace {

constexpr WORD kShowForceMinimize = 11;

}  // namespace

// The tool's arguments are parsed from the command line by its own C runtime, so the line
// goes to it exactly as built. Text that the ANSI code page cannot hold would reach the tool
// changed, naming other files and folders, so such a line is not started at all.
bool StartDetachedProcess(const ProcessStart& start) {
  std::string commandLine = win32::AnsiFromText(start.commandLine);
  const std::string workingDirectory = win32::AnsiFromText(start.workingDirectory);
  if (win32::TextFromAnsi(commandLine) != start.commandLine ||
      win32::TextFromAnsi(workingDirectory) != start.workingDirectory) {
    return false;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.wShowWindow = kShowForceMinimize;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                     nullptr, workingDirectory.c_str(), &startup, &process);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::u16string ApplicationFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  // A path that does not fit is cut short and fills the buffer.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  const std::u16string file(reinterpret_cast<const char16_t*>(path.data()), length);
  return file.substr(0, file.find_last_of(u'\\'));
}

char16_t PathSeparator() { return u'\\'; }

}  // namespace platform
