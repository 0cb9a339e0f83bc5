#include "platform/desktop_open.h"

#include <windows.h>
// shlobj.h builds on windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/code_page.h"

namespace platform {

// The shell parses the path into its own item, and so refuses one that does not exist.
bool ShowInFileManager(const std::u16string& filePath) {
  const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PIDLIST_ABSOLUTE item = nullptr;
  bool shown = SUCCEEDED(SHParseDisplayName(win32::Wide(filePath), nullptr, &item, 0, nullptr));
  if (shown) {
    shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(initialized)) CoUninitialize();
  return shown;
}

bool OpenWithSystem(const std::u16string& filePath) {
  // ShellExecute's answer is greater than 32 when it succeeded.
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", win32::Wide(filePath), nullptr,
                                                 nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace platform
