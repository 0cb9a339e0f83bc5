// One measurement of the dat tool's scan in a fresh process, as a user meets it:
//   datutil_probe scan FOLDER         the scan without further digests
//   datutil_probe scan-x FOLDER       the scan with SHA-1, as -x asks
//   datutil_probe directories FOLDER  the floor of the first: on one thread, opens each
//                                     archive and reads its central directory
//   datutil_probe inflate FOLDER      the floor of the second: on one thread, inflates every
//                                     member with zlib a piece at a time and hashes it
//                                     (SHA-1 from libcrypto, CRC-32 from zlib)
//   datutil_probe hostile FOLDER      the scan where every game may be left out, as of
//                                     hostile archives
//   datutil_probe scan|scan-x FOLDER CACHE
//                                     the scan as the tool runs it with its hash cache in the
//                                     folder CACHE: read before the scan, written after it
// Each prints the seconds taken, the process's peak resident memory in kB, and the processor
// seconds its threads took together.
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datutil/hash_cache.h"
#include "datutil/hash_cache_file.h"
#include "datutil/scan.h"
#include "datutil/zip_reader.h"
#include "peak_memory.h"
#include "platform/digest.h"
#include "platform/random_access_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::uint32_t Get16(const std::byte* at) {
  return std::to_integer<std::uint32_t>(at[0]) | std::to_integer<std::uint32_t>(at[1]) << 8;
}

std::uint32_t Get32(const std::byte* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(at[i]);
  return value;
}

std::uint64_t Get64(const std::byte* at) {
  return Get32(at) | static_cast<std::uint64_t>(Get32(at + 4)) << 32;
}

std::vector<std::byte> ReadAt(platform::RandomAccessFile& file, std::uint64_t offset,
                              std::uint64_t size) {
  std::vector<std::byte> bytes(size);
  std::string error;
  if (file.readAt(offset, bytes, error) != static_cast<std::int64_t>(size)) {
    throw std::runtime_error("cannot read an archive: " + error);
  }
  return bytes;
}

// The least a scan without -x does: finds the end record, from it the directory, and reads
// the directory's bytes, without looking into them. The benchmark's archives are zip64 and
// have no comment, so their end records lie in the last kilobyte.
std::size_t ReadDirectoryBytes(const fs::path& path) {
  std::string error;
  const auto file = platform::RandomAccessFile::Open(path, error);
  if (!file) throw std::runtime_error(error);
  const std::uint64_t tailSize = std::min<std::uint64_t>(file->size(), 1024);
  const std::vector<std::byte> tail = ReadAt(*file, file->size() - tailSize, tailSize);
  std::size_t end = tail.size() - 22;
  while (end > 0 && Get32(&tail[end]) != 0x06054b50) --end;
  std::uint64_t directoryOffset = Get32(&tail[end + 16]);
  std::uint64_t directorySize = Get32(&tail[end + 12]);
  if (directoryOffset == 0xFFFFFFFF && end >= 20 + 56) {
    const std::byte* record = &tail[end - 20 - 56];
    directorySize = Get64(record + 40);
    directoryOffset = Get64(record + 48);
  }
  return ReadAt(*file, directoryOffset, directorySize).size();
}

void Directories(const fs::path& folder) {
  std::size_t bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    bytes += ReadDirectoryBytes(entry.path());
  }
  if (bytes == 0) throw std::runtime_error("no directories read");
}

