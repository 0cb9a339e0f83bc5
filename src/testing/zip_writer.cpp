/*
 * Builds zip archives byte by byte for tests, including faulty and overlapping ones a reader must
 * cope with. BuildZip writes each member's local header and data first and records its offset, CRC
 * and stored size in a Written. It then writes the central directory from those records, then an
 * optional zip64 end record with its locator, and finally the end record. Per-entry overrides let
 * the directory declare values the data does not hold. BuildZipBomb lays out overlapping members
 * over one shared deflate kernel, and WriteZip puts BuildZip's bytes at an offset in a new file.
 */
#include "testing/zip_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace datutil::testing {
namespace {

// Compresses in a single Z_FINISH call into a buffer sized by deflateBound, so the whole stream
// fits at once. Negative window bits give raw deflate with no zlib header or trailer, which is the
// form zip method 8 stores.
std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // total_out is the count of bytes actually produced, which trims the bound's slack.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// What the directory needs from a member once it is written: where its local header starts,
// counted from the file's start; the CRC of its uncompressed data; and its stored size.
struct Written {
  std::uint64_t offset;
  std::uint32_t crc;
  std::uint64_t compressedSize;
};

// Values a bomb member declares. offset stays 0 unless headers are quoted, so without quoting
// every entry points at the first local header.
struct BombMember {
  std::uint32_t crc;
  std::uint64_t compressedSize;
  std::uint64_t size;
  std::uint64_t offset = 0;
};

// A 30-byte fixed header plus the member's decimal index as its name, with method 8, no flags and
// no extra field.
std::string BombLocalHeader(int index, const BombMember& member) {
  const std::string name = std::to_string(index);
  std::string header;
  Put32(header, 0x04034b50);
  Put16(header, 20);
  Put16(header, 0);
  Put16(header, 8);
  Put32(header, 0x00210000);
  Put32(header, member.crc);
  Put32(header, member.compressedSize);
  Put32(header, member.size);
  Put16(header, name.size());
  Put16(header, 0);
  return header + name;
}

// A deflate block that holds the next bytes as they are: not final, type 0, then the length
// and its complement.
constexpr std::size_t kStoredBlockHeaderSize = 5;

// A first byte of 0 gives BFINAL 0 and BTYPE 0 (stored), followed by LEN and NLEN. For example,
// length 30 gives the bytes 00 1E 00 E1 FF.
std::string StoredBlockHeader(std::size_t length) {
  std::string header(1, '\0');
  Put16(header, length);
  Put16(header, ~length & 0xFFFF);
  return header;
}

}  // namespace

// Appends the low 16 bits, low byte first. Any higher bits are dropped.
void Put16(std::string& out, std::uint64_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint64_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, (value >> 16) & 0xFFFF);
}

void Put64(std::string& out, std::uint64_t value) {
  Put32(out, value & 0xFFFFFFFF);
  Put32(out, value >> 32);
}

std::uint32_t Crc32(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The data size counts 1 version byte, 4 CRC bytes and the name, so a 3-byte name gives 8. The CRC
// of the stored name lets a reader tell whether the field still matches the name beside it.
std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name) {
  std::string field;
  Put16(field, 0x7075);
  Put16(field, 5 + utf8Name.size());
  field += '\1';
  Put32(field, Crc32(storedName));
  return field + utf8Name;
}

