/*
 * Builds 7z archive bytes for tests: the entries' data is joined into one folder, kept as is or
 * cut into LZMA2 stored chunks, and a plain header describing it follows. Archive puts the start
 * header, which gives the next header's place, size and CRC, ahead of both.
 * BuildSevenZipWithPackedHeader instead stores that header as chunks after the data, with a short
 * plain header saying where it lies.
 */
#include "testing/sevenzip_writer.h"

#include <algorithm>
#include <initializer_list>

#include "testing/zip_writer.h"

namespace datutil::testing {
namespace {

constexpr std::size_t kStoredChunk = 65536;

// Cuts data into chunks of at most 65536 bytes, each led by a control byte and its size minus one,
// high byte first: 70000 bytes give 01 FF FF and 65536 bytes, then 02 11 6F and 4464 bytes; a zero
// byte ends it, so empty data gives only that byte.
std::string StoredChunks(const std::string& data) {
  std::string chunks;
  for (std::size_t at = 0; at < data.size(); at += kStoredChunk) {
    const std::size_t size = std::min(kStoredChunk, data.size() - at);
    chunks += static_cast<char>(at == 0 ? 0x01 : 0x02);  // the first resets the dictionary
    chunks += static_cast<char>((size - 1) >> 8);
    chunks += static_cast<char>((size - 1) & 0xFF);
    chunks += data.substr(at, size);
  }
  return chunks + '\0';
}

std::string Packed(const std::vector<SevenZipTestEntry>& entries, SevenZipPacking packing) {
  std::string data;
  for (const SevenZipTestEntry& entry : entries) data += entry.data;
  return packing == SevenZipPacking::kCopy ? data : StoredChunks(data);
}

// Packs bits most significant first, leaving the last byte's spare bits clear: {1,0,1} gives 0xA0,
// and nine bits take two bytes.
std::string Bits(const std::vector<bool>& bits) {
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  return bytes;
}

// Turns each UTF-8 name into UTF-16 little-endian units ended by two zero bytes, taking each
// character's length from its lead byte: "é" (C3 A9) becomes E9 00, and U+1F600 the pair D83D
// DE00.
std::string Utf16Names(const std::vector<SevenZipTestEntry>& entries) {
  std::string names(1, '\0');  // not kept elsewhere
  for (const SevenZipTestEntry& entry : entries) {
    const std::string& text = entry.name;
    for (std::size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? lead : lead & (0x7F >> length);
      for (int i = 1; i < length; ++i) code = code << 6 | (text[at + i] & 0x3F);
      at += length;
      const auto put = [&](char32_t unit) {
        names += static_cast<char>(unit & 0xFF);
        names += static_cast<char>(unit >> 8);
      };
      if (code >= 0x10000) {
        put(0xD800 + ((code - 0x10000) >> 10));
        put(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        put(code);
      }
    }
    names += std::string(2, '\0');
  }
  return names;
}

std::string Property(char id, const std::string& data) {
  std::string property(1, id);
  property += SevenZipNumber(data.size());
  property += data;
  return property;
}

// Written only for the entries that give theirs.
std::string Attributes(const std::vector<SevenZipTestEntry>& entries) {
  // One defined bit per entry, but values only for those that give one, in entry order.
  std::vector<bool> defined;
  std::string values;
  for (const SevenZipTestEntry& entry : entries) {
    defined.push_back(entry.attributes.has_value());
    if (entry.attributes) Put32(values, *entry.attributes);
  }
  if (values.empty()) return {};
  std::string property(1, '\0');  // not all defined
  property += Bits(defined);
  property += '\0';  // not kept elsewhere
  return Property('\x15', property + values);
}

// Lays out the 8-byte signature, the CRC of the 20 bytes after it, then those 20: the packed
// data's size, which is where the next header starts after them, the next header's size and its
// CRC.
std::string Archive(const std::string& packed, const std::string& next) {
  std::string start;
  Put64(start, packed.size());
  Put64(start, next.size());
  Put32(start, Crc32(next));
  std::string archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  Put32(archive, Crc32(start));
  return archive + start + packed + next;
}

}  // namespace

// Values below 0x80 take one byte; any other takes 0xFF and all eight bytes little-endian, e.g.
// 300 gives FF 2C 01 and five zeros.
std::string SevenZipNumber(std::uint64_t value) {
  std::string bytes;
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  bytes += static_cast<char>(0xFF);
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::string SevenZipHeaderOf(const std::vector<SevenZipTestEntry>& entries,
                             SevenZipPacking packing) {
  std::vector<const SevenZipTestEntry*> streams;
  std::vector<bool> emptyStream;
  std::vector<bool> emptyFile;
  // Only entries with data get a stream; emptyFile keeps one bit per entry without one, set for a
  // file and clear for a folder.
  for (const SevenZipTestEntry& entry : entries) {
    const bool empty = entry.isFolder || entry.data.empty();
    emptyStream.push_back(empty);
    if (empty) emptyFile.push_back(!entry.isFolder);
    if (!empty) streams.push_back(&entry);
  }
  // Appended a part at a time: GCC 12 at -O3 takes a literal added to a string for an overlap.
  std::string header;
  const auto put = [&](std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) header += part;
  };
  put({"\x01"});
  if (!streams.empty()) {
    // The packed size written below is that of Packed, which with stored chunks adds three bytes a
    // chunk and one at the end to this sum.
    std::uint64_t unpacked = 0;
    for (const auto* entry : streams) unpacked += entry->data.size();
    put({"\x04\x06", SevenZipNumber(0), SevenZipNumber(1), "\x09",
         SevenZipNumber(Packed(entries, packing).size()), std::string(1, '\0')});
    put({"\x07\x0B", SevenZipNumber(1), std::string(1, '\0'), SevenZipNumber(1)});
    put({packing == SevenZipPacking::kCopy ? std::string("\x01\x00", 2)
                                           : std::string("\x21\x21\x01\x10", 4)});
    put({"\x0C", SevenZipNumber(unpacked), std::string(1, '\0')});
    put({"\x08\x0D", SevenZipNumber(streams.size()), "\x09"});
    // Sizes go out for all streams but the last, which the total unpacked size gives.
    for (std::size_t i = 0; i + 1 < streams.size(); ++i) {
      put({SevenZipNumber(streams[i]->data.size())});
    }
    put({"\x0A\x01"});
    for (const auto* entry : streams) {
      Put32(header, entry->declaredCrc.value_or(Crc32(entry->data)));
    }
    put({std::string(2, '\0')});
  }
  put({"\x05", SevenZipNumber(entries.size())});
  if (!entries.empty()) {
    // The two empty-entry properties appear only when some entry lacks a stream.
    if (std::ranges::find(emptyStream, true) != emptyStream.end()) {
      put({Property('\x0E', Bits(emptyStream)), Property('\x0F', Bits(emptyFile))});
    }
    put({Property('\x11', Utf16Names(entries))});
    put({Attributes(entries)});
  }
  put({std::string(2, '\0')});
  return header;
}

std::string BuildSevenZip(const std::vector<SevenZipTestEntry>& entries, SevenZipPacking packing,
                          const std::optional<std::string>& header) {
  return Archive(Packed(entries, packing), header.value_or(SevenZipHeaderOf(entries, packing)));
}

std::string BuildSevenZipWithPackedHeader(const std::vector<SevenZipTestEntry>& entries,
                                          SevenZipPacking packing,
                                          const std::optional<std::string>& header) {
  const std::string data = Packed(entries, packing);
  const std::string plain = header.value_or(SevenZipHeaderOf(entries, packing));
  const std::string packedHeader = StoredChunks(plain);
  std::string next;
  const auto put = [&](std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) next += part;
  };
  // The packed header lies after the data, so its pack position is data.size(), and its unpacked
  // size and CRC are the plain header's.
  put({"\x17\x06", SevenZipNumber(data.size()), SevenZipNumber(1), "\x09",
       SevenZipNumber(packedHeader.size()), std::string(1, '\0')});
  put({"\x07\x0B", SevenZipNumber(1), std::string(1, '\0'), SevenZipNumber(1),
       std::string("\x21\x21\x01\x18", 4)});
  put({"\x0C", SevenZipNumber(plain.size()), "\x0A\x01"});
  Put32(next, Crc32(plain));
  put({std::string(2, '\0')});
  return Archive(data + packedHeader, next);
}

std::string SevenZipHeaderOfEmptyFiles(std::uint64_t files, std::size_t size) {
  std::string header("\x01\x05");
  header += SevenZipNumber(files);
  // Every bit is set, spare ones too: 10 files give two 0xFF bytes.
  const std::string allSet((files + 7) / 8, '\xFF');
  header += Property('\x0E', allSet);
  header += Property('\x0F', allSet);
  const std::size_t end = 2;  // the files' end and the header's
  // For 16 files and size 4096, the header so far is 11 bytes, padding is 4083, and the padding
  // property is an id byte, a 9-byte length and 4073 zeros.
  const std::size_t padding = size - header.size() - end;
  // The padding's own id and size are part of it.
  header += Property('\x19', std::string(padding - 1 - SevenZipNumber(padding).size(), '\0'));
  header += std::string(end, '\0');
  return header;
}

}  // namespace datutil::testing
