#include "datutil/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "datutil/deflate.h"
#include "datutil/raw_deflate_stream.h"
#include "platform/name_text.h"

namespace datutil {
namespace {

// Record signatures and fixed sizes from the zip format's APPNOTE.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kZip64LocatorSize = 20;
constexpr std::uint64_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr std::uint64_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// The largest central directory entry: the fixed part and three fields of at most 64 KiB.
constexpr size_t kDirectoryWindow = std::size_t{256} * 1024;
constexpr size_t kInputBufferSize = std::size_t{256} * 1024;
constexpr size_t kOutputBufferSize = std::size_t{256} * 1024;

std::uint16_t Get16(const std::byte* at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(at[0]) |
                                    std::to_integer<unsigned>(at[1]) << 8);
}

std::uint32_t Get32(const std::byte* at) {
  return static_cast<std::uint32_t>(Get16(at)) | static_cast<std::uint32_t>(Get16(at + 2)) << 16;
}

std::uint64_t Get64(const std::byte* at) {
  return static_cast<std::uint64_t>(Get32(at)) | static_cast<std::uint64_t>(Get32(at + 4)) << 32;
}

// Whether length bytes from start end at or before limit, without overflowing.
bool FitsBefore(std::uint64_t start, std::uint64_t length, std::uint64_t limit) {
  return start <= limit && length <= limit - start;
}

bool ReadExactly(platform::RandomAccessFile& file, std::uint64_t offset,
                 std::span<std::byte> buffer, std::string& error) {
  const std::int64_t count = file.readAt(offset, buffer, error);
  if (count < 0) return false;
  if (static_cast<std::uint64_t>(count) == buffer.size()) return true;
  error = "ends early: truncated";
  return false;
}

// Where the central directory lies, as the end records tell it.
struct DirectoryPlace {
  std::uint64_t start = 0;  // where it lies in the file
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  // Bytes before the archive proper, as a self-extracting archive has: the offsets in the
  // directory count from the archive's start, not the file's.
  std::uint64_t prefix = 0;
};

struct EndRecord {
  std::uint64_t position = 0;
  std::uint32_t disk = 0;
  std::uint32_t directoryDisk = 0;
  std::uint64_t entries = 0;
  std::uint64_t directorySize = 0;
  std::uint64_t directoryOffset = 0;
};

// The last bytes of the file, read once: the end record lies there, and the zip64 records
// before it usually do too.
struct Tail {
  std::uint64_t start = 0;
  std::vector<std::byte> bytes;
};

bool ReadNearEnd(platform::RandomAccessFile& file, const Tail& tail, std::uint64_t offset,
                 std::span<std::byte> buffer, std::string& error) {
  if (offset < tail.start || !FitsBefore(offset - tail.start, buffer.size(), tail.bytes.size())) {
    return ReadExactly(file, offset, buffer, error);
  }
  std::memcpy(buffer.data(), &tail.bytes[offset - tail.start], buffer.size());
  return true;
}

// The end record is searched from the end, within the largest comment it can have. One whose
// comment reaches exactly to the end of the file wins over one that leaves bytes after it.
// Most archives have no comment, so a short tail is tried first.
std::string FindEndRecordWithin(platform::RandomAccessFile& file, std::uint64_t tailSize,
                                Tail& read, EndRecord& end, bool& exact) {
  read.start = file.size() - std::min(file.size(), tailSize);
  read.bytes.resize(file.size() - read.start);
  const std::vector<std::byte>& tail = read.bytes;
  std::string error;
  if (!ReadExactly(file, read.start, read.bytes, error)) return error;
  std::size_t found = tail.size();
  exact = false;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) != kEndSignature) continue;
    if (found == tail.size()) found = at;
    if (at + kEndSize + Get16(&tail[at + 20]) == tail.size()) {
      found = at;
      exact = true;
      break;
    }
  }
  if (found == tail.size()) return "no end of central directory: not a zip archive, or truncated";
  const std::byte* record = &tail[found];
  end.position = read.start + found;
  end.disk = Get16(record + 4);
  end.directoryDisk = Get16(record + 6);
  end.entries = Get16(record + 10);
  end.directorySize = Get32(record + 12);
  end.directoryOffset = Get32(record + 16);
  return {};
}

