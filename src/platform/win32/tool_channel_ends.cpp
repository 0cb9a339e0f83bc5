#include "platform/tool_channel_ends.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/tool_channel.h"

namespace platform {

namespace channel_ends {
namespace {

// Each call moves at most this much, well inside what a DWORD count holds.
constexpr DWORD kChunkBytes = 1 << 20;

HANDLE Handle(long long end) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(end)); }

}  // namespace

// The handles came inherited; nothing the tool starts is to inherit them again.
bool TakeEnd(long long end) {
  DWORD flags = 0;
  if (end == 0 || !GetHandleInformation(Handle(end), &flags)) return false;
  if (GetFileType(Handle(end)) != FILE_TYPE_PIPE) return false;
  SetHandleInformation(Handle(end), HANDLE_FLAG_INHERIT, 0);
  return true;
}

// The C runtime's environment and the system's both lose it.
void RemoveVariable(const char* name) { _putenv_s(name, ""); }

// A write to a pipe whose reader is gone fails with ERROR_NO_DATA: Windows raises nothing.
void IgnoreBrokenPipes() {}

bool WriteAll(long long end, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunkBytes));
    if (!WriteFile(Handle(end), bytes.data(), wanted, &count, nullptr)) return false;
    bytes.remove_prefix(count);
  }
  return true;
}

long long ReadSome(long long end, std::span<char> buffer) {
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kChunkBytes));
  if (!ReadFile(Handle(end), buffer.data(), wanted, &count, nullptr)) return -1;
  return count;
}

}  // namespace channel_ends
}  // namespace platform
