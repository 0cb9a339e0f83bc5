/*
 * Parses a 7z archive's fixed start header and the header it locates into SevenZipStart and
 * SevenZipHeader. ParseSevenZipStart checks the signature, the major version, the CRC of the 20
 * bytes that locate the next header, and that this header lies inside the file.
 * ParseSevenZipHeader walks the header bytes with one Cursor through nested readers: streams info
 * (packed streams, folders, substreams) and then files info. Each checks counts, bounds and order
 * and throws Damaged, which is caught so that the result holds only the error. An encoded header
 * has only its streams info read, with encoded set.
 */
#include "datutil/sevenzip_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "datutil/deflate.h"

namespace datutil {
namespace {

constexpr std::array<unsigned char, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Byte 6 of the start header; only this major version is read.
constexpr unsigned kMajorVersion = 0;

// Property ids from 7zFormat.txt.
enum Property : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCreationTime = 0x12,
  kAccessTime = 0x13,
  kModificationTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kDummy = 0x19,
};

constexpr std::size_t kTimeSize = 8;
constexpr std::size_t kAttributesSize = 4;
// 7-Zip itself allows no more streams to a folder; a real one has one to four.
constexpr std::uint64_t kMaxFolderStreams = 64;
constexpr std::uint64_t kMaxMethodIdSize = 8;

// Little-endian: the bytes 01 02 03 04 give 0x04030201, built from byte 3 down.
std::uint32_t Get32(const std::byte* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(at[i]);
  return value;
}

std::uint64_t Get64(const std::byte* at) {
  // The low word comes first, as in Get32.
  return static_cast<std::uint64_t>(Get32(at)) | static_cast<std::uint64_t>(Get32(at + 4)) << 32;
}

// Thrown inside the parser; ParseSevenZipHeader turns it into the header's error.
struct Damaged {
  std::string why;
};

[[noreturn]] void Fail(std::string why) { throw Damaged{std::move(why)}; }

// Reads the header front to back; every read is checked against what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

  // at_ never passes bytes_.size(), since every read is checked first, so this cannot wrap.
  std::size_t left() const { return bytes_.size() - at_; }

  std::uint8_t byte() {
    need(1);
    return std::to_integer<std::uint8_t>(bytes_[at_++]);
  }

  std::uint32_t uint32() {
    need(4);
    // Advances first and reads the four bytes behind, already checked by need.
    at_ += 4;
    return Get32(&bytes_[at_ - 4]);
  }

  // The format's variable-length number: the first byte's leading ones count the bytes that
  // follow, and its remaining bits are the value's highest.
  std::uint64_t number() {
    // Traces: 0x7F alone gives 127. 0x85 then 0x12: bit 0x80 is set, so 0x12 fills the low byte;
    // bit 0x40 is clear, so 0x85 & 0x3F, which is 5, becomes bits 8 and up, giving 0x0512. A first
    // byte of 0xFF reads eight bytes and adds none of its own bits.
    const std::uint8_t first = byte();
    std::uint64_t value = 0;
    unsigned mask = 0x80;
    for (unsigned i = 0; i < 8; ++i, mask >>= 1) {
      if ((first & mask) == 0) {
        return value | static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
      }
      value |= static_cast<std::uint64_t>(byte()) << (8 * i);
    }
    return value;
  }

  // A count of things each taking at least one byte of what is left, so that a hostile count
  // can never make the reader allocate more than the header's size.
  std::uint64_t count() {
    const std::uint64_t value = number();
    if (value > left()) Fail("header counts more items than it holds: corrupt archive");
    return value;
  }