std::string FindEndRecord(platform::RandomAccessFile& file, Tail& tail, EndRecord& end) {
  if (file.size() < kEndSize) return "too short to be a zip archive";
  constexpr std::uint64_t kShortTail = 1024;
  bool exact = false;
  std::string error = FindEndRecordWithin(file, kShortTail, tail, end, exact);
  if (exact || file.size() <= kShortTail) return error;
  return FindEndRecordWithin(file, kEndSize + kMaxCommentSize, tail, end, exact);
}

// An archive with a zip64 end record has a locator just before its end record; the record
// itself lies just before that, or where the locator says.
std::string ApplyZip64EndRecord(platform::RandomAccessFile& file, const Tail& tail,
                                EndRecord& end) {
  if (end.position < kZip64LocatorSize) return {};
  std::byte locator[kZip64LocatorSize];
  std::string error;
  if (!ReadNearEnd(file, tail, end.position - kZip64LocatorSize, locator, error)) return error;
  if (Get32(locator) != kZip64LocatorSignature) return {};
  const std::uint64_t locatorPosition = end.position - kZip64LocatorSize;
  std::byte record[kZip64EndSize];
  const std::uint64_t declared = Get64(locator + 8);
  const std::uint64_t adjacent =
      locatorPosition >= kZip64EndSize ? locatorPosition - kZip64EndSize : 0;
  bool foundRecord = false;
  for (const std::uint64_t at : {declared, adjacent}) {
    if (!FitsBefore(at, kZip64EndSize, locatorPosition)) continue;
    if (!ReadNearEnd(file, tail, at, record, error)) return error;
    if (Get32(record) != kZip64EndSignature) continue;
    end.position = at;
    foundRecord = true;
    break;
  }
  if (!foundRecord) return "zip64 end of central directory missing: corrupt archive";
  end.disk = Get32(record + 16);
  end.directoryDisk = Get32(record + 20);
  end.entries = Get64(record + 32);
  end.directorySize = Get64(record + 40);
  end.directoryOffset = Get64(record + 48);
  return {};
}

std::string FindDirectory(platform::RandomAccessFile& file, Tail& tail, DirectoryPlace& place) {
  EndRecord end;
  std::string error = FindEndRecord(file, tail, end);
  if (error.empty()) error = ApplyZip64EndRecord(file, tail, end);
  if (!error.empty()) return error;
  if (end.disk != 0 || end.directoryDisk != 0) return "spans several disks: not supported";
  if (end.directorySize > end.position) return "central directory larger than the archive";
  place.start = end.position - end.directorySize;
  if (end.directoryOffset > place.start) return "central directory lies beyond its end record";
  place.prefix = place.start - end.directoryOffset;
  place.size = end.directorySize;
  place.entries = end.entries;
  if (place.entries > place.size / kCentralSize) {
    return "claims more members than its central directory can hold";
  }
  return {};
}

// Reads the directory front to back through a fixed window, which holds any one entry.
class DirectoryReader {
 public:
  // No entry is larger than the directory, so a small directory needs only a small window. A
  // small archive's directory usually lies in the tail read for the end record: then the
  // archive costs one read.
  DirectoryReader(platform::RandomAccessFile& file, const DirectoryPlace& place, const Tail& tail)
      : file_(file),
        next_(place.start),
        left_(place.size),
        window_(static_cast<std::size_t>(std::min<std::uint64_t>(place.size, kDirectoryWindow))) {
    if (place.start < tail.start ||
        !FitsBefore(place.start - tail.start, place.size, tail.bytes.size())) {
      return;
    }
    std::copy_n(tail.bytes.begin() + static_cast<std::ptrdiff_t>(place.start - tail.start),
                window_.size(), window_.begin());
    end_ = window_.size();
    next_ += place.size;
    left_ = 0;
  }

