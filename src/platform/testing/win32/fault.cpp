#include "testing/fault.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// How the child learns its action and the event by which it says the action starts.
constexpr char kChildSwitch[] = "--datdesk-child-action=";
// The exit code a killed child ends with, which the action's own end never gives.
constexpr UINT kKilledExitCode = 0xDEAD;

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

// Windows cannot fork: the child is this program started afresh, which runs the action it is
// named on its command line and signals an inherited event once the action is ready to start.
bool RunKilledAfter(const ChildAction& action, std::chrono::microseconds delay) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE started = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  const std::wstring program = ProgramPath();
  const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(started));
  std::wstring commandLine = L"\"" + program + L"\" ";
  for (const char* text : {kChildSwitch, action.name().c_str(), ":", handle.c_str()}) {
    commandLine.append(text, text + std::strlen(text));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!started || !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &child)) {
    std::abort();
  }
  CloseHandle(child.hThread);
  const HANDLE startedOrEnded[] = {started, child.hProcess};
  WaitForMultipleObjects(2, startedOrEnded, FALSE, INFINITE);
  const auto delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(delayMs)) == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, kKilledExitCode);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hProcess);
  CloseHandle(started);
  return exitCode == kKilledExitCode;
}

void RunChildActionIfAsked(int argc, char** argv) {
  if (argc != 2 || std::strncmp(argv[1], kChildSwitch, std::strlen(kChildSwitch)) != 0) return;
  const std::string request = argv[1] + std::strlen(kChildSwitch);
  const size_t colon = request.rfind(':');
  const ChildAction* action = ChildAction::Find(request.substr(0, colon));
  if (!action || colon == std::string::npos) std::abort();
  const ChildAction::Run run = action->prepare();
  SetEvent(reinterpret_cast<HANDLE>(std::stoull(request.substr(colon + 1))));
  run();
  ExitProcess(0);
}

UnreadableFile::UnreadableFile(const std::string& path)
    : path_(path),
      handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) std::abort();
}

UnreadableFile::~UnreadableFile() { CloseHandle(handle_); }

// The C++ library of MinGW makes no symbolic links on Windows ("Function not implemented"), and
// Windows lets only privileged users or developer mode make them. Wine's CreateSymbolicLinkW
// makes one that loops, but opening it then fails with ERROR_FILE_NOT_FOUND, as for a missing
// file, where Windows gives ERROR_CANT_RESOLVE_FILENAME: so a loop is not shown here.
bool CanMakeLinkLoops() { return false; }

// Tests run with the rights of an ordinary user.
bool IsSuperuser() { return false; }

}  // namespace platform
