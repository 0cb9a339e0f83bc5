/*
 * Builds, once per run, the temporary folders the benchmarks scan: zip archives of ROM-like bytes,
 * 7z archives made by a child 7-Zip process, folder games of loose files, a chain of folders 3,000
 * deep, a hostile 7z archive and sparse disc images. Each Folder function keeps its folder in a
 * function-local static, so only its first call makes the files and every later call returns the
 * same ArchiveFolder. RomBytes supplies the data and StreamingZip writes the large zip archives a
 * piece at a time, while the counts in ArchiveFolder are added up as each file is written.
 */
#include "archive_folders.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "child_process.h"
#include "testing/sevenzip_writer.h"
#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace bench {
namespace {

using datutil::testing::Put16;
using datutil::testing::Put32;
using datutil::testing::Put64;

// ROM-like bytes: each piece of 256 starts with 85 of noise, as code and packed graphics
// are, and repeats a short motif for the rest, as padding and tables do.
class RomBytes {
 public:
  // The multiply spreads small seeds apart, and the added one keeps seed 0 from giving the zero
  // state, from which xorshift would return only zeros.
  explicit RomBytes(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}

  // position_ carries over between calls, so filling 100 bytes and then 200 gives the same bytes
  // as filling 300 at once. For example, position 300 is byte 44 of its piece and so is noise,
  // while position 400 is byte 144 and takes byte 144 % 8 = 0 of the motif. The motif therefore
  // repeats every 8 bytes.
  void fill(std::span<unsigned char> bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at, ++position_) {
      const std::size_t inPiece = position_ % 256;
      if (inPiece == 0) motif_ = next();
      bytes[at] = static_cast<unsigned char>(inPiece < 85 ? next() : motif_ >> (8 * (inPiece % 8)));
    }
  }

 private:
  // A 64-bit xorshift step. A noise byte keeps only its low 8 bits.
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

  std::uint64_t state_;
  std::uint64_t position_ = 0;
  std::uint64_t motif_ = 0;
};

// What the central directory needs of a member once it is written. offset is where its local
// header starts.
struct WrittenMember {
  std::string name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
};

// Fast compression: the data deflates to about a third at any level, and making a
// gigabyte at the default level would take most of a minute.
constexpr int kLevel = 1;