  std::span<const std::byte> take(std::uint64_t size) {
    // Checked before the cast, so the size always fits size_t.
    if (size > left()) Fail("header ends inside a property: corrupt archive");
    const auto taken = bytes_.subspan(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return taken;
  }

  void expect(Property property) {
    if (byte() != property) Fail("header out of order: corrupt archive");
  }

 private:
  void need(std::size_t size) const {
    if (left() < size) Fail("header ends early: corrupt archive");
  }

  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

// A vector of count bits, highest bit of each byte first.
std::vector<bool> ReadBits(Cursor& cursor, std::uint64_t count) {
  // Count 10 takes two bytes: bit 0 is 0x80 of the first, bit 9 is 0x40 of the second; the last
  // six bits are ignored.
  const auto bytes = cursor.take((count + 7) / 8);
  std::vector<bool> bits(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bits[i] = (std::to_integer<unsigned>(bytes[i / 8]) & (0x80u >> (i % 8))) != 0;
  }
  return bits;
}

// Bits that may all be set, written then as one byte.
std::vector<bool> ReadDefined(Cursor& cursor, std::uint64_t count) {
  // A nonzero first byte means all defined, and no bit vector follows it.
  if (cursor.byte() != 0) return std::vector<bool>(static_cast<std::size_t>(count), true);
  return ReadBits(cursor, count);
}

std::vector<std::optional<std::uint32_t>> ReadDigests(Cursor& cursor, std::uint64_t count) {
  const std::vector<bool> defined = ReadDefined(cursor, count);
  std::vector<std::optional<std::uint32_t>> crcs(defined.size());
  for (std::size_t i = 0; i < crcs.size(); ++i) {
    // Four bytes per defined item, low first; undefined items stay empty.
    if (defined[i]) crcs[i] = cursor.uint32();
  }
  return crcs;
}

bool FitsBefore(std::uint64_t start, std::uint64_t length, std::uint64_t limit) {
  // Compares length with limit - start rather than summing, so start + length can never wrap past
  // 64 bits.
  return start <= limit && length <= limit - start;
}

// Packed streams lie end to end from packPos after the start header and must all end before
// packLimit; packSizes gets one size per stream.
void ReadPackInfo(Cursor& cursor, std::uint64_t packLimit, SevenZipStreams& streams,
                  std::uint64_t& packPos) {
  packPos = cursor.number();
  const std::uint64_t count = cursor.count();
  streams.packSizes.assign(static_cast<std::size_t>(count), 0);
  // end tracks the file offset reached so far, starting after the start header.
  std::uint64_t end = kSevenZipStartSize;
  if (!FitsBefore(end, packPos, packLimit)) Fail("packed streams lie outside the archive");
  end += packPos;
  for (std::uint8_t id = cursor.byte(); id != kEnd; id = cursor.byte()) {
    if (id == kSize) {
      for (std::uint64_t& size : streams.packSizes) {
        size = cursor.number();
        if (!FitsBefore(end, size, packLimit)) {
          Fail("packed streams run past the header: truncated or corrupt archive");
        }
        end += size;
      }
    } else if (id == kCrc) {
      // Packed streams' CRCs are read only to move past them.
      ReadDigests(cursor, count);
    } else {
      Fail("unknown property in the packed streams: corrupt archive");
    }
  }
}

void ReadCoder(Cursor& cursor, SevenZipCoder& coder) {
  // Low four bits give the method id's length; 0x10 marks explicit stream counts, 0x20 properties;
  // 0x80 is refused.
  const std::uint8_t flags = cursor.byte();
  const unsigned idSize = flags & 0x0F;
  if (idSize > kMaxMethodIdSize || (flags & 0x80) != 0) Fail("coder damaged: corrupt archive");
  for (const std::byte part : cursor.take(idSize)) {
    // The id is read high byte first: bytes 03 01 01 give 0x030101.
    coder.method = coder.method << 8 | std::to_integer<std::uint64_t>(part);
  }
  if ((flags & 0x10) != 0) {
    const std::uint64_t in = cursor.number();
    const std::uint64_t out = cursor.number();
    // Each count is held between 1 and kMaxFolderStreams, so the folder's sums stay small.
    if (in == 0 || out == 0 || in > kMaxFolderStreams || out > kMaxFolderStreams) {
      Fail("coder with too many streams: corrupt archive");
    }
    coder.inStreams = static_cast<std::uint32_t>(in);
    coder.outStreams = static_cast<std::uint32_t>(out);
  }
  if ((flags & 0x20) != 0) {
    const auto properties = cursor.take(cursor.number());
    coder.properties.assign(properties.begin(), properties.end());
  }
}

void ReadFolder(Cursor& cursor, SevenZipFolder& folder) {
  // Streams are numbered across coders in order: coders of one and four inputs have inputs 0 and 1
  // to 4.
  const std::uint64_t coders = cursor.count();
  if (coders == 0 || coders > kMaxFolderStreams) Fail("folder without coders: corrupt archive");
  folder.coders.resize(static_cast<std::size_t>(coders));
  std::uint64_t ins = 0;
  std::uint64_t outs = 0;
  for (SevenZipCoder& coder : folder.coders) {
    ReadCoder(cursor, coder);
    ins += coder.inStreams;
    outs += coder.outStreams;
  }
  // With at least one coder and each giving at least one output, outs is at least 1, so outs - 1
  // pairs cannot wrap.
  if (ins > kMaxFolderStreams || outs > kMaxFolderStreams || ins < outs) {
    Fail("folder with too many streams: corrupt archive");
  }
  std::vector<bool> inBound(static_cast<std::size_t>(ins));
  std::vector<bool> outBound(static_cast<std::size_t>(outs));
  folder.bindPairs.resize(static_cast<std::size_t>(outs - 1));
  for (SevenZipBindPair& pair : folder.bindPairs) {
    const std::uint64_t in = cursor.number();
    const std::uint64_t out = cursor.number();
    // Every index is range-checked and each input and output may be bound only once.
    if (in >= ins || out >= outs || inBound[in] || outBound[out]) {
      Fail("folder's coders bound wrongly: corrupt archive");
    }
    inBound[in] = outBound[out] = true;
    pair = {static_cast<std::uint32_t>(in), static_cast<std::uint32_t>(out)};
  }
  // outs - 1 pairs bind distinct outputs, so exactly one stays unbound: the folder's result.
  folder.mainOutput = static_cast<std::uint32_t>(
      std::find(outBound.begin(), outBound.end(), false) - outBound.begin());
  // Inputs not fed by another coder read packed streams; since ins is at least outs, there is at
  // least one.
  const std::uint64_t packed = ins - folder.bindPairs.size();
  // A lone packed input is not listed in the header; it is the one input left unbound.
  if (packed == 1) {
    folder.packedInputs.push_back(static_cast<std::uint32_t>(
        std::find(inBound.begin(), inBound.end(), false) - inBound.begin()));
    return;
  }
  for (std::uint64_t i = 0; i < packed; ++i) {
    const std::uint64_t in = cursor.number();
    if (in >= ins || inBound[in]) Fail("folder's packed streams bound wrongly: corrupt archive");
    inBound[in] = true;
    folder.packedInputs.push_back(static_cast<std::uint32_t>(in));
  }
}

void ReadUnpackInfo(Cursor& cursor, SevenZipStreams& streams) {
  cursor.expect(kFolder);
  const std::uint64_t count = cursor.count();
  // Only folders written in place are read.
  if (cursor.byte() != 0) Fail("folders kept elsewhere: not supported");
  streams.folders.resize(static_cast<std::size_t>(count));
  std::size_t packStream = 0;
  for (SevenZipFolder& folder : streams.folders) {
    ReadFolder(cursor, folder);
    // Folders take packed streams in order, so each starts where the one before left off in
    // packSizes.
    folder.firstPackStream = packStream;
    packStream += folder.packedInputs.size();
    // Keeps every later packSizes index in range, including those used for packStart.
    if (packStream > streams.packSizes.size()) {
      Fail("folders take more packed streams than there are: corrupt archive");
    }
  }
  cursor.expect(kCodersUnpackSize);
  for (SevenZipFolder& folder : streams.folders) {
    // One unpack size per coder output, in order across the coders.
    std::uint64_t outs = 0;
    for (const SevenZipCoder& coder : folder.coders) outs += coder.outStreams;
    folder.unpackSizes.resize(static_cast<std::size_t>(outs));
    for (std::uint64_t& size : folder.unpackSizes) size = cursor.number();
  }
  for (std::uint8_t id = cursor.byte(); id != kEnd; id = cursor.byte()) {
    if (id != kCrc) Fail("unknown property in the folders: corrupt archive");
    const auto crcs = ReadDigests(cursor, count);
    // crcs has count entries, one per folder.
    for (std::size_t i = 0; i < crcs.size(); ++i) streams.folders[i].crc = crcs[i];
  }
}

// Without this part, each folder holds one stream, of the folder's size and CRC.
void ReadSubStreamsInfo(Cursor& cursor, SevenZipStreams& streams) {
  std::uint8_t id = cursor.byte();
  if (id == kNumUnpackStream) {
    std::uint64_t total = 0;
    for (std::uint64_t& count : streams.streamsInFolder) {
      count = cursor.count();
      total += count;
      // Each stream needs at least a byte of header, so the running total bounds the reserve
      // below.
      if (total > cursor.left()) Fail("header counts more streams than it holds: corrupt archive");
    }
    id = cursor.byte();
  }
  std::uint64_t total = 0;
  for (const std::uint64_t count : streams.streamsInFolder) total += count;
  streams.streamSizes.reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < streams.folders.size(); ++i) {
    const std::uint64_t count = streams.streamsInFolder[i];
    if (count == 0) continue;
    // Sizes are listed for all streams but the last, which takes what remains: a folder of 100
    // bytes with 30 and 50 listed gives 30, 50 and 20.
    std::uint64_t left = streams.folders[i].unpackSize();
    for (std::uint64_t j = 1; j < count && id == kSize; ++j) {
      const std::uint64_t size = cursor.number();
      if (size > left) Fail("streams larger than their folder: corrupt archive");
      streams.streamSizes.push_back(size);
      left -= size;
    }
    streams.streamSizes.push_back(left);
  }
  // Without a size list, a folder of more than one stream adds a single size and fails here.
  if (streams.streamSizes.size() != total) Fail("stream sizes missing: corrupt archive");
  if (id == kSize) id = cursor.byte();
  // A folder of one stream whose CRC the folder gives needs none of its own.
  std::uint64_t unknown = 0;
  for (std::size_t i = 0; i < streams.folders.size(); ++i) {
    const std::uint64_t count = streams.streamsInFolder[i];
    // Streams whose CRC the list below must hold, in folder order.
    if (count != 1 || !streams.folders[i].crc) unknown += count;
  }
  std::vector<std::optional<std::uint32_t>> digests;
  for (; id != kEnd; id = cursor.byte()) {
    if (id != kCrc) Fail("unknown property in the streams: corrupt archive");
    // A later list replaces an earlier one.
    digests = ReadDigests(cursor, unknown);
  }
  streams.streamCrcs.clear();
  auto digest = digests.begin();
  for (std::size_t i = 0; i < streams.folders.size(); ++i) {
    const std::uint64_t count = streams.streamsInFolder[i];
    if (count == 1 && streams.folders[i].crc) {
      streams.streamCrcs.push_back(streams.folders[i].crc);
      continue;
    }
    for (std::uint64_t j = 0; j < count; ++j) {
      // A list shorter than needed leaves the rest of the streams without a CRC.
      streams.streamCrcs.push_back(digest != digests.end() ? *digest++ : std::nullopt);
    }
  }
}

void ReadStreamsInfo(Cursor& cursor, std::uint64_t packLimit, SevenZipStreams& streams) {
  std::uint64_t packPos = 0;
  bool subStreams = false;
  // The parts come in this order, each at most once, and substreams only of folders read.
  std::uint8_t last = kEnd;
  // Ids must rise strictly, so pack info, unpack info and substreams come in that order, each
  // once.
  for (std::uint8_t id = cursor.byte(); id != kEnd; last = id, id = cursor.byte()) {
    if (id <= last) Fail("streams out of order: corrupt archive");
    if (id == kPackInfo) {
      ReadPackInfo(cursor, packLimit, streams, packPos);
    } else if (id == kUnpackInfo) {
      ReadUnpackInfo(cursor, streams);
      // One stream per folder by default, sized and checked by the folder itself.
      streams.streamsInFolder.assign(streams.folders.size(), 1);
    } else if (id == kSubStreamsInfo && last == kUnpackInfo) {
      ReadSubStreamsInfo(cursor, streams);
      subStreams = true;
    } else {
      Fail("unknown part of the streams: corrupt archive");
    }
  }
  // Without substreams, each folder is one stream of its own size and CRC.
  if (!subStreams) {
    for (const SevenZipFolder& folder : streams.folders) {
      streams.streamSizes.push_back(folder.unpackSize());
      streams.streamCrcs.push_back(folder.crc);
    }
  }
  // The first folder's packed data starts packPos after the start header; each next folder starts
  // after the packed sizes of all inputs before it.
  std::uint64_t start = kSevenZipStartSize + packPos;
  std::size_t stream = 0;
  for (SevenZipFolder& folder : streams.folders) {
    folder.packStart = start;
    for (std::size_t i = 0; i < folder.packedInputs.size(); ++i) {
      start += streams.packSizes[stream++];
    }
  }
}

// Example: U+00E9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
void AppendUtf8(char32_t code, std::string& text) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Names are UTF-16LE, each ended by a zero, exactly one a file: a zero too many or too few would
// give every later file another's name. A lone surrogate becomes U+FFFD. Backslashes, which
// Windows keeps between folders and no Windows name holds, become '/'. A file may have an empty
// name, as one packed from 7-Zip's input has: the reader names it as 7-Zip lists it.
void ReadNames(std::span<const std::byte> bytes, SevenZipHeader& header) {
  // UTF-8 takes at most half as much again as UTF-16, so every offset fits 32 bits.
  if (bytes.size() % 2 != 0 || bytes.size() > UINT32_MAX / 2) {
    Fail("names damaged: corrupt archive");
  }
  std::size_t at = 0;
  const auto unit = [&] {
    // Each unit is two bytes, low first.
    const auto value = static_cast<char16_t>(std::to_integer<unsigned>(bytes[at]) |
                                             std::to_integer<unsigned>(bytes[at + 1]) << 8);
    at += 2;
    return value;
  };
  // At least one UTF-8 byte per UTF-16 unit, the zeros aside.
  header.names.reserve(bytes.size() / 2);
  for (SevenZipEntry& entry : header.entries) {
    entry.nameStart = static_cast<std::uint32_t>(header.names.size());
    while (true) {
      if (at == bytes.size()) Fail("fewer names than files: corrupt archive");
      char32_t code = unit();
      if (code == 0) break;
      if (code >= 0xD800 && code < 0xDC00 && at < bytes.size()) {
        const char16_t low = unit();
        if (low >= 0xDC00 && low < 0xE000) {
          // A high and low pair joins into one code point: D83D then DE00 gives 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else {
          // Steps back so the unit after an unpaired high surrogate is read as a character of its
          // own.
          at -= 2;
        }
      }
      if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
      if (code == '\\') code = '/';
      AppendUtf8(code, header.names);
    }
    entry.nameSize = static_cast<std::uint32_t>(header.names.size() - entry.nameStart);
  }
  // Every byte must belong to some file's name.
  if (at != bytes.size()) Fail("more names than files: corrupt archive");
}

// A value of a fixed size for each file where defined, such as a time or the attributes: read
// only to hold the property to its size, since the dat takes none of them.
void SkipPerFile(Cursor& property, std::uint64_t files, std::size_t size) {
  const std::vector<bool> defined = ReadDefined(property, files);
  // A byte after the defined bits must be zero, as values kept elsewhere are refused.
  if (property.byte() != 0) Fail("file properties kept elsewhere: not supported");
  for (const bool isDefined : defined) {
    if (isDefined) property.take(size);
  }
}

// 7-Zip pads its header with zeros to align what follows; anything else there is damage.
void SkipPadding(Cursor& property) {
  // Takes the rest of the property, so the padding fills it exactly.
  for (const std::byte pad : property.take(property.left())) {
    if (pad != std::byte{0}) Fail("padding not zero: corrupt archive");
  }
}

// Each property is read whole before any entry is made, so that a header refused takes no
// memory for its files.
void ReadFilesInfo(Cursor& cursor, SevenZipHeader& header) {
  const std::uint64_t files = cursor.count();
  // Without an empty-stream property, every file has a stream.
  std::vector<bool> emptyStream(static_cast<std::size_t>(files));
  std::vector<bool> emptyFile;
  std::vector<bool> anti;
  std::size_t empties = 0;
  std::optional<std::span<const std::byte>> names;
  // Property ids are numbers, as 7-Zip reads them; one it does not know it skips.
  for (std::uint64_t id = cursor.number(); id != kEnd; id = cursor.number()) {
    // Each property is read through its own Cursor, bounded by its declared size, so no reader can
    // run into the next.
    Cursor property(cursor.take(cursor.number()));
    if (id == kEmptyStream) {
      emptyStream = ReadBits(property, files);
      // Empty-file and anti bits have one entry per empty-stream file only, so their counts depend
      // on this property coming first.
      empties = static_cast<std::size_t>(std::count(emptyStream.begin(), emptyStream.end(), true));
    } else if (id == kEmptyFile) {
      emptyFile = ReadBits(property, empties);
    } else if (id == kAnti) {
      anti = ReadBits(property, empties);
    } else if (id == kName) {
      if (property.byte() != 0) Fail("names kept elsewhere: not supported");
      // Kept as a view until the entries exist to take the names.
      names = property.take(property.left());
    } else if (id == kCreationTime || id == kAccessTime || id == kModificationTime) {
      SkipPerFile(property, files, kTimeSize);
    } else if (id == kWinAttributes) {
      SkipPerFile(property, files, kAttributesSize);
    } else if (id == kDummy) {
      SkipPadding(property);
    } else {
      // An unknown property is skipped whole.
      property.take(property.left());
    }
    // Every reader above must use its property exactly.
    if (property.left() != 0) Fail("file property longer than its contents: corrupt archive");
  }
  header.entries.resize(static_cast<std::size_t>(files));
  std::size_t empty = 0;
  for (std::size_t i = 0; i < header.entries.size(); ++i) {
    if (!emptyStream[i]) continue;
    SevenZipEntry& entry = header.entries[i];
    entry.hasStream = false;
    // Empty-stream files are directories unless their empty-file bit is set. Bits are indexed
    // among empty-stream files only: with empty streams at files 1 and 2, empty-file bits 0 and 1
    // belong to them.
    entry.isDirectory = !(empty < emptyFile.size() && emptyFile[empty]);
    entry.isAnti = empty < anti.size() && anti[empty];
    ++empty;
  }
  if (names) ReadNames(*names, header);
}

void ReadHeader(Cursor& cursor, std::uint64_t packLimit, SevenZipHeader& header) {
  std::uint8_t id = cursor.byte();
  if (id == kArchiveProperties) {
    while (cursor.number() != kEnd) cursor.take(cursor.number());
    id = cursor.byte();
  }
  // Headers naming additional streams are refused outright.
  if (id == kAdditionalStreamsInfo) Fail("additional streams: not supported");
  if (id == kMainStreamsInfo) {
    ReadStreamsInfo(cursor, packLimit, header.streams);
    id = cursor.byte();
  }
  if (id == kFilesInfo) {
    ReadFilesInfo(cursor, header);
    id = cursor.byte();
  }
  // Each part is optional, but they must come in this order and end with kEnd.
  if (id != kEnd) Fail("header out of order: corrupt archive");
  std::size_t withStream = 0;
  for (const SevenZipEntry& entry : header.entries) withStream += entry.hasStream ? 1 : 0;
  // Each file with a stream takes one stream size, so the counts must match.
  if (withStream != header.streams.streamSizes.size()) {
    Fail("header's files and streams disagree: corrupt archive");
  }
}

}  // namespace

