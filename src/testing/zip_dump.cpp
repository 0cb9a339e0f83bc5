// Lists an archive as the reader sees it, for the comparison with other zip readers
// (zip_differential_test.py): one line a member, fields separated by tabs:
//   name, size, compressed size, CRC-32 (hex), method, encrypted, folder, and what reading the
//   member gave: the CRC-32 of its bytes, or "error: ..." .
// An archive that cannot be read gives one line: "error", tab, why.
#include <zlib.h>

#include <cinttypes>
#include <cstdio>

#include "datutil/zip_reader.h"
#include "platform/random_access_file.h"

namespace {

std::string ReadResult(platform::RandomAccessFile& archive, const datutil::ZipMember& member,
                       datutil::ZipReadBuffers& buffers) {
  uLong crc = crc32(0, nullptr, 0);
  const std::string error =
      ReadZipMember(archive, member, buffers, [&](std::span<const std::byte> bytes) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()),
                    static_cast<uInt>(bytes.size()));
      });
  if (!error.empty()) return "error: " + error;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", crc);
  return hex;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zip_dump ARCHIVE\n", stderr);
    return 2;
  }
  std::string error;
  const auto archive = platform::RandomAccessFile::Open(argv[1], error);
  if (!archive) {
    std::printf("error\t%s\n", error.c_str());
    return 0;
  }
  const datutil::ZipDirectory directory = datutil::ReadZipDirectory(*archive);
  if (!directory.error.empty()) {
    std::printf("error\t%s\n", directory.error.c_str());
    return 0;
  }
  datutil::ZipReadBuffers buffers;
  for (const datutil::ZipMember& member : directory.members) {
    std::printf("%s\t%" PRIu64 "\t%" PRIu64 "\t%08" PRIx32 "\t%u\t%d\t%d\t%s\n",
                member.name.c_str(), member.size, member.compressedSize, member.crc32,
                member.method, member.encrypted ? 1 : 0, member.isFolder ? 1 : 0,
                ReadResult(*archive, member, buffers).c_str());
  }
  return 0;
}