  bool atEnd() const { return begin_ == end_ && left_ == 0; }

  // Points at the next count bytes, valid until the next call; false when the directory or
  // the file ends first.
  const std::byte* take(std::size_t count, std::string& error) {
    if (end_ - begin_ < count && !refill(error)) return nullptr;
    if (end_ - begin_ < count) {
      error = "central directory ends inside an entry: corrupt archive";
      return nullptr;
    }
    const std::byte* taken = &window_[begin_];
    begin_ += count;
    return taken;
  }

 private:
  bool refill(std::string& error) {
    std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(left_, window_.size() - end_));
    if (!ReadExactly(file_, next_, std::span(window_).subspan(end_, want), error)) return false;
    end_ += want;
    next_ += want;
    left_ -= want;
    return true;
  }

  platform::RandomAccessFile& file_;
  std::uint64_t next_;
  std::uint64_t left_;
  std::vector<std::byte> window_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The fields of a central directory entry that a zip64 extra field may carry instead.
struct WideFields {
  std::uint64_t size;
  std::uint64_t compressedSize;
  std::uint64_t localHeaderOffset;
  std::uint32_t disk;
};

// The zip64 field holds, in this order, exactly the fields whose short form is all ones.
bool ApplyZip64Extra(std::span<const std::byte> data, WideFields& fields) {
  std::size_t at = 0;
  for (std::uint64_t* field : {&fields.size, &fields.compressedSize, &fields.localHeaderOffset}) {
    if (*field != 0xFFFFFFFF) continue;
    if (data.size() - at < 8) return false;
    *field = Get64(&data[at]);
    at += 8;
  }
  if (fields.disk == 0xFFFF) {
    if (data.size() - at < 4) return false;
    fields.disk = Get32(&data[at]);
  }
  return true;
}

// The Unicode path field counts only while it matches the name beside it, checked by CRC.
bool UnicodePathFrom(std::span<const std::byte> data, std::string_view rawName, std::string& name) {
  if (data.size() < 5 || std::to_integer<int>(data[0]) != 1) return false;
  if (Get32(&data[1]) != Crc32(0, std::as_bytes(std::span(rawName)))) return false;
  const std::string_view path(reinterpret_cast<const char*>(&data[5]), data.size() - 5);
  if (!platform::IsValidUtf8(path)) return false;
  name = path;
  return true;
}

