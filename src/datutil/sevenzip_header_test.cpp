/*
 * Tests the 7z header parsers on archives and headers built by the test writer, then on bytes
 * changed by hand. Sound input must parse to the expected entries, streams and sizes, and every
 * cut, damaged or oversized input must come back with a set error string instead of a result. The
 * parsers read byte spans that view strings, so each string must outlive its parse. The last test
 * goes through ReadSevenZipArchive on a temporary file, because the reader is where a packed
 * header is decoded and held to its CRC.
 */
#include "datutil/sevenzip_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "datutil/sevenzip_reader.h"
#include "testing/sevenzip_writer.h"
#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace datutil {
namespace {

using testing::BuildSevenZip;
using testing::BuildSevenZipWithPackedHeader;
using testing::SevenZipHeaderOf;
using testing::SevenZipNumber;
using testing::SevenZipPacking;
using testing::SevenZipTestEntry;
using namespace std::string_literals;

// Views the string's bytes without copying, so the string must outlive every use of the span.
std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// Covers each kind the parser tells apart: a file with data, a folder, an empty file, a file of
// 70000 bytes, and a name with non-ASCII letters and an emoji, which takes a surrogate pair in
// UTF-16.
const std::vector<SevenZipTestEntry> kEntries = {
    {"a.bin", "first file"},  {"folder", "", true},
    {"folder/empty.bin", ""}, {"folder/b.bin", std::string(70000, 'b')},
    {"ünï 😀.txt", "x"},
};

SevenZipHeader Parse(const std::string& header) {
  // A pack limit of 2^40 puts no practical bound on where packed streams lie, so only the header's
  // own bytes are tested.
  return ParseSevenZipHeader(Bytes(header), std::uint64_t{1} << 40);
}

TEST(SevenZipStartTest, TakesOnlyASoundStartHeaderWhoseNextHeaderLiesInTheFile) {
  const std::string archive = BuildSevenZip(kEntries, SevenZipPacking::kCopy);
  const SevenZipStart start = ParseSevenZipStart(Bytes(archive), archive.size());
  ASSERT_EQ(start.error, "");
  // The writer puts the next header last, so a sound archive's header ends exactly at the file's
  // end.
  EXPECT_EQ(start.nextOffset + start.nextSize, archive.size());
  const struct {
    std::size_t at;
    char value;
    const char* error;
  } faults[] = {
      {0, 'Z', "no 7z signature: not a 7z archive"},
      {6, '\x01', "7z version 1 is not supported"},
      {8, '\x00', "start header's CRC fails: corrupt archive"},
  };
  // Each fault changes one byte of a copy: the signature's first byte, the byte at offset 6, and
  // the byte at offset 8. The last passes the signature and version checks but not the start
  // header's CRC, and each must give its own message.
  for (const auto& fault : faults) {
    std::string broken = archive;
    broken[fault.at] = fault.value;
    EXPECT_EQ(ParseSevenZipStart(Bytes(broken), broken.size()).error, fault.error) << fault.at;
  }
  // Claiming a file one byte shorter puts the header's end one byte past it.
  EXPECT_EQ(ParseSevenZipStart(Bytes(archive), archive.size() - 1).error,
            "header lies past the end of the file: truncated archive");
  // Twenty bytes cannot hold a start header, and this is reported as a missing signature rather
  // than as truncation.
  EXPECT_EQ(ParseSevenZipStart(Bytes(archive.substr(0, 20)), archive.size()).error,
            "no 7z signature: not a 7z archive");
}

TEST(SevenZipHeaderTest, ListsFilesFoldersAndEmptyFilesWithTheirStreams) {
  const SevenZipHeader header = Parse(SevenZipHeaderOf(kEntries, SevenZipPacking::kLzma2Stored));
  ASSERT_EQ(header.error, "");
  ASSERT_EQ(header.entries.size(), 5u);
  EXPECT_EQ(header.name(header.entries[4]), "ünï 😀.txt");
  EXPECT_TRUE(header.entries[1].isDirectory);
  EXPECT_FALSE(header.entries[1].hasStream);
  EXPECT_FALSE(header.entries[2].isDirectory);
  EXPECT_FALSE(header.entries[2].hasStream);
  EXPECT_TRUE(header.entries[3].hasStream);
  ASSERT_EQ(header.streams.folders.size(), 1u);
  const SevenZipFolder& folder = header.streams.folders[0];
  EXPECT_EQ(folder.coders[0].method, kSevenZipLzma2);
  // 70011 is the sum of the data: 10 bytes of "first file", 70000 of 'b' and 1 of "x"; the folder
  // and the empty file add nothing.
  EXPECT_EQ(folder.unpackSize(), 70011u);
  // The single folder's packed data begins right after the 32-byte start header.
  EXPECT_EQ(folder.packStart, kSevenZipStartSize);
  // Only entries with data take a stream, so five entries give three sizes, in entry order.
  EXPECT_EQ(header.streams.streamSizes, (std::vector<std::uint64_t>{10, 70000, 1}));
  ASSERT_EQ(header.streams.streamCrcs.size(), 3u);
  EXPECT_EQ(header.streams.streamCrcs[0], testing::Crc32("first file"));
}

TEST(SevenZipHeaderTest, EveryCutOfAHeaderIsRefusedWithAReason) {
  const std::string header = SevenZipHeaderOf(kEntries, SevenZipPacking::kCopy);
  // Every prefix shorter than the full header, the empty one included, must fail; the complete
  // header is not tried here.
  for (std::size_t size = 0; size < header.size(); ++size) {
    EXPECT_NE(Parse(header.substr(0, size)).error, "") << size;
  }
}

// Each count claims more than the header could hold: refused before anything is allocated.
TEST(SevenZipHeaderTest, CountsBeyondTheHeadersSizeAreRefused) {
  // 2^40 written as a header number; each case puts it where a count or size is read.
  const std::string huge = SevenZipNumber(std::uint64_t{1} << 40);
  const struct {
    const char* what;
    std::string header;
    const char* error;
  } cases[] = {
      {"files", std::string("\x01\x05") + huge + std::string(8, '\0'),
       "header counts more items than it holds: corrupt archive"},
      {"packed streams", std::string("\x01\x04\x06") + SevenZipNumber(0) + huge,
       "header counts more items than it holds: corrupt archive"},
      {"folders", std::string("\x01\x04\x07\x0B", 4) + huge,
       "header counts more items than it holds: corrupt archive"},
      {"packed data past the header",
       std::string("\x01\x04\x06") + SevenZipNumber(0) + SevenZipNumber(1) + "\x09" + huge + '\0',
       "packed streams run past the header: truncated or corrupt archive"},
      {"a coder's streams",
       std::string("\x01\x04\x06\x00\x01\x09\x01\x00\x07\x0B\x01\x00\x01\x11\x00", 15) + huge +
           huge,
       "coder with too many streams: corrupt archive"},
  };
  for (const auto& hostile : cases) {
    const SevenZipHeader header =
        ParseSevenZipHeader(Bytes(hostile.header), kSevenZipStartSize + 100);
    EXPECT_EQ(header.error, hostile.error) << hostile.what;
  }
}

// A member is a directory by 7-Zip's rule alone: no stream, and not an empty file. The
// directory attribute on a file with data, or on an empty file, leaves it a file.
TEST(SevenZipHeaderTest, OnlyAnEmptyStreamThatIsNoEmptyFileIsADirectory) {
  // Set on files as well as folders, to show that it changes nothing.
  constexpr std::uint32_t kDirectoryAttribute = 0x10;
  const std::vector<SevenZipTestEntry> entries = {
      {.name = "data", .data = "bytes", .attributes = kDirectoryAttribute},
      {.name = "empty", .attributes = kDirectoryAttribute},
      {.name = "folder", .isFolder = true, .attributes = kDirectoryAttribute},
      {.name = "folder without attributes", .isFolder = true},
  };
  const SevenZipHeader header = Parse(SevenZipHeaderOf(entries, SevenZipPacking::kCopy));
  ASSERT_EQ(header.error, "");
  ASSERT_EQ(header.entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(header.name(header.entries[i]), entries[i].name);
    // Directory status must match isFolder alone, whatever the attributes.
    EXPECT_EQ(header.entries[i].isDirectory, entries[i].isFolder) << entries[i].name;
  }
}

// Builds the names property: its size counts one zero byte ahead of the names plus the UTF-16
// bytes.
std::string NamesProperty(const std::string& utf16) {
  return "\x11"s + SevenZipNumber(utf16.size() + 1) + '\0' + utf16;
}

// The file properties of two empty files as 7-Zip reads them: names that name each file
// exactly, zeros for padding, property ids read as numbers, each property its size exactly.
TEST(SevenZipHeaderTest, FilePropertiesAreReadAsSevenZipReadsThem) {
  // The two properties that make both files empty files without streams, so only the names tell
  // them apart.
  const std::string empties = "\x0E\x01\xC0\x0F\x01\xC0"s;
  // "a" and "b" in UTF-16LE, each followed by its two-byte NUL.
  const std::string names = NamesProperty("a\0\0\0b\0\0\0"s);
  const struct {
    const char* what;
    std::string properties;
    const char* error;
  } cases[] = {
      {"sound", empties + names, ""},
      {"zero padding", empties + "\x19\x02\0\0"s + names, ""},
      {"an unknown property", empties + "\x30\x02\xAB\xCD"s + names, ""},
      {"a NUL too many inside", empties + NamesProperty("a\0\0\0\0\0b\0\0\0"s),
       "more names than files: corrupt archive"},
      {"a NUL too many at the end", empties + NamesProperty("a\0\0\0b\0\0\0\0\0"s),
       "more names than files: corrupt archive"},
      {"a NUL too few", empties + NamesProperty("a\0b\0\0\0"s),
       "fewer names than files: corrupt archive"},
      {"padding not zero", empties + "\x19\x02\0\x01"s + names,
       "padding not zero: corrupt archive"},
      {"property id 0xFF, a number of 8 more bytes", empties + "\xFF\x02\xAB\xCD"s + names,
       "header out of order: corrupt archive"},
      {"attributes past their values", empties + "\x15\x0B\x01\0"s + std::string(9, '\0') + names,
       "file property longer than its contents: corrupt archive"},
      {"empty streams past their bits", "\x0E\x02\xC0\0\x0F\x01\xC0"s + names,
       "file property longer than its contents: corrupt archive"},
  };
  for (const auto& test : cases) {
    // Wraps each property list in a header of two files, closed by two zero bytes.
    const SevenZipHeader header = Parse("\x01\x05\x02"s + test.properties + "\0\0"s);
    EXPECT_EQ(header.error, test.error) << test.what;
    if (header.error.empty()) {
      // Names are kept one after another with no separator, so two sound names give "ab".
      EXPECT_EQ(header.names, "ab") << test.what;
    }
  }
  // Files without names, as 7-Zip packs one from its input, are files all the same: the reader
  // names them.
  for (const SevenZipHeader& header : {Parse("\x01\x05\x02"s + empties + "\0\0"s),
                                       Parse(testing::SevenZipHeaderOfEmptyFiles(1000, 4096))}) {
    // With no names property every entry's name is empty, and the parse still succeeds.
    EXPECT_EQ(header.error, "");
    EXPECT_FALSE(header.entries.empty());
    for (const SevenZipEntry& entry : header.entries) EXPECT_EQ(header.name(entry), "");
  }
}

// The packed header's bytes are held to its CRC once decoded: a byte flipped in a name, which
// decodes and parses as well as the sound one, is damage.
TEST(SevenZipHeaderTest, AFlipInsideThePackedHeaderFailsItsCrc) {
  const platform::TempFolder folder;
  SevenZipBuffers buffers;
  // Writes the bytes over the same temporary file each time and reads them through the reader;
  // both reads share the buffers.
  const auto read = [&](const std::string& bytes) {
    const std::string path = folder.file("archive.7z");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    const auto file = platform::RandomAccessFile::Open(path, error);
    // A file that cannot be opened ends the test by exception, not by an error string.
    if (!file) throw std::runtime_error(error);
    return ReadSevenZipArchive(*file, "archive.7z", buffers);
  };
  const std::string sound = BuildSevenZipWithPackedHeader(kEntries, SevenZipPacking::kCopy);
  const SevenZipArchive archive = read(sound);
  ASSERT_EQ(archive.error, "");
  ASSERT_EQ(archive.members.size(), kEntries.size());
  EXPECT_EQ(archive.members[0].name, "a.bin");
  std::size_t data = 0;
  // Copy packing stores the data unchanged, so its total size is its length in the file ahead of
  // the header's folder.
  for (const SevenZipTestEntry& entry : kEntries) data += entry.data.size();
  const std::string plain = SevenZipHeaderOf(kEntries, SevenZipPacking::kCopy);
  std::string flipped = sound;
  // Indexes into the UTF-16 name "a.bin" in the stored header: past the start header and the data,
  // 3 bytes further, then at the name's place in the plain header. The start header's CRC covers
  // only the packed header's small listing, which is unchanged, so only the decoded header's CRC
  // can catch the flip.
  flipped[kSevenZipStartSize + data + 3 + plain.find("a\0.\0b\0i\0n\0"s)] = 'z';
  EXPECT_EQ(read(flipped).error, "header's CRC fails: corrupt archive");
}

}  // namespace
}  // namespace datutil
