#include "customlist/list_file.h"

#include <algorithm>
#include <utility>

#include "platform/eight_bit.h"
#include "platform/file.h"

namespace customlist {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsRemovedFromLine(char16_t unit) {
  return unit == u'\n' || unit == u'\r' || unit == u'\t' || unit == u'"';
}

}  // namespace

std::u16string CleanListLine(std::u16string_view line) {
  std::u16string clean;
  clean.reserve(line.size());
  for (char16_t unit : line) {
    if (!IsRemovedFromLine(unit)) clean.push_back(unit);
  }
  return clean;
}

std::vector<std::u16string> DecodeListFile(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const std::u16string text = platform::TextFromEightBit(bytes);
  const std::u16string_view rest = text;
  std::vector<std::u16string> entries;
  size_t lineStart = 0;
  while (lineStart < rest.size()) {
    const size_t lineEnd = std::min(rest.find(u'\r', lineStart), rest.size());
    entries.push_back(CleanListLine(rest.substr(lineStart, lineEnd - lineStart)));
    lineStart = lineEnd + 1;
    if (lineStart < rest.size() && rest[lineStart] == u'\n') ++lineStart;
  }
  return entries;
}

std::string EncodeListFile(const std::vector<std::u16string>& entries) {
  constexpr std::u16string_view kLineEnd = u"\"\r\n";
  size_t length = 0;
  for (const std::u16string& entry : entries) length += 1 + entry.size() + kLineEnd.size();
  // Converted in one go: a conversion per entry would dominate on long lists.
  std::u16string text;
  text.reserve(length);
  for (const std::u16string& entry : entries) {
    text += u'"';
    text += entry;
    text += kLineEnd;
  }
  return platform::EightBitFromText(text);
}

LoadResult LoadListFile() {
  platform::ReadResult read = platform::ReadWholeFile(kListFileName);
  if (!read.error.empty()) return {{}, std::move(read.error)};
  return {DecodeListFile(read.bytes), {}};
}

std::string SaveListFile(const std::vector<std::u16string>& entries) {
  return platform::ReplaceFileContent(kListFileName, EncodeListFile(entries));
}

}  // namespace customlist