// Inflates one member with zlib a piece at a time, as the tool did before it had a faster
// inflater, and hashes it: the floor stays where it was measured from.
void InflateMember(platform::RandomAccessFile& archive, const datutil::ZipMember& member,
                   z_stream& stream, std::vector<unsigned char>& output) {
  const std::vector<std::byte> header = ReadAt(archive, member.localHeaderOffset, 30);
  const std::uint64_t dataStart =
      member.localHeaderOffset + 30 + Get16(&header[26]) + Get16(&header[28]);
  constexpr std::uint64_t kPiece = std::uint64_t{256} * 1024;
  platform::Digest sha1(platform::DigestKind::kSha1);
  uLong crc = crc32(0, nullptr, 0);
  inflateReset(&stream);
  std::vector<std::byte> input;
  int result = Z_OK;
  for (std::uint64_t consumed = 0; result != Z_STREAM_END;) {
    if (stream.avail_in == 0) {
      const std::uint64_t piece = std::min(kPiece, member.compressedSize - consumed);
      if (piece == 0) throw std::runtime_error("deflate data ends early");
      input = ReadAt(archive, dataStart + consumed, piece);
      consumed += piece;
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(piece);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) throw std::runtime_error("inflate failed");
    const std::size_t produced = output.size() - stream.avail_out;
    crc = crc32(crc, output.data(), static_cast<uInt>(produced));
    sha1.update(std::as_bytes(std::span(output).first(produced)));
  }
  if (crc != member.crc32) throw std::runtime_error("CRC-32 disagrees");
  sha1.finishHex();
}

void Inflate(const fs::path& folder) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
  std::vector<unsigned char> output(std::size_t{256} * 1024);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string error;
    const auto archive = platform::RandomAccessFile::Open(entry.path(), error);
    if (!archive) throw std::runtime_error(error);
    const datutil::ZipDirectory directory = datutil::ReadZipDirectory(*archive);
    for (const datutil::ZipMember& member : directory.members) {
      InflateMember(*archive, member, stream, output);
    }
  }
  inflateEnd(&stream);
}

void Scan(const fs::path& folder, datutil::ExtraDigest extraDigest, const fs::path& cacheFolder) {
  datutil::HashCache cache(datutil::HashCache::Clock::now(), datutil::RunRacyMargin());
  datutil::ScanOptions options{.extraDigest = extraDigest};
  const fs::path cacheFile =
      cacheFolder.empty() ? fs::path() : datutil::HashCacheFileIn(cacheFolder, folder);
  if (!cacheFile.empty()) {
    datutil::LoadHashCache(cacheFile, cache);
    options.cache = &cache;
  }
  const datutil::ScanResult result = datutil::ScanFolder(folder, options);
  if (!result.error.empty() || result.games.empty()) throw std::runtime_error("scan failed");
  if (cacheFile.empty()) return;
  if (const std::string error = datutil::SaveHashCache(cacheFile, cache); !error.empty()) {
    throw std::runtime_error("cannot write the cache: " + error);
  }
}

void ScanHostile(const fs::path& folder) {
  if (!datutil::ScanFolder(folder, {}).error.empty()) throw std::runtime_error("scan failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: datutil_probe scan|scan-x|hostile|directories|inflate FOLDER [CACHE]\n",
               stderr);
    return 2;
  }
  const std::string_view mode = argv[1];
  const fs::path folder = argv[2];
  const fs::path cacheFolder = argc == 4 ? argv[3] : "";
  const Clock::time_point start = Clock::now();
  const std::clock_t processorStart = std::clock();
  try {
    if (mode == "scan") {
      Scan(folder, datutil::ExtraDigest::kNone, cacheFolder);
    } else if (mode == "scan-x") {
      Scan(folder, datutil::ExtraDigest::kSha1, cacheFolder);
    } else if (mode == "hostile") {
      ScanHostile(folder);
    } else if (mode == "directories") {
      Directories(folder);
    } else if (mode == "inflate") {
      Inflate(folder);
    } else {
      std::fputs("unknown mode\n", stderr);
      return 2;
    }
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "datutil_probe: %s\n", exception.what());
    return 1;
  }
  const std::chrono::duration<double> taken = Clock::now() - start;
  const double processorSeconds =
      static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
  std::printf("%.6f %zu %.6f\n", taken.count(), bench::PeakResidentKilobytes(), processorSeconds);
  return 0;
}