std::string ReadEntry(DirectoryReader& reader, const DirectoryPlace& place, ZipMember& member) {
  std::string error;
  const std::byte* fixed = reader.take(kCentralSize, error);
  if (fixed == nullptr) return error;
  if (Get32(fixed) != kCentralSignature) return "central directory entry damaged: corrupt archive";
  const std::uint16_t flags = Get16(fixed + 8);
  member.method = Get16(fixed + 10);
  member.crc32 = Get32(fixed + 16);
  WideFields fields{Get32(fixed + 24), Get32(fixed + 20), Get32(fixed + 42), Get16(fixed + 34)};
  const std::uint16_t nameSize = Get16(fixed + 28);
  const std::uint16_t extraSize = Get16(fixed + 30);
  const std::uint16_t commentSize = Get16(fixed + 32);
  const std::byte* variable = reader.take(std::size_t{nameSize} + extraSize + commentSize, error);
  if (variable == nullptr) return error;
  const std::string_view rawName(reinterpret_cast<const char*>(variable), nameSize);
  const std::span<const std::byte> extra(variable + nameSize, extraSize);
  bool nameFromExtra = false;
  for (std::size_t at = 0; extra.size() - at >= 4;) {
    const std::uint16_t id = Get16(&extra[at]);
    const std::uint16_t size = Get16(&extra[at + 2]);
    if (extra.size() - at - 4 < size) break;
    const auto data = extra.subspan(at + 4, size);
    if (id == kZip64ExtraId && !ApplyZip64Extra(data, fields)) {
      return "zip64 field too short: corrupt archive";
    }
    if (id == kUnicodePathExtraId) nameFromExtra = UnicodePathFrom(data, rawName, member.name);
    at += 4 + size;
  }
  if (!nameFromExtra) {
    const bool utf8 = (flags & kFlagUtf8) != 0 && platform::IsValidUtf8(rawName);
    member.name = utf8 ? std::string(rawName) : platform::Utf8FromCodePage437(rawName);
  }
  if (fields.disk != 0) return "spans several disks: not supported";
  member.size = fields.size;
  member.compressedSize = fields.compressedSize;
  member.encrypted = (flags & kFlagEncrypted) != 0;
  member.isFolder = !member.name.empty() && member.name.back() == '/';
  const std::uint64_t archiveEnd = place.start - place.prefix;
  if (!FitsBefore(fields.localHeaderOffset, kLocalSize, archiveEnd) ||
      !FitsBefore(fields.localHeaderOffset + kLocalSize, member.compressedSize, archiveEnd)) {
    return "member \"" + member.name + "\" lies outside the archive: corrupt or truncated";
  }
  member.localHeaderOffset = place.prefix + fields.localHeaderOffset;
  return {};
}

std::string Overlapping(const ZipMember& first, const ZipMember& second) {
  return "overlapping entries \"" + first.name + "\" and \"" + second.name +
         "\": corrupt archive, or a zip bomb";
}

// Members must lie apart: a zip bomb lays many directory entries over one deflate stream, so
// that reading each member once inflates the same bytes again and again. So, with the members
// in order of offset, each one's local header and data must end at or before the next one's
// local header starts, the last one's before the central directory; a data descriptor may fill
// the gap. Two entries at one offset share a local header. Where a member's data starts only
// its local header tells, after a name and an extra field of the header's own lengths; reading
// every header would cost a scan that needs nothing else from them a third more. So the
// directory refutes what it can, the usual bombs among it (a member's header and data cannot
// fit before the next header), and each member keeps the offset its data must end by, which
// ReadZipMember holds it to once it reads that header anyway. The data read thus covers each
// byte of the archive at most once.
std::string PlaceMembers(const DirectoryPlace& place, std::vector<ZipMember>& members) {
  std::vector<ZipMember*> byOffset;
  byOffset.reserve(members.size());
  for (ZipMember& member : members) byOffset.push_back(&member);
  std::ranges::stable_sort(byOffset, {}, &ZipMember::localHeaderOffset);
  for (std::size_t i = 0; i < byOffset.size(); ++i) {
    ZipMember& member = *byOffset[i];
    const bool last = i + 1 == byOffset.size();
    member.dataLimit = last ? place.start : byOffset[i + 1]->localHeaderOffset;
    if (FitsBefore(member.localHeaderOffset + kLocalSize, member.compressedSize,
                   member.dataLimit)) {
      continue;
    }
    if (last) {
      return "member \"" + member.name + "\" runs into the central directory: corrupt archive";
    }
    return Overlapping(member, *byOffset[i + 1]);
  }
  return {};
}

}  // namespace

ZipDirectory ReadZipDirectory(platform::RandomAccessFile& archive) {
  ZipDirectory directory;
  DirectoryPlace place;
  Tail tail;
  directory.error = FindDirectory(archive, tail, place);
  if (!directory.error.empty()) return directory;
  DirectoryReader reader(archive, place, tail);
  // Entries are read while the directory lasts, as some writers count past 65,535 members
  // in 16 bits; the count must then agree in its low 16 bits.
  while (!reader.atEnd()) {
    ZipMember member;
    directory.error = ReadEntry(reader, place, member);
    if (!directory.error.empty()) break;
    directory.members.push_back(std::move(member));
  }
  if (directory.error.empty() && directory.members.size() % 0x10000 != place.entries % 0x10000) {
    directory.error = "central directory holds " + std::to_string(directory.members.size()) +
                      " members but claims " + std::to_string(place.entries) + ": corrupt archive";
  }
  if (directory.error.empty()) {
    directory.error = PlaceMembers(place, directory.members);
  }
  if (!directory.error.empty()) directory.members.clear();
  return directory;
}

