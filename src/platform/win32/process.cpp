#include "platform/process.h"

#include <windows.h>

#include <vector>

#include "platform/win32/code_page.h"

namespace platform {

std::u16string ApplicationFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  // A path that does not fit is cut short and fills the buffer.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  const std::u16string file(win32::TextOf({path.data(), length}));
  return file.substr(0, file.find_last_of(u'\\'));
}

char16_t PathSeparator() { return u'\\'; }

}  // namespace platform
