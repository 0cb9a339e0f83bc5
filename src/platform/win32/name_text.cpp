#include "platform/name_text.h"

#include <windows.h>

namespace platform {
namespace {

// An unpaired surrogate, which NTFS names may hold, becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int wideLength = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::string Utf8FromCodePage437(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int byteLength = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(437, 0, bytes.data(), byteLength, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(437, 0, bytes.data(), byteLength, wide.data(), length);
  return Utf8FromWide(wide);
}

std::string Utf8FromFileName(const std::filesystem::path& name) {
  return Utf8FromWide(name.native());
}

}  // namespace platform
