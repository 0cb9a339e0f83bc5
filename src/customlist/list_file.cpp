#include "customlist/list_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/eight_bit.h"
#include "platform/file.h"

namespace customlist {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Enough entries to make handing them on cheap, few enough to take little memory.
constexpr size_t kBatchEntries = 4096;

// A longer file is not loaded. Loading peaks at about three times the file's size, so the
// editor stays within about 3.5 GB, and the lines, at least a byte each, within the list
// box's int count.
constexpr std::uint64_t kMaxListFileBytes = std::uint64_t{1} << 30;

// Saving writes the file in pieces of about this size, so the encoded list is never held whole.
constexpr size_t kPieceBytes = 1 << 20;

bool IsRemovedFromLine(char16_t unit) {
  return unit == u'\n' || unit == u'\r' || unit == u'\t' || unit == u'"';
}

// The entry in double quotes, then CR LF.
void AppendListLine(const platform::EightBitEncoder& encoder, std::u16string_view entry,
                    std::string& bytes) {
  bytes += '"';
  encoder.append(entry, bytes);
  bytes += "\"\r\n";
}

// The list is written in one 8-bit form, settled from all of its entries.
platform::EightBitEncoder EncoderFor(const EntryWalk& forEachEntry) {
  platform::EightBitEncoder encoder;
  forEachEntry([&encoder](std::u16string_view entry) { encoder.take(entry); });
  return encoder;
}

// A file too large to load is no list the editor wrote, and may be one the user keeps, such as
// a disk image saved under the list's name: it is not replaced either.
bool ListFileTooLarge() {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(kListFileName, error);
  return !error && size > kMaxListFileBytes;
}

EntryWalk WalkOf(const std::vector<std::u16string>& entries) {
  return [&entries](const auto& visit) {
    for (const std::u16string& entry : entries) visit(entry);
  };
}

}  // namespace

std::u16string CleanListLine(std::u16string_view line) {
  std::u16string clean(line);
  std::erase_if(clean, IsRemovedFromLine);
  return clean;
}

// Lines are cut in the bytes: a CR byte is a CR in every 8-bit encoding read here, never
// part of another character.
void DecodeListFile(std::string_view bytes, const EntryBatchSink& takeEntries) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  platform::EightBitDecoder decoder(bytes);
  std::vector<std::u16string> batch;
  size_t lineStart = 0;
  while (lineStart < bytes.size()) {
    const void* cr = std::memchr(bytes.data() + lineStart, '\r', bytes.size() - lineStart);
    const size_t lineEnd = cr ? static_cast<const char*>(cr) - bytes.data() : bytes.size();
    std::u16string entry = decoder.decode(bytes.substr(lineStart, lineEnd - lineStart));
    std::erase_if(entry, IsRemovedFromLine);  // CleanListLine, without a second string
    batch.push_back(std::move(entry));
    if (batch.size() == kBatchEntries) takeEntries(std::exchange(batch, {}));
    lineStart = lineEnd + 1;
    if (lineStart < bytes.size() && bytes[lineStart] == '\n') ++lineStart;
  }
  if (!batch.empty()) takeEntries(std::move(batch));
}

std::vector<std::u16string> DecodeListFile(std::string_view bytes) {
  std::vector<std::u16string> entries;
  DecodeListFile(bytes, [&entries](std::vector<std::u16string> batch) {
    std::move(batch.begin(), batch.end(), std::back_inserter(entries));
  });
  return entries;
}

std::string EncodeListFile(const std::vector<std::u16string>& entries) {
  const platform::EightBitEncoder encoder = EncoderFor(WalkOf(entries));
  std::string bytes;
  for (const std::u16string& entry : entries) AppendListLine(encoder, entry, bytes);
  return bytes;
}

std::string LoadListFileInBatches(const EntryBatchSink& takeEntries) {
  const platform::ReadResult read = platform::ReadWholeFile(kListFileName, kMaxListFileBytes);
  if (!read.error.empty()) return read.error;
  DecodeListFile(read.bytes, takeEntries);
  return {};
}

LoadResult LoadListFile() {
  LoadResult result;
  result.error = LoadListFileInBatches([&result](std::vector<std::u16string> batch) {
    std::move(batch.begin(), batch.end(), std::back_inserter(result.entries));
  });
  return result;
}

std::string SaveListFileFrom(const EntryWalk& forEachEntry) {
  if (ListFileTooLarge()) return platform::kFileTooLarge;
  const platform::EightBitEncoder encoder = EncoderFor(forEachEntry);
  platform::FileReplacement file(kListFileName);
  std::string piece;
  forEachEntry([&](std::u16string_view entry) {
    AppendListLine(encoder, entry, piece);
    if (piece.size() >= kPieceBytes) {
      file.write(piece);
      piece.clear();
    }
  });
  file.write(piece);
  return file.commit();
}

std::string SaveListFile(const std::vector<std::u16string>& entries) {
  return SaveListFileFrom(WalkOf(entries));
}

}  // namespace customlist