// Writes a zip64 archive a piece at a time, so that a member of any size takes little memory:
// each local header is written first and its sizes and CRC filled in once the data is out.
class StreamingZip {
 public:
  // Both buffers are 1 MiB. The negative window bits ask zlib for raw deflate with no zlib header
  // or trailer, which is what zip method 8 stores.
  explicit StreamingZip(const std::string& path)
      : file_(path, std::ios::binary | std::ios::trunc), buffer_(1 << 20), out_(1 << 20) {
    if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2");
    }
  }
  ~StreamingZip() { deflateEnd(&stream_); }
  StreamingZip(const StreamingZip&) = delete;
  StreamingZip& operator=(const StreamingZip&) = delete;

  // The local header is written twice. First it goes out with zero CRC and compressed size, then
  // again over itself once the data is out. Its length depends only on the name, so the rewrite
  // covers exactly the same bytes.
  void add(const std::string& name, std::uint64_t size, RomBytes& bytes) {
    WrittenMember member{name, static_cast<std::uint64_t>(file_.tellp()), size};
    write(localHeader(member));
    // Resetting per member makes total_out count this member's output alone.
    deflateReset(&stream_);
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t done = 0;
    // The do-while runs at least once, so a member of size 0 still sends one empty piece with
    // Z_FINISH and gets its end block.
    do {
      const auto piece = std::span(buffer_).first(
          static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer_.size())));
      bytes.fill(piece);
      crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
      done += piece.size();
      compress(piece.size(), done == size ? Z_FINISH : Z_NO_FLUSH);
    } while (done < size);
    member.crc = static_cast<std::uint32_t>(crc);
    member.compressedSize = stream_.total_out;
    const auto end = file_.tellp();
    // After patching the header, the write position goes back to the end, so the next member or
    // the directory follows the data.
    file_.seekp(static_cast<std::streamoff>(member.offset));
    write(localHeader(member));
    file_.seekp(end);
    members_.push_back(member);
  }

  // Every size and offset field holds 0xFFFFFFFF and the real values sit in a zip64 extra field.
  // The central directory is followed by the zip64 end record, its locator and the classic end
  // record.
  void finish() {
    const std::uint64_t directoryOffset = static_cast<std::uint64_t>(file_.tellp());
    std::string directory;
    for (const WrittenMember& member : members_) {
      Put32(directory, 0x02014b50);
      Put16(directory, 0x0300 | 45);
      Put16(directory, 45);
      Put16(directory, 0);
      Put16(directory, 8);
      Put32(directory, 0x00210000);
      Put32(directory, member.crc);
      Put32(directory, 0xFFFFFFFF);
      Put32(directory, 0xFFFFFFFF);
      Put16(directory, member.name.size());
      // The extra field is 28 bytes: its 4-byte tag and length, then 24 bytes of size, compressed
      // size and offset.
      Put16(directory, 28);
      Put16(directory, 0);
      Put16(directory, 0);
      Put16(directory, 0);
      Put32(directory, 0x81A40000);
      Put32(directory, 0xFFFFFFFF);
      directory += member.name;
      Put16(directory, 1);
      Put16(directory, 24);
      Put64(directory, member.size);
      Put64(directory, member.compressedSize);
      Put64(directory, member.offset);
    }
    // end is the offset of the zip64 end record, taken before that record is appended. The locator
    // points at it, and end - directoryOffset is the directory's size.
    const std::uint64_t end = directoryOffset + directory.size();
    Put32(directory, 0x06064b50);
    // 44 is the record's length after this field: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8.
    Put64(directory, 44);
    Put16(directory, 45);
    Put16(directory, 45);
    Put32(directory, 0);
    Put32(directory, 0);
    Put64(directory, members_.size());
    Put64(directory, members_.size());
    Put64(directory, end - directoryOffset);
    Put64(directory, directoryOffset);
    Put32(directory, 0x07064b50);
    Put32(directory, 0);
    Put64(directory, end);
    Put32(directory, 1);
    Put32(directory, 0x06054b50);
    Put32(directory, 0);
    // The classic end record's saturated counts and offsets send readers to the zip64 records.
    Put16(directory, 0xFFFF);
    Put16(directory, 0xFFFF);
    Put32(directory, 0xFFFFFFFF);
    Put32(directory, 0xFFFFFFFF);
    Put16(directory, 0);
    write(directory);
    file_.close();
    // A failed write sets the stream's error state and keeps it set, so a failure anywhere while
    // writing the archive is caught here after close.
    if (!file_) throw std::runtime_error("cannot write a benchmark archive");
  }

 private:
  // The header is 30 bytes plus the name plus a 20-byte extra field: the 4-byte tag and length,
  // then 16 bytes of size and compressed size.
  static std::string localHeader(const WrittenMember& member) {
    std::string header;
    Put32(header, 0x04034b50);
    Put16(header, 45);
    Put16(header, 0);
    Put16(header, 8);
    Put32(header, 0x00210000);
    Put32(header, member.crc);
    Put32(header, 0xFFFFFFFF);
    Put32(header, 0xFFFFFFFF);
    Put16(header, member.name.size());
    Put16(header, 20);
    header += member.name;
    Put16(header, 1);
    Put16(header, 16);
    Put64(header, member.size);
    Put64(header, member.compressedSize);
    return header;
  }

  // deflate is called again as long as it fills out_ completely, since more output may still be
  // pending. The loop ends once a call leaves room in out_.
  void compress(std::size_t piece, int flush) {
    stream_.next_in = buffer_.data();
    stream_.avail_in = static_cast<uInt>(piece);
    do {
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      deflate(&stream_, flush);
      file_.write(reinterpret_cast<const char*>(out_.data()),
                  static_cast<std::streamsize>(out_.size() - stream_.avail_out));
    } while (stream_.avail_out == 0);
  }

  void write(const std::string& bytes) {
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::ofstream file_;
  z_stream stream_{};
  // buffer_ holds the uncompressed piece RomBytes fills, and out_ holds deflate's output before it
  // is written.
  std::vector<unsigned char> buffer_;
  std::vector<unsigned char> out_;
  // Members are kept in the order they were added, which is also their order in the central
  // directory.
  std::vector<WrittenMember> members_;
};

// A temporary folder and what it holds, which begins as its path and its count of archives.
struct MadeFolder {
  // archives starts with the temporary folder's path and the number of archives to make. The other
  // counts start at zero and are added to as files are made.
  explicit MadeFolder(std::size_t archiveCount) {
    archives.path = folder.path();
    archives.archives = archiveCount;
  }
  platform::TempFolder folder;
  ArchiveFolder archives;
};

std::uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

constexpr int kDeepLevels = 3000;

