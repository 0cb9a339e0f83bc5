/*
 * Lists a 7z archive's members and streams their decoded bytes. ReadHeader checks the start
 * header, loads the next header, and when that is encoded decodes it through FolderDecoder and
 * parses it a second time. ReadSevenZipArchive turns the parsed entries into members and ties each
 * one with data to its folder and stream through firstStreams and streamMembers.
 * ReadSevenZipFolder relies on those tables to split a folder's decoded bytes among its members
 * and check their CRCs. Errors travel as strings that are empty on success, and the caller's
 * SevenZipBuffers serves every decoding.
 */
#include "datutil/sevenzip_reader.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "datutil/deflate.h"

namespace datutil {
namespace {

// Decoded bytes pass through a buffer of 64 KiB, so memory per folder stays fixed whatever the
// members' sizes.
constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

// Returns an empty string only when the whole buffer is filled; a negative count is a read
// failure, and a short one means the file ends before the bytes asked for.
std::string ReadExactly(platform::RandomAccessFile& file, std::uint64_t offset,
                        std::span<std::byte> buffer) {
  std::string error;
  const std::int64_t count = file.readAt(offset, buffer, error);
  if (count < 0) return "cannot read: " + error;
  if (static_cast<std::uint64_t>(count) != buffer.size()) return "ends early: truncated archive";
  return {};
}

// An encoded header is the header proper packed in a folder of its own, as 7-Zip writes it by
// default: LZMA, sometimes behind a filter, or AES when the names are encrypted too.
std::string DecodeHeader(platform::RandomAccessFile& file, const SevenZipStreams& streams,
                         SevenZipBuffers& buffers, std::vector<std::byte>& header) {
  // The header must be exactly one folder, whose packed streams start at its firstPackStream.
  if (streams.folders.size() != 1) return "encoded header of several folders: corrupt archive";
  const SevenZipFolder& folder = streams.folders[0];
  if (std::string why = WhyUndecodable(folder); !why.empty()) {
    // "encrypted" is passed on bare so the caller can tell an encrypted archive from damage; any
    // other reason is marked as the header's.
    return why == "encrypted" ? "encrypted" : "header: " + why;
  }
  // The unpacked size comes from the archive, so it is bounded before the buffer is sized to it.
  if (folder.unpackSize() > kMaxSevenZipHeaderSize) {
    return "header larger than 16 MB: not read";
  }
  // The raw bytes in header are replaced here, and the caller parses the decoded bytes from the
  // same vector.
  header.resize(static_cast<std::size_t>(folder.unpackSize()));
  FolderDecoder decoder(file, folder, std::span(streams.packSizes).subspan(folder.firstPackStream),
                        buffers);
  std::string error;
  std::size_t filled = 0;
  // Reads into the part not yet filled until the decoder returns nothing.
  while (true) {
    const std::size_t count = decoder.read(std::span(header).subspan(filled), error);
    if (!error.empty()) return "header: " + error;
    if (count == 0) break;
    filled += count;
  }
  // The CRC is checked over the decoded bytes, only when the folder carries one.
  if (folder.crc && Crc32(0, header) != *folder.crc) return "header's CRC fails: corrupt archive";
  return {};
}

std::string ReadHeader(platform::RandomAccessFile& file, SevenZipBuffers& buffers,
                       SevenZipHeader& header) {
  std::byte startBytes[kSevenZipStartSize];
  // A file shorter than the start header is refused before any read.
  if (file.size() < kSevenZipStartSize) return "too short to be a 7z archive";
  if (std::string error = ReadExactly(file, 0, startBytes); !error.empty()) return error;
  const SevenZipStart start = ParseSevenZipStart(startBytes, file.size());
  if (!start.error.empty()) return start.error;
  // An empty next header is an archive with no members; header stays default, with no entries and
  // no streams.
  if (start.nextSize == 0) return {};  // an archive of nothing
  if (start.nextSize > kMaxSevenZipHeaderSize) return "header larger than 16 MB: not read";
  std::vector<std::byte> bytes(static_cast<std::size_t>(start.nextSize));
  if (std::string error = ReadExactly(file, start.nextOffset, bytes); !error.empty()) return error;
  // The raw header is held to the start header's CRC before any of it is parsed.
  if (Crc32(0, bytes) != start.nextCrc) return "header's CRC fails: corrupt archive";
  // Packed streams must end before nextOffset, where the header itself begins.
  header = ParseSevenZipHeader(bytes, start.nextOffset);
  if (!header.error.empty()) return header.error;
  if (!header.encoded) return {};
  if (std::string error = DecodeHeader(file, header.streams, buffers, bytes); !error.empty()) {
    return error;
  }
  // The decoded header is parsed against the same limit, since its packed streams also lie before
  // the outer header.
  header = ParseSevenZipHeader(bytes, start.nextOffset);
  if (!header.error.empty()) return header.error;
  // A decoded header that is itself encoded is refused, so decoding happens at most once.
  if (header.encoded) return "header encoded twice: corrupt archive";
  return {};
}

}  // namespace

// Names a member that has no name after its archive: "game.7z" gives "game", while "game" or
// ".7z", whose dot is missing or first, gives the whole name with "~" added.
std::string UnnamedMemberName(const std::string& archiveName) {
  const std::size_t dot = archiveName.rfind('.');
  if (dot == std::string::npos || dot == 0) return archiveName + "~";
  return archiveName.substr(0, dot);
}

SevenZipArchive ReadSevenZipArchive(platform::RandomAccessFile& file,
                                    const std::string& archiveName, SevenZipBuffers& buffers) {
  SevenZipArchive archive;
  SevenZipHeader header;
  archive.error = ReadHeader(file, buffers, header);
  if (!archive.error.empty()) return archive;
  archive.streams = std::move(header.streams);
  const SevenZipStreams& streams = archive.streams;
  // firstStreams holds each folder's first stream index, a running sum: counts {2, 0, 3} give {0,
  // 2, 2}.
  archive.firstStreams.reserve(streams.folders.size());
  std::size_t stream = 0;
  for (const std::uint64_t count : streams.streamsInFolder) {
    archive.firstStreams.push_back(stream);
    stream += static_cast<std::size_t>(count);
  }
  archive.streamMembers.reserve(streams.streamSizes.size());
  archive.members.reserve(streams.streamSizes.size());
  // A header packs millions of files without data into a few bytes, and 7-Zip lists each: those
  // of one name and kind are one ROM or folder of the game, taken once, so that such a header
  // costs no more than its entries.
  std::unordered_set<std::string_view> emptyFilesTaken;
  std::unordered_set<std::string_view> directoriesTaken;
  std::size_t folder = 0;
  stream = 0;
  for (const SevenZipEntry& entry : header.entries) {
    // Deletions in an update are not members.
    if (entry.isAnti) continue;
    const std::string_view name = header.name(entry);
    // Empty files and directories are taken once per name, each kind in its own set; the views
    // point into header.names, which outlives the loop. Entries with data are never merged.
    if (!entry.hasStream &&
        !(entry.isDirectory ? directoriesTaken : emptyFilesTaken).insert(name).second) {
      continue;
    }
    SevenZipMember member{name.empty() ? UnnamedMemberName(archiveName) : std::string(name)};
    member.isDirectory = entry.isDirectory;
    if (entry.hasStream) {
      while (streams.streamsInFolder[folder] == stream - archive.firstStreams[folder]) ++folder;
      member.size = streams.streamSizes[stream];
      member.crcKnown = streams.streamCrcs[stream].has_value();
      member.crc32 = streams.streamCrcs[stream].value_or(0);
      member.folder = folder;
      member.stream = stream++;
      // streamMembers maps each stream index to its member's index; ReadSevenZipFolder uses it to
      // find a stream's member.
      archive.streamMembers.push_back(archive.members.size());
    }
    archive.members.push_back(std::move(member));
  }
  return archive;
}

std::string ReadSevenZipFolder(
    platform::RandomAccessFile& file, SevenZipArchive& archive, std::size_t folder,
    SevenZipBuffers& buffers,
    const std::function<void(const SevenZipMember&, std::span<const std::byte>)>& takeBytes) {
  const SevenZipStreams& streams = archive.streams;
  const SevenZipFolder& place = streams.folders[folder];
  if (std::string why = WhyUndecodable(place); !why.empty()) return why;
  FolderDecoder decoder(file, place, std::span(streams.packSizes).subspan(place.firstPackStream),
                        buffers);
  buffers.pieces.resize(kPieceSize);
  std::string error;
  std::size_t stream = archive.firstStreams[folder];
  const std::size_t end = stream + static_cast<std::size_t>(streams.streamsInFolder[folder]);
  // left is the bytes still due for the current stream; crc runs over the current member, and
  // folderCrc over the whole folder.
  std::uint64_t left = stream < end ? streams.streamSizes[stream] : 0;
  std::uint32_t crc = 0;
  std::uint32_t folderCrc = 0;
  const auto inMember = [&](const std::string& why) {
    return "\"" + archive.members[archive.streamMembers[stream]].name + "\": " + why;
  };
  // Members whose bytes are all taken are checked, and the next one begun.
  const auto finishMembers = [&]() -> std::string {
    // Loops so that zero-size streams finish at once, one after another, without a read.
    while (stream < end && left == 0) {
      SevenZipMember& member = archive.members[archive.streamMembers[stream]];
      // A member whose header gives no CRC takes the one just computed, so it passes here and
      // carries a known CRC afterward.
      if (!member.crcKnown) {
        member.crc32 = crc;
        member.crcKnown = true;
      }
      if (crc != member.crc32) return inMember("CRC-32 disagrees with the header");
      crc = 0;
      if (++stream < end) left = streams.streamSizes[stream];
    }
    return {};
  };
  // Each piece is split among the members it holds; a member ends where its size is reached.
  while (true) {
    if (std::string why = finishMembers(); !why.empty()) return why;
    // A read takes no more than the member's bytes, so that damage found is found in it.
    const auto asked = stream < end ? std::span(buffers.pieces)
                                          .first(static_cast<std::size_t>(
                                              std::min<std::uint64_t>(left, buffers.pieces.size())))
                                    : std::span(buffers.pieces);
    const std::size_t count = decoder.read(asked, error);
    if (!error.empty()) return stream < end ? inMember(error) : error;
    // A read of zero bytes is the end of the folder.
    if (count == 0) break;
    std::span<const std::byte> piece = std::span(buffers.pieces).first(count);
    if (place.crc) folderCrc = Crc32(folderCrc, piece);
    while (!piece.empty()) {
      // Decoded bytes are left with no stream to take them.
      if (stream == end) return "decodes to more than its streams hold: corrupt archive";
      const auto part =
          piece.first(static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size())));
      crc = Crc32(crc, part);
      takeBytes(archive.members[archive.streamMembers[stream]], part);
      left -= part.size();
      piece = piece.subspan(part.size());
      if (std::string why = finishMembers(); !why.empty()) return why;
    }
  }
  // The decoder ended before every stream reached its size.
  if (stream != end) return inMember("decodes to less than its size: corrupt archive");
  // The folder's CRC, when present, covers every decoded byte.
  if (place.crc && folderCrc != *place.crc) return "CRC-32 of a folder disagrees with the header";
  return {};
}

}  // namespace datutil
