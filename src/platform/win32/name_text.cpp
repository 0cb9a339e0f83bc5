/*
 * Converts code page 437 bytes and native file names to UTF-8, each by way of the UTF-16 text of
 * code_page.h.
 */
#include "platform/name_text.h"

#include "platform/win32/code_page.h"

namespace platform {

std::string Utf8FromCodePage437(std::string_view bytes) {
  return win32::Utf8FromText(win32::TextFromCodePage437(bytes));
}

std::string Utf8FromFileName(const std::filesystem::path& name) {
  return win32::Utf8FromText(win32::TextOf(name.native()));
}

}  // namespace platform