// Every offset written adds offset to the position in out, so the archive reads correctly only
// when placed at that offset.
std::string BuildZip(const ZipLayout& layout, std::uint64_t offset) {
  std::string out;
  std::vector<Written> written;
  for (const ZipEntry& entry : layout.entries) {
    const std::string stored = entry.deflate ? RawDeflate(entry.data) : entry.data;
    // Bit 0 flags encryption, while the data itself is left as it is. Bit 3 moves the CRC and
    // sizes into a data descriptor after the data. Bit 11 marks the name as UTF-8.
    const std::uint16_t flags =
        (entry.encrypted ? 1 : 0) | (entry.dataDescriptor ? 8 : 0) | (entry.utf8Flag ? 0x800 : 0);
    // declaredMethod overrides the method in both headers, so the data can be labelled with a
    // method it is not in.
    const std::uint16_t method = entry.declaredMethod.value_or(entry.deflate ? 8 : 0);
    // The CRC covers the uncompressed data, and the compressed size covers the stored bytes.
    const Written member{offset + out.size(), Crc32(entry.data), stored.size()};
    written.push_back(member);
    Put32(out, 0x04034b50);
    Put16(out, entry.zip64 ? 45 : 20);
    Put16(out, flags);
    Put16(out, method);
    Put32(out, 0x00210000);  // 1980-01-01 00:00
    // With a data descriptor, the local CRC and sizes are written as zero and the real values
    // follow the data.
    const bool inHeader = !entry.dataDescriptor;
    Put32(out, inHeader ? member.crc : 0);
    // Under zip64 both 32-bit sizes become 0xFFFFFFFF, so a reader takes them from the extra
    // field. There the uncompressed size comes first, unlike the local order here.
    Put32(out, entry.zip64 ? 0xFFFFFFFF : inHeader ? stored.size() : 0);
    Put32(out, entry.zip64 ? 0xFFFFFFFF : inHeader ? entry.data.size() : 0);
    Put16(out, entry.name.size());
    // 20 bytes: 4 for the field's ID and size, plus two 8-byte sizes.
    Put16(out, entry.zip64 ? 20 : 0);
    out += entry.name;
    if (entry.zip64) {
      Put16(out, 1);
      Put16(out, 16);
      Put64(out, inHeader ? entry.data.size() : 0);
      Put64(out, inHeader ? stored.size() : 0);
    }
    out += stored;
    // The descriptor holds a signature, the CRC, and then the compressed and uncompressed sizes, 8
    // bytes each under zip64 and 4 otherwise.
    if (entry.dataDescriptor) {
      Put32(out, 0x08074b50);
      Put32(out, member.crc);
      if (entry.zip64) {
        Put64(out, stored.size());
        Put64(out, entry.data.size());
      } else {
        Put32(out, stored.size());
        Put32(out, entry.data.size());
      }
    }
  }
  const std::uint64_t directoryOffset = offset + out.size();
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const ZipEntry& entry = layout.entries[i];
    const Written& member = written[i];
    // declaredSize changes only the directory's size, so the directory can disagree with the local
    // header and the data.
    const std::uint64_t size = entry.declaredSize.value_or(entry.data.size());
    std::string extra;
    // ID 1 with 24 bytes: uncompressed size, compressed size and local header offset. These match
    // the three 0xFFFFFFFF fields written below.
    if (entry.zip64) {
      Put16(extra, 1);
      Put16(extra, 24);
      Put64(extra, size);
      Put64(extra, member.compressedSize);
      Put64(extra, member.offset);
    }
    // The caller's extra fields follow the zip64 one, and appear in the directory entry only.
    extra += entry.extra;
    Put32(out, 0x02014b50);
    Put16(out, 0x0300 | 45);  // made on Unix
    Put16(out, entry.zip64 ? 45 : 20);
    Put16(out, (entry.encrypted ? 1 : 0) | (entry.dataDescriptor ? 8 : 0) |
                   (entry.utf8Flag ? 0x800 : 0));
    Put16(out, entry.declaredMethod.value_or(entry.deflate ? 8 : 0));
    Put32(out, 0x00210000);
    // declaredCrc affects only the directory; the local header and the descriptor keep the real
    // CRC.
    Put32(out, entry.declaredCrc.value_or(member.crc));
    Put32(out, entry.zip64 ? 0xFFFFFFFF : member.compressedSize);
    Put32(out, entry.zip64 ? 0xFFFFFFFF : size);
    Put16(out, entry.name.size());
    Put16(out, extra.size());
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, entry.name.ends_with('/') ? 0x41ED0010 : 0x81A40000);
    Put32(out, entry.zip64 ? 0xFFFFFFFF : member.offset);
    out += entry.name;
    out += extra;
  }
  // The directory's end minus its start, both counted from the file's start.
  const std::uint64_t directorySize = offset + out.size() - directoryOffset;
  const std::uint64_t count = layout.entries.size();
  // The record's size field, 44, counts the bytes after its first 12. The locator that follows
  // names disk 0 of 1 disk, and the classic end record then carries only the 0xFFFF and 0xFFFFFFFF
  // markers.
  if (layout.zip64End) {
    const std::uint64_t recordOffset = offset + out.size();
    Put32(out, 0x06064b50);
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, directorySize);
    Put64(out, directoryOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, recordOffset);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, layout.zip64End ? 0xFFFF : count);
  Put16(out, layout.zip64End ? 0xFFFF : count);
  Put32(out, layout.zip64End ? 0xFFFFFFFF : directorySize);
  Put32(out, layout.zip64End ? 0xFFFFFFFF : directoryOffset);
  Put16(out, layout.comment.size());
  out += layout.comment;
  return out;
}