struct ZipReadBuffers::Impl {
  Impl() : input(kInputBufferSize), output(kOutputBufferSize) {}

  RawDeflateStream inflater;
  std::vector<std::byte> input;
  std::vector<std::byte> output;
  // For members read whole: each grows to the largest such member read, at most
  // kWholeMemberSize.
  WholeInflater whole;
  std::vector<std::byte> wholeInput;
  std::vector<std::byte> wholeOutput;
};

// Made on the first member read, so that a scan that reads directories only needs none.
ZipReadBuffers::ZipReadBuffers() = default;
ZipReadBuffers::~ZipReadBuffers() = default;

namespace {

using TakeBytes = std::function<void(std::span<const std::byte>)>;

std::string FindMemberData(platform::RandomAccessFile& archive, const ZipMember& member,
                           std::uint64_t& dataStart) {
  std::byte header[kLocalSize];
  std::string error;
  if (!ReadExactly(archive, member.localHeaderOffset, header, error)) return error;
  if (Get32(header) != kLocalSignature) return "local header missing: corrupt archive";
  dataStart = member.localHeaderOffset + kLocalSize + Get16(header + 26) + Get16(header + 28);
  if (!FitsBefore(dataStart, member.compressedSize, archive.size())) {
    return "data runs past the end of the archive: truncated";
  }
  if (!FitsBefore(dataStart, member.compressedSize, member.dataLimit)) {
    return "data runs into the next local header or the central directory: overlapping entries, "
           "a corrupt archive or a zip bomb";
  }
  return {};
}

std::string CopyStored(platform::RandomAccessFile& archive, const ZipMember& member,
                       std::uint64_t dataStart, ZipReadBuffers::Impl& buffers, std::uint32_t& crc,
                       const TakeBytes& takeBytes) {
  if (member.compressedSize != member.size) return "stored member's two sizes disagree";
  std::string error;
  for (std::uint64_t done = 0; done < member.size;) {
    const auto piece = std::span(buffers.input)
                           .first(static_cast<std::size_t>(
                               std::min<std::uint64_t>(member.size - done, buffers.input.size())));
    if (!ReadExactly(archive, dataStart + done, piece, error)) return error;
    crc = Crc32(crc, piece);
    takeBytes(piece);
    done += piece.size();
  }
  return {};
}

// Stops once the data gives more than the directory declares, so a member cannot make the
// reader work past its declared size.
std::string Inflate(platform::RandomAccessFile& archive, const ZipMember& member,
                    std::uint64_t dataStart, ZipReadBuffers::Impl& buffers, std::uint64_t& produced,
                    std::uint32_t& crc, const TakeBytes& takeBytes) {
  z_stream& stream = buffers.inflater.stream;
  inflateReset(&stream);
  stream.avail_in = 0;
  std::uint64_t consumed = 0;
  std::string error;
  while (true) {
    if (stream.avail_in == 0 && consumed < member.compressedSize) {
      const auto piece = std::span(buffers.input)
                             .first(static_cast<std::size_t>(std::min<std::uint64_t>(
                                 member.compressedSize - consumed, buffers.input.size())));
      if (!ReadExactly(archive, dataStart + consumed, piece, error)) return error;
      stream.next_in = reinterpret_cast<Bytef*>(piece.data());
      stream.avail_in = static_cast<uInt>(piece.size());
      consumed += piece.size();
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffers.output.data());
    stream.avail_out = static_cast<uInt>(buffers.output.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const auto out = std::span(buffers.output).first(buffers.output.size() - stream.avail_out);
    produced += out.size();
    if (produced > member.size) return "inflates to more than its declared size";
    crc = Crc32(crc, out);
    if (!out.empty()) takeBytes(out);
    if (result == Z_STREAM_END) return {};
    if (result == Z_DATA_ERROR) return "deflate data damaged: corrupt archive";
    if (result == Z_MEM_ERROR) return "out of memory while inflating";
    const bool stalled = result == Z_BUF_ERROR || (out.empty() && stream.avail_in == 0);
    if (stalled && consumed == member.compressedSize) {
      return "deflate data ends early: truncated or corrupt";
    }
  }
}

// Reads the member's data at once and inflates it in one call. The output holds one byte more
// than the directory declares, so that a stream giving more is caught, as Inflate catches it.
std::string InflateWhole(platform::RandomAccessFile& archive, const ZipMember& member,
                         std::uint64_t dataStart, ZipReadBuffers::Impl& buffers,
                         std::uint64_t& produced, std::uint32_t& crc, const TakeBytes& takeBytes) {
  const auto compressedSize = static_cast<std::size_t>(member.compressedSize);
  const auto room = static_cast<std::size_t>(member.size) + 1;
  if (buffers.wholeInput.size() < compressedSize) buffers.wholeInput.resize(compressedSize);
  if (buffers.wholeOutput.size() < room) buffers.wholeOutput.resize(room);
  const auto input = std::span(buffers.wholeInput).first(compressedSize);
  std::string error;
  if (!ReadExactly(archive, dataStart, input, error)) return error;
  std::size_t filled = 0;
  const WholeInflate result =
      buffers.whole.inflate(input, std::span(buffers.wholeOutput).first(room), filled);
  if (result == WholeInflate::kTooLarge || filled > member.size) {
    return "inflates to more than its declared size";
  }
  if (result == WholeInflate::kDamaged) return "deflate data damaged: corrupt archive";
  if (result == WholeInflate::kEndsEarly) return "deflate data ends early: truncated or corrupt";
  const auto out = std::span(buffers.wholeOutput).first(filled);
  produced = filled;
  crc = Crc32(crc, out);
  if (!out.empty()) takeBytes(out);
  return {};
}

}  // namespace

std::string WhyUnreadable(const ZipMember& member) {
  if (member.encrypted) return "encrypted: cannot be read";
  if (member.method != kMethodStored && member.method != kMethodDeflated) {
    return "compression method " + std::to_string(member.method) + " is not supported";
  }
  return {};
}

std::string ReadZipMember(platform::RandomAccessFile& archive, const ZipMember& member,
                          ZipReadBuffers& buffers, const TakeBytes& takeBytes) {
  if (std::string why = WhyUnreadable(member); !why.empty()) return why;
  std::uint64_t dataStart = 0;
  std::string error = FindMemberData(archive, member, dataStart);
  if (!error.empty()) return error;
  if (!buffers.impl) buffers.impl = std::make_unique<ZipReadBuffers::Impl>();
  std::uint64_t produced = member.size;
  std::uint32_t crc = 0;
  if (member.method == kMethodStored) {
    error = CopyStored(archive, member, dataStart, *buffers.impl, crc, takeBytes);
  } else if (member.size < kWholeMemberSize && member.compressedSize <= kWholeMemberSize) {
    produced = 0;
    error = InflateWhole(archive, member, dataStart, *buffers.impl, produced, crc, takeBytes);
  } else {
    produced = 0;
    error = Inflate(archive, member, dataStart, *buffers.impl, produced, crc, takeBytes);
  }
  if (!error.empty()) return error;
  if (produced != member.size) {
    return "inflates to " + std::to_string(produced) + " bytes, but its directory says " +
           std::to_string(member.size);
  }
  if (crc != member.crc32) return "CRC-32 disagrees with its directory entry";
  return {};
}

}  // namespace datutil