// Layout: signature in bytes 0 to 5, version at 6, CRC at 8, then next-header offset at 12, size
// at 20 and CRC at 28.
SevenZipStart ParseSevenZipStart(std::span<const std::byte> start, std::uint64_t fileSize) {
  SevenZipStart result;
  if (start.size() < kSevenZipStartSize ||
      std::memcmp(start.data(), kSignature.data(), kSignature.size()) != 0) {
    result.error = "no 7z signature: not a 7z archive";
    return result;
  }
  if (std::to_integer<unsigned>(start[6]) != kMajorVersion) {
    result.error =
        "7z version " + std::to_string(std::to_integer<unsigned>(start[6])) + " is not supported";
    return result;
  }
  // The CRC covers bytes 12 to 31, the part that locates the next header.
  if (Crc32(0, start.subspan(12, 20)) != Get32(&start[8])) {
    result.error = "start header's CRC fails: corrupt archive";
    return result;
  }
  const std::uint64_t offset = Get64(&start[12]);
  result.nextSize = Get64(&start[20]);
  result.nextCrc = Get32(&start[28]);
  // The offset counts from the end of the start header; both checks use FitsBefore so that neither
  // sum can wrap.
  if (!FitsBefore(kSevenZipStartSize, offset, fileSize) ||
      !FitsBefore(kSevenZipStartSize + offset, result.nextSize, fileSize)) {
    result.error = "header lies past the end of the file: truncated archive";
    return result;
  }
  result.nextOffset = kSevenZipStartSize + offset;
  return result;
}

SevenZipHeader ParseSevenZipHeader(std::span<const std::byte> bytes, std::uint64_t packLimit) {
  SevenZipHeader header;
  Cursor cursor(bytes);
  try {
    const std::uint8_t id = cursor.byte();
    // An encoded header holds only streams info, which locates the packed real header.
    if (id == kEncodedHeader) {
      header.encoded = true;
      ReadStreamsInfo(cursor, packLimit, header.streams);
    } else if (id == kHeader) {
      ReadHeader(cursor, packLimit, header);
    } else {
      Fail("header of an unknown kind: corrupt archive");
    }
  } catch (const Damaged& damaged) {
    // Cleared, so no partly read folder or entry goes with the error.
    header = {};
    header.error = damaged.why;
  }
  return header;
}

}  // namespace datutil