// The chain of folders named "d" is made and removed a level at a time from the folder made
// current, since its whole path is longer than the system takes at once.
struct MadeDeepFolder {
  MadeFolder made{1};
  // Removal goes level by level from the current directory, as creation did. The file must go
  // first, and then each "d" goes only after the level below it, since remove takes only empty
  // folders. The original current directory is put back at the end.
  ~MadeDeepFolder() {
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    fs::current_path(fs::path(made.folder.path()) / "game");
    for (int level = 0; level < kDeepLevels; ++level) fs::current_path("d");
    fs::remove("rom.bin");
    for (int level = 0; level < kDeepLevels; ++level) {
      fs::current_path("..");
      fs::remove("d");
    }
    fs::current_path(start);
  }
};

}  // namespace

const ArchiveFolder& FolderOfArchives() {
  static const std::unique_ptr<MadeFolder> made = [] {
    // Each archive's data is seeded by its index, so every run makes the same bytes.
    auto folder = std::make_unique<MadeFolder>(1000);
    ArchiveFolder& archives = folder->archives;
    for (std::size_t i = 0; i < archives.archives; ++i) {
      const std::string path = folder->folder.file("game" + std::to_string(i) + ".zip");
      StreamingZip zip(path);
      RomBytes bytes(i);
      // One to three ROMs, 1 MB together on average, of sizes a cartridge might have.
      const std::size_t roms = 1 + i % 3;
      for (std::size_t r = 0; r < roms; ++r) {
        // Each archive totals 700 to 1,299 KiB, which is about 1 MB on average, split evenly among
        // its ROMs. For example, archive 0 has one ROM of 700 × 1024 = 716,800 bytes. Archive 1
        // has two ROMs: (700 + 119) × 1024 / 2 = 419,328 bytes and (700 + 448) × 1024 / 2 =
        // 587,776 bytes.
        const std::uint64_t size = (700 + (i * 7919 + r * 104729) % 600) * 1024 / roms;
        zip.add("rom" + std::to_string(r) + ".bin", size, bytes);
        archives.romBytes += size;
        ++archives.roms;
      }
      zip.finish();
      // archiveBytes is measured on disk after finish, so it includes headers and the directory.
      archives.archiveBytes += FileSize(path);
    }
    return folder;
  }();
  return made->archives;
}

const ArchiveFolder& FolderOfSevenZipArchives() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto folder = std::make_unique<MadeFolder>(300);
    ArchiveFolder& archives = folder->archives;
    // One scratch folder holds the member files. The same three names are rewritten for each
    // archive before 7zz adds them.
    const platform::TempFolder members;
    constexpr std::size_t kMembers = 3;
    constexpr std::size_t kMemberSize = std::size_t{60} * 1024;
    for (std::size_t i = 0; i < archives.archives; ++i) {
      RomBytes bytes(i);
      // a adds the files to a new archive. -bd and -bso0 turn off 7-Zip's progress indicator and
      // its standard output.
      std::vector<std::string> command = {SEVEN_ZIP_PATH, "a", "-bd", "-bso0"};
      const std::string path = folder->folder.file("game" + std::to_string(i) + ".7z");
      command.push_back(path);
      for (std::size_t r = 0; r < kMembers; ++r) {
        std::string data(kMemberSize, '\0');
        bytes.fill(std::span(reinterpret_cast<unsigned char*>(data.data()), data.size()));
        const std::string member = members.file("rom" + std::to_string(r) + ".bin");
        std::ofstream(member, std::ios::binary) << data;
        command.push_back(member);
      }
      // RunChild throws if 7zz cannot start or does not exit with status 0, which ends the
      // folder's making.
      RunChild(command);
      archives.roms += kMembers;
      archives.romBytes += kMembers * kMemberSize;
      archives.archiveBytes += FileSize(path);
    }
    return folder;
  }();
  return made->archives;
}

const ArchiveFolder& FolderOfSmallArchives() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto folder = std::make_unique<MadeFolder>(100000);
    ArchiveFolder& archives = folder->archives;
    for (std::size_t i = 0; i < archives.archives; ++i) {
      RomBytes bytes(i);
      datutil::testing::ZipLayout layout;
      for (std::size_t r = 0; r < 1 + i % 4; ++r) {
        // Sizes run from 1 to 8 KiB. Archive 0 gets one ROM of 1 KiB, and archive 3 gets four
        // ROMs.
        std::string data((1 + (i * 7919 + r * 104729) % 8) * 1024, '\0');
        bytes.fill(std::span(reinterpret_cast<unsigned char*>(data.data()), data.size()));
        archives.romBytes += data.size();
        layout.entries.push_back({.name = "rom" + std::to_string(r) + ".bin", .data = data});
      }
      archives.roms += layout.entries.size();
      const std::string path = folder->folder.file("game" + std::to_string(i) + ".zip");
      datutil::testing::WriteZip(path, layout);
      archives.archiveBytes += FileSize(path);
    }
    return folder;
  }();
  return made->archives;
}

