#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "datutil/sevenzip_header.h"
#include "platform/random_access_file.h"

namespace datutil {

// The largest dictionary decoded: 7-Zip's own ultra setting takes 64 MB, and a larger one is
// more likely hostile than real.
constexpr std::uint64_t kMaxSevenZipDictionary = std::uint64_t{1} << 30;

// The one judge of which folders are decoded: why the folder's coders cannot be (AES
// encryption, a method other than LZMA, LZMA2, Deflate, Copy and the x86 filter, named as the
// format's list of methods names it, damaged LZMA properties, a dictionary larger than
// kMaxSevenZipDictionary, coders bound in a way other than one chain), or empty text.
std::string WhyUndecodable(const SevenZipFolder& folder);

// What one thread decodes folders with, reused from folder to folder: memory stays within the
// folder's dictionary, or its size when smaller, and a few hundred kilobytes.
struct SevenZipBuffers {
  SevenZipBuffers();
  ~SevenZipBuffers();
  SevenZipBuffers(const SevenZipBuffers&) = delete;
  SevenZipBuffers& operator=(const SevenZipBuffers&) = delete;
  struct Impl;
  std::unique_ptr<Impl> impl;
  std::vector<std::byte> pieces;  // for the decoded bytes, a piece at a time
};

// Decodes one folder's unpacked bytes a piece at a time, never more than its coders declare:
// a coder that gives more, or less, or leaves packed bytes after its end, is damaged.
class FolderDecoder {
 public:
  // The folder must be decodable (WhyUndecodable empty); packedSizes are the folder's own.
  FolderDecoder(platform::RandomAccessFile& archive, const SevenZipFolder& folder,
                std::span<const std::uint64_t> packedSizes, SevenZipBuffers& buffers);
  ~FolderDecoder();
  FolderDecoder(const FolderDecoder&) = delete;
  FolderDecoder& operator=(const FolderDecoder&) = delete;

  // Fills the front of out with the next bytes and returns how many, 0 once the folder is
  // whole; on damage returns 0 and sets error.
  std::size_t read(std::span<std::byte> out, std::string& error);

  struct Stage;

 private:
  std::unique_ptr<Stage> last_;  // null once damage is found
  std::string error_;
};

}  // namespace datutil