// The kernel is 1 MiB of 'a', deflated once. members must be at least 1, since entries[0] is read.
// Without quoted headers, every entry declares the kernel's CRC and sizes at offset 0.
std::string BuildZipBomb(int members, bool quotedHeaders) {
  const std::string kernelData(std::size_t{1} << 20, 'a');
  const std::string kernel = RawDeflate(kernelData);
  const auto count = static_cast<std::size_t>(members);
  std::vector<BombMember> entries(count, {Crc32(kernelData), kernel.size(), kernelData.size()});
  std::string body = BombLocalHeader(0, entries[0]) + kernel;
  if (quotedHeaders) {
    // From the last member back, as each member's data holds the headers of those after it.
    for (std::size_t i = count - 1; i-- > 0;) {
      const BombMember& after = entries[i + 1];
      const std::string header = BombLocalHeader(static_cast<int>(i + 1), after);
      // Member i's data inflates to member i+1's header followed by member i+1's data. Its CRC
      // therefore joins the two CRCs, and its size adds them. With 3 members, member 1's size is
      // 31 + 1048576 = 1048607, since header "2" is 30+1 bytes.
      entries[i].crc = static_cast<std::uint32_t>(
          crc32_combine(Crc32(header), after.crc, static_cast<z_off_t>(after.size)));
      entries[i].size = header.size() + after.size;
      entries[i].compressedSize = kStoredBlockHeaderSize + header.size() + after.compressedSize;
    }
    body.clear();
    // Each header after the first is preceded by its stored block header, which opens the data of
    // the member before. offset points past that block, at the header itself.
    for (std::size_t i = 0; i < count; ++i) {
      const std::string header = BombLocalHeader(static_cast<int>(i), entries[i]);
      if (i > 0) body += StoredBlockHeader(header.size());
      entries[i].offset = body.size();
      body += header;
    }
    // The kernel is written once and ends every member's data.
    body += kernel;
  }
  std::string directory;
  for (std::size_t i = 0; i < count; ++i) {
    const BombMember& member = entries[i];
    const std::string name = std::to_string(i);
    Put32(directory, 0x02014b50);
    Put16(directory, 0x0300 | 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 8);
    Put32(directory, 0x00210000);
    Put32(directory, member.crc);
    Put32(directory, member.compressedSize);
    Put32(directory, member.size);
    Put16(directory, name.size());
    Put32(directory, 0);  // extra field and comment
    Put32(directory, 0);  // disk and internal attributes
    Put32(directory, 0x81A40000);
    Put32(directory, member.offset);
    directory += name;
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put32(end, 0);  // disks
  Put16(end, members);
  Put16(end, members);
  Put32(end, directory.size());
  // The directory starts right after the body, since the bomb begins at file offset 0.
  Put32(end, body.size());
  Put16(end, 0);
  return body + directory + end;
}

// Seeking past the end of the new, empty file leaves a hole that reads as zeros, matching the
// offsets BuildZip wrote. runtime_error is thrown if the stream went bad at any step.
void WriteZip(const std::string& path, const ZipLayout& layout, std::uint64_t offset) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (offset > 0) file.seekp(static_cast<std::streamoff>(offset));
  const std::string bytes = BuildZip(layout, offset);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace datutil::testing