const ArchiveFolder& FolderWithHugeMember() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto folder = std::make_unique<MadeFolder>(1);
    ArchiveFolder& archives = folder->archives;
    const std::string path = folder->folder.file("huge.zip");
    StreamingZip zip(path);
    RomBytes bytes(7);
    // 2 GiB passes through StreamingZip's two 1 MiB buffers, so making it needs little memory.
    archives.romBytes = std::uint64_t{2} << 30;
    zip.add("disc.bin", archives.romBytes, bytes);
    zip.finish();
    archives.archiveBytes = FileSize(path);
    return folder;
  }();
  return made->archives;
}

const ArchiveFolder& FolderWithDeepRom() {
  static const std::unique_ptr<MadeDeepFolder> made = [] {
    namespace fs = std::filesystem;
    auto deep = std::make_unique<MadeDeepFolder>();
    ArchiveFolder& folder = deep->made.archives;
    const fs::path start = fs::current_path();
    // Only the first level is made by full path. The rest are made one relative step at a time,
    // because the whole path would be longer than the system accepts.
    fs::create_directory(folder.path + "/game");
    fs::current_path(folder.path + "/game");
    for (int level = 0; level < kDeepLevels; ++level) {
      fs::create_directory("d");
      fs::current_path("d");
    }
    std::ofstream("rom.bin", std::ios::binary) << "rom";
    fs::current_path(start);
    // Three bytes, the length of "rom".
    folder.romBytes = 3;
    return deep;
  }();
  return made->made.archives;
}

const ArchiveFolder& FolderWithFlatRoms() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto flat = std::make_unique<MadeFolder>(1);
    ArchiveFolder& folder = flat->archives;
    std::filesystem::create_directory(flat->folder.file("game"));
    for (int rom = 0; rom < 300; ++rom) {
      std::ofstream(flat->folder.file("game/rom" + std::to_string(rom) + ".bin"), std::ios::binary)
          << "rom";
      // Each file holds the three bytes of "rom".
      folder.romBytes += 3;
    }
    return flat;
  }();
  return made->archives;
}

const ArchiveFolder& FolderOfFiveRoms() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto five = std::make_unique<MadeFolder>(5);
    ArchiveFolder& folder = five->archives;
    for (std::size_t game = 0; game < folder.archives; ++game) {
      const std::string gameFolder = five->folder.file("game " + std::to_string(game));
      std::filesystem::create_directory(gameFolder);
      std::ofstream(gameFolder + "/rom.bin", std::ios::binary)
          << std::string(std::size_t{64} << 10, static_cast<char>('a' + game));
      folder.romBytes += std::uint64_t{64} << 10;
    }
    folder.roms = folder.archives;
    return five;
  }();
  return made->archives;
}

const ArchiveFolder& FolderWithManyEmptyFiles() {
  static const std::unique_ptr<MadeFolder> made = [] {
    constexpr std::uint64_t kFiles = 16'700'000;
    constexpr std::size_t kHeaderSize = std::size_t{16} << 20;
    auto one = std::make_unique<MadeFolder>(1);
    const std::string path = one->folder.file("empty files.7z");
    // The archive has no packed streams of its own. Only its header, listing kFiles empty files in
    // kHeaderSize bytes, is stored with the copy packing.
    std::ofstream(path, std::ios::binary) << datutil::testing::BuildSevenZipWithPackedHeader(
        {}, datutil::testing::SevenZipPacking::kCopy,
        datutil::testing::SevenZipHeaderOfEmptyFiles(kFiles, kHeaderSize));
    one->archives.archiveBytes = FileSize(path);
    return one;
  }();
  return made->archives;
}

const ArchiveFolder& FolderOfDiscImages() {
  static const std::unique_ptr<MadeFolder> made = [] {
    auto discs = std::make_unique<MadeFolder>(8);
    ArchiveFolder& folder = discs->archives;
    for (std::size_t game = 0; game < folder.archives; ++game) {
      const std::string gameFolder = discs->folder.file("disc game " + std::to_string(game));
      std::filesystem::create_directory(gameFolder);
      const std::string image = gameFolder + "/disc.iso";
      // Writing one byte and then extending the file to 4 GiB leaves the rest unwritten, so a file
      // system with sparse files gives it no blocks.
      std::ofstream(image, std::ios::binary).put('\0');
      std::filesystem::resize_file(image, std::uint64_t{4} << 30);
      folder.romBytes += std::uint64_t{4} << 30;
      ++folder.roms;
    }
    return discs;
  }();
  return made->archives;
}

}  // namespace bench
