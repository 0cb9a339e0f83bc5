/*
 * Tests the archive reader by building archives in memory with the test zip writer, writing each
 * one to a new file in a temporary folder and reading it back. Most tests first read the central
 * directory, then stream members through one shared set of buffers and compare the bytes or the
 * error text. Fault cases patch little-endian fields at their ZIP offsets in a sound archive, so
 * that each case breaks one thing. A refused directory must list no members. Faults that only the
 * local header or the data show are checked when a member is read, after a clean directory read.
 */
#include "datutil/zip_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace datutil {
namespace {

using testing::BuildZip;
using testing::ZipEntry;
using testing::ZipLayout;

class ZipReaderTest : public ::testing::Test {
 protected:
  // Writes the bytes as an archive and opens it.
  platform::RandomAccessFile& open(const std::string& bytes) {
    // Each call gets a new numbered name, so the archives a test writes stay apart on disk.
    const std::string path = folder_.file("archive" + std::to_string(++count_) + ".zip");
    std::ofstream(path, std::ios::binary) << bytes;
    return openPath(path);
  }

  platform::RandomAccessFile& openPath(const std::string& path) {
    std::string error;
    // Only the latest file stays open: each open replaces file_ and destroys the one before, so a
    // reference returned earlier must not be used after the next call.
    file_ = platform::RandomAccessFile::Open(path, error);
    // Throwing makes the test fail at once instead of going on with a null file.
    if (!file_) throw std::runtime_error(error);
    return *file_;
  }

  // The member's bytes as read, or the reader's error prefixed with "error: ".
  std::string readMember(platform::RandomAccessFile& archive, const ZipMember& member) {
    std::string bytes;
    const std::string error =
        ReadZipMember(archive, member, buffers_, [&](std::span<const std::byte> piece) {
          bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
    // One string holds either outcome, so a test compares data and errors with a single
    // expectation.
    return error.empty() ? bytes : "error: " + error;
  }

  // Reads members made from data with one fault each, and checks what the reader says.
  void ExpectEachFaultSaid(const std::string& data);

  platform::TempFolder folder_;
  ZipReadBuffers buffers_;
  std::unique_ptr<platform::RandomAccessFile> file_;
  int count_ = 0;
};

// Puts a 16- or 32-bit little-endian value into bytes at offset.
std::string Patched(std::string bytes, std::size_t offset, std::uint64_t value, int width) {
  // The lowest byte goes first and bytes above width are dropped. For example, 0x12345678 at width
  // 4 writes 78 56 34 12, and 60000 at width 2 writes 60 EA.
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// Deflated data large enough to take several passes through the reader's buffers, or of a
// size that decides whether it is read whole.
std::string LargeData(std::size_t size = std::size_t{3} * 1024 * 1024) {
  std::string data;
  // Numbered lines are appended until size is reached, then the text is cut to exactly size bytes,
  // so the last line may be partial. The default of 3 MiB is below kWholeMemberSize.
  for (std::uint64_t i = 0; data.size() < size; ++i)
    data += "line " + std::to_string(i * 7919) + "\n";
  data.resize(size);
  return data;
}

TEST_F(ZipReaderTest, ListsMembersAndReadsTheirBytesInEveryStorageForm) {
  ZipLayout layout;
  // The entries cover a stored member, a folder, a deflated member of 3 MiB, one of exactly
  // kWholeMemberSize (not smaller than the limit, so it streams), sizes given in a data
  // descriptor, zip64 fields and an empty member.
  layout.entries = {
      {.name = "stored.bin", .data = "stored bytes", .deflate = false},
      {.name = "sub/", .data = "", .deflate = false},
      {.name = "sub/deflated.txt", .data = LargeData()},
      {.name = "streamed.txt", .data = LargeData(kWholeMemberSize)},
      {.name = "descriptor.txt", .data = "after the data", .dataDescriptor = true},
      {.name = "zip64.txt", .data = "wide fields", .dataDescriptor = true, .zip64 = true},
      {.name = "empty", .data = ""},
  };
  // A false end record signature in the comment must not be taken for the real record, which lies
  // before the comment.
  layout.comment = "a comment that holds PK\x05\x06 as if it were an end record";
  auto& archive = open(BuildZip(layout));
  const ZipDirectory directory = ReadZipDirectory(archive);
  ASSERT_EQ(directory.error, "");
  ASSERT_EQ(directory.members.size(), layout.entries.size());
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const ZipEntry& entry = layout.entries[i];
    const ZipMember& member = directory.members[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(member.name, entry.name);
    EXPECT_EQ(member.size, entry.data.size());
    EXPECT_EQ(member.crc32, testing::Crc32(entry.data));
    EXPECT_EQ(member.method, entry.deflate ? 8 : 0);
    // A folder is known only by the trailing slash of its name.
    EXPECT_EQ(member.isFolder, entry.name.ends_with('/'));
    EXPECT_FALSE(member.encrypted);
    // Reading the folder and the empty member must give empty text, not an error.
    EXPECT_EQ(readMember(archive, member), entry.data);
  }
}

// The end record must be found even when more than 3000 bytes of comment lie between it and the
// file's end.
TEST_F(ZipReaderTest, LongCommentsAreSearchedThrough) {
  ZipLayout layout;
  layout.entries = {{.name = "a", .data = "member"}};
  // Near its end the comment holds what looks like an end record, but one whose comment
  // would not reach the end of the file.
  layout.comment = std::string(3000, 'c') + "PK\x05\x06" + std::string(100, 'c');
  auto& archive = open(BuildZip(layout));
  const ZipDirectory directory = ReadZipDirectory(archive);
  ASSERT_EQ(directory.error, "");
  ASSERT_EQ(directory.members.size(), 1u);
  EXPECT_EQ(readMember(archive, directory.members[0]), "member");
}

TEST_F(ZipReaderTest, BytesBeforeTheArchiveShiftEveryOffset) {
  const std::string selfExtractor(1000, 'x');
  ZipLayout layout;
  layout.entries = {{.name = "a", .data = "first"}, {.name = "b", .data = "second"}};
  // Offsets count from the archive's start, as a self-extractor's do.
  auto& archive = open(selfExtractor + BuildZip(layout));
  const ZipDirectory directory = ReadZipDirectory(archive);
  ASSERT_EQ(directory.error, "");
  ASSERT_EQ(directory.members.size(), 2u);
  // Reading the second member shows that its local header is found 1000 bytes further on than its
  // entry's offset alone would place it.
  EXPECT_EQ(readMember(archive, directory.members[1]), "second");
}

TEST_F(ZipReaderTest, NamesAreUtf8WhenMarkedElseCodePage437) {
  struct Case {
    const char* what;
    ZipEntry entry;
    std::string expected;
  };
  const std::string utf8 = "caf\xC3\xA9/\xE2\x99\xA5";  // café/♥
  const std::string cp437 = "\x81\xE1\x9B";             // ü ß ¢ in code page 437
  // Unflagged names, and flagged names that are not valid UTF-8, are both converted from code page
  // 437, each of the three bytes becoming a two-byte UTF-8 character. A Unicode path field applies
  // only when it was made for the name the header holds.
  const Case cases[] = {
      {"flagged UTF-8", {.name = utf8, .utf8Flag = true}, utf8},
      {"unflagged bytes", {.name = cp437}, "\xC3\xBC\xC3\x9F\xC2\xA2"},
      {"flagged but not UTF-8", {.name = cp437, .utf8Flag = true}, "\xC3\xBC\xC3\x9F\xC2\xA2"},
      {"Unicode path field",
       {.name = "cafe", .extra = testing::UnicodePathExtra("cafe", utf8)},
       utf8},
      {"Unicode path field of another name",
       {.name = "cafe", .extra = testing::UnicodePathExtra("other", utf8)},
       "cafe"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ZipLayout layout;
    layout.entries = {test.entry};
    const ZipDirectory directory = ReadZipDirectory(open(BuildZip(layout)));
    ASSERT_EQ(directory.error, "");
    EXPECT_EQ(directory.members.at(0).name, test.expected);
  }
}

TEST_F(ZipReaderTest, Zip64EndRecordsAndMembersDeclaredOver4Gigabytes) {
  ZipLayout layout;
  // Five billion exceeds the 32-bit size fields, so only a zip64 field can carry it.
  constexpr std::uint64_t kFiveGigabytes = 5'000'000'000;
  layout.entries = {{.name = "small", .data = "data", .zip64 = true},
                    {.name = "huge", .data = "x", .zip64 = true, .declaredSize = kFiveGigabytes}};
  layout.zip64End = true;
  auto& archive = open(BuildZip(layout));
  const ZipDirectory directory = ReadZipDirectory(archive);
  ASSERT_EQ(directory.error, "");
  ASSERT_EQ(directory.members.size(), 2u);
  EXPECT_EQ(directory.members[0].size, 4u);
  EXPECT_EQ(readMember(archive, directory.members[0]), "data");
  EXPECT_EQ(directory.members[1].size, kFiveGigabytes);
  // The declared size is kept as listed; only reading the single byte the member holds shows the
  // mismatch.
  EXPECT_EQ(readMember(archive, directory.members[1]),
            "error: inflates to 1 bytes, but its directory says 5000000000");
}

TEST_F(ZipReaderTest, ArchiveBeyond4GigabytesInASparseFile) {
  // The members lie past 4 GB, after a hole that takes no disk space.
  constexpr std::uint64_t kStart = 4'500'000'000;
  ZipLayout layout;
  layout.entries = {{.name = "far", .data = LargeData(), .zip64 = true}};
  layout.zip64End = true;
  const std::string path = folder_.file("far.zip");
  testing::WriteZip(path, layout, kStart);
  auto& archive = openPath(path);
  const ZipDirectory directory = ReadZipDirectory(archive);
  ASSERT_EQ(directory.error, "");
  ASSERT_EQ(directory.members.size(), 1u);
  // The full offset past 4 GB must come through, not a value cut to 32 bits.
  EXPECT_EQ(directory.members[0].localHeaderOffset, kStart);
  EXPECT_EQ(readMember(archive, directory.members[0]), layout.entries[0].data);
}

TEST_F(ZipReaderTest, MoreThan65535Members) {
  ZipLayout layout;
  // 70000 members exceed what the end record's 16-bit count can hold.
  for (int i = 0; i < 70000; ++i) {
    layout.entries.push_back({.name = std::to_string(i), .data = "", .deflate = false});
  }
  // With a zip64 end record, and as some writers do without one: the count in 16 bits.
  for (const bool zip64End : {true, false}) {
    SCOPED_TRACE(zip64End);
    layout.zip64End = zip64End;
    // Without the zip64 record, the 16-bit field holds 70000 mod 65536 = 4464, yet all 70000
    // entries must be listed.
    const ZipDirectory directory = ReadZipDirectory(open(BuildZip(layout)));
    ASSERT_EQ(directory.error, "");
    ASSERT_EQ(directory.members.size(), 70000u);
    EXPECT_EQ(directory.members.back().name, "69999");
  }
}

TEST_F(ZipReaderTest, BrokenDirectoriesAreRefusedWithAReason) {
  ZipLayout layout;
  layout.entries = {{.name = "a.bin", .data = "aaaa"}, {.name = "b.bin", .data = "bbbb"}};
  // Each case below damages one field of this sound two-member archive.
  const std::string good = BuildZip(layout);
  const std::size_t end = good.size() - 22;  // the end record, no comment
  // This is the first central directory entry; its fields and those of the end record are patched
  // at their ZIP offsets below.
  const std::size_t directory = good.find("PK\x01\x02");
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The end record fields used are end+6, the disk where the directory starts; end+10, the total
  // count; end+12, the directory size; and end+16, the directory offset. The entry fields are +28,
  // the name length, and +42, the local header offset. Cutting at directory+10 leaves the end
  // record's offsets pointing past the shortened file. The zip64 case puts a 20-byte locator, its
  // signature followed by sixteen 0xFF bytes, just before the end record.
  const Case cases[] = {
      {"empty file", "", "too short to be a zip archive"},
      {"not an archive", std::string(5000, 'z'), "no end of central directory"},
      {"end record cut off", good.substr(0, good.size() - 1), "no end of central directory"},
      {"directory cut off", good.substr(directory + 10), "larger than the archive"},
      {"directory offset points past its end", Patched(good, end + 16, end + 5, 4),
       "lies beyond its end record"},
      {"directory offset points back before its start", Patched(good, end + 16, 0, 4),
       "lies outside the archive"},
      {"directory size larger than the file", Patched(good, end + 12, 0xFFFFFF00, 4),
       "larger than the archive"},
      {"count larger than the directory holds", Patched(good, end + 10, 60000, 2),
       "claims more members than its central directory can hold"},
      {"count smaller than the directory holds", Patched(good, end + 10, 1, 2),
       "holds 2 members but claims 1"},
      {"entry signature damaged", Patched(good, directory, 0, 4), "entry damaged"},
      {"entry's name runs past the directory", Patched(good, directory + 28, 0xFFFF, 2),
       "ends inside an entry"},
      {"member offset beyond the directory", Patched(good, directory + 42, end, 4),
       "lies outside the archive"},
      {"spans several disks", Patched(good, end + 6, 1, 2), "spans several disks"},
      {"zip64 locator pointing nowhere",
       good.substr(0, end) + "PK\x06\x07" + std::string(16, '\xFF') + good.substr(end),
       "zip64 end of central directory missing"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ZipDirectory read = ReadZipDirectory(open(test.bytes));
    // Reasons are matched as parts of longer messages, so the wording around them may change.
    EXPECT_NE(read.error.find(test.reason), std::string::npos) << read.error;
    // A refused directory lists no members at all, not even those read before the fault.
    EXPECT_TRUE(read.members.empty());
  }
}

// Three members, the last with a data descriptor, and where their records lie.
struct ThreeMembers {
  ThreeMembers() {
    layout.entries = {{.name = "first", .data = LargeData()},
                      {.name = "second", .data = "x"},
                      {.name = "third", .data = "y", .dataDescriptor = true}};
    bytes = BuildZip(layout);
    // The first local header lies at offset 0, so searching from 1 finds the second member's
    // header, and the last one found is the third member's.
    firstEntry = bytes.find("PK\x01\x02");
    secondEntry = bytes.find("PK\x01\x02", firstEntry + 1);
    secondHeader = bytes.find("PK\x03\x04", 1);
    lastHeader = bytes.rfind("PK\x03\x04");
  }
  ZipLayout layout;
  std::string bytes;
  std::size_t firstEntry;
  std::size_t secondEntry;
  std::size_t secondHeader;
  std::size_t lastHeader;
};

TEST_F(ZipReaderTest, OverlappingMembersAreRefusedFromTheDirectoryAlone) {
  // Many entries over the same bytes make a zip bomb: each would inflate them again. The
  // archive is refused from where its entries place its members, before any of them is read.
  const ThreeMembers good;
  // The second entry's data is the first's, compressed size and all.
  std::string sharedHeader = Patched(good.bytes, good.secondEntry + 42, 0, 4);
  // Copying the first entry's compressed size field at +20 makes both entries cover the same
  // bytes.
  sharedHeader.replace(good.secondEntry + 20, 4, good.bytes, good.firstEntry + 20, 4);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // In the last case, the first entry's compressed size becomes secondHeader - 29. From the first
  // header at 0, the 30 fixed bytes plus that size end one byte past the second header's start. In
  // the case before it, offset 100 lies inside the first member's data.
  const Case cases[] = {
      {"a bomb's entries over one local header", testing::BuildZipBomb(300, false),
       "overlapping entries \"0\" and \"1\""},
      {"a bomb's entries each quoting the next one's local header",
       testing::BuildZipBomb(300, true), "overlapping entries \"0\" and \"1\""},
      {"two entries sharing one local header", sharedHeader,
       "overlapping entries \"first\" and \"second\""},
      {"a local header inside another member's data",
       Patched(good.bytes, good.secondEntry + 42, 100, 4),
       "overlapping entries \"first\" and \"second\""},
      // The header's fixed part and the compressed size, as the entry declares it.
      {"data running one byte into the next local header",
       Patched(good.bytes, good.firstEntry + 20, good.secondHeader - 30 + 1, 4),
       "overlapping entries \"first\" and \"second\""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ZipDirectory read = ReadZipDirectory(open(test.bytes));
    EXPECT_NE(read.error.find(test.reason), std::string::npos) << read.error;
    EXPECT_TRUE(read.members.empty());
  }
}

TEST_F(ZipReaderTest, DataRunningIntoWhatFollowsIsRefusedOnceItsLocalHeaderIsRead) {
  // The directory leaves room; the local header's longer name or extra field takes it. Only
  // reading the member, as -x does, reads that header.
  const ThreeMembers good;
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t member;
  };
  // Each case lengthens a local header field that the directory does not hold: the name length at
  // +26 or the extra length at +28. One more name byte moves the first member's data one byte
  // later, so it ends one byte into the second local header. The last case grows the third
  // member's name by 20 bytes, into the central directory.
  const Case cases[] = {
      {"data running one byte into the next local header",
       Patched(good.bytes, 26, good.layout.entries[0].name.size() + 1, 2), 0},
      {"data running over the next one's data descriptor",
       Patched(good.bytes, good.secondHeader + 28, 20, 2), 1},
      {"last local name running into the directory",
       Patched(good.bytes, good.lastHeader + 26, good.layout.entries[2].name.size() + 20, 2), 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto& archive = open(test.bytes);
    const ZipDirectory read = ReadZipDirectory(archive);
    // The directory alone finds nothing wrong here; the fault shows only once the member's local
    // header is read.
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(readMember(archive, read.members.at(test.member)),
              "error: data runs into the next local header or the central directory: "
              "overlapping entries, a corrupt archive or a zip bomb");
  }
}

TEST_F(ZipReaderTest, MembersLyingApartInAnotherOrderThanTheirEntries) {
  // Members laid out back to front from their entries, with a gap between them.
  ZipLayout layout;
  layout.entries = {{.name = "one", .data = "first"}, {.name = "two", .data = "second"}};
  const std::string good = BuildZip(layout);
  const std::size_t directory = good.find("PK\x01\x02");
  const std::size_t split = good.find("PK\x03\x04", 1);
  const std::string gap(100, 'g');
  std::string bytes =
      good.substr(split, directory - split) + gap + good.substr(0, split) + good.substr(directory);
  const std::size_t moved = bytes.find("PK\x01\x02");
  const std::size_t secondEntry = bytes.find("PK\x01\x02", moved + 1);
  bytes = Patched(bytes, moved + 42, directory - split + gap.size(), 4);
  bytes = Patched(bytes, secondEntry + 42, 0, 4);
  bytes = Patched(bytes, bytes.size() - 22 + 16, directory + gap.size(), 4);
  auto& archive = open(bytes);
  const ZipDirectory read = ReadZipDirectory(archive);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.members.size(), 2u);
  // Both members must read whole, though entry order and file order run opposite and a gap lies
  // between them.
  EXPECT_EQ(readMember(archive, read.members[0]), "first");
  EXPECT_EQ(readMember(archive, read.members[1]), "second");
}

TEST_F(ZipReaderTest, EveryCutOfAnArchiveIsRefused) {
  ZipLayout layout;
  layout.entries = {{.name = "one", .data = "first member"}, {.name = "two", .data = "second"}};
  const std::string whole = BuildZip(layout);
  // Every proper prefix, from empty up to one byte short, is tried. Prefixes under 22 bytes cannot
  // hold even a bare end record.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    auto& archive = open(whole.substr(0, length));
    const ZipDirectory directory = ReadZipDirectory(archive);
    // Any cut takes bytes of the end record, the archive's last.
    EXPECT_EQ(directory.error, length < 22 ? "too short to be a zip archive"
                                           : "no end of central directory: not a zip "
                                             "archive, or truncated");
  }
}

TEST_F(ZipReaderTest, MembersThatCannotBeReadWholeSayWhy) {
  // The same, whether the member is read whole or a piece at a time.
  for (const std::string& data : {LargeData(), LargeData(kWholeMemberSize + 1)}) {
    SCOPED_TRACE(data.size());
    ExpectEachFaultSaid(data);
  }
}

// Each case builds a one-member archive from data with a single fault, reads its sound directory,
// then checks the start of the error that reading the member gives.
void ZipReaderTest::ExpectEachFaultSaid(const std::string& data) {
  struct Case {
    const char* what;
    ZipEntry entry;
    std::string error;
  };
  // Declaring one byte more gives an error with both counts. Declaring 1000, far fewer than the
  // data holds, gives an error without a final count. A stored member declared at 10 bytes
  // disagrees with its stored length.
  const Case cases[] = {
      {"encrypted", {.name = "e", .data = data, .encrypted = true}, "encrypted: cannot be read"},
      {"another method",
       {.name = "m", .data = data, .declaredMethod = 12},
       "compression method 12 is not supported"},
      {"CRC disagrees",
       {.name = "c", .data = data, .declaredCrc = 0x12345678},
       "CRC-32 disagrees with its directory entry"},
      {"inflates to less",
       {.name = "l", .data = data, .declaredSize = data.size() + 1},
       "inflates to " + std::to_string(data.size()) + " bytes, but its directory says " +
           std::to_string(data.size() + 1)},
      {"inflates to more than declared",
       {.name = "b", .data = data, .declaredSize = 1000},
       "inflates to more than its declared size"},
      {"stored sizes disagree",
       {.name = "s", .data = data, .deflate = false, .declaredSize = 10},
       "stored member's two sizes disagree"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ZipLayout layout;
    layout.entries = {test.entry};
    auto& archive = open(BuildZip(layout));
    const ZipDirectory directory = ReadZipDirectory(archive);
    ASSERT_EQ(directory.error, "");
    const std::string read = readMember(archive, directory.members.at(0));
    // Only the first 200 characters are compared, so a read that wrongly succeeds shows a short
    // excerpt in the failure, not megabytes of data.
    EXPECT_EQ(read.substr(0, 200), "error: " + test.error);
  }
}

TEST_F(ZipReaderTest, DamagedDataIsCaughtWhileReading) {
  ZipLayout layout;
  layout.entries = {{.name = "d", .data = LargeData()}};
  const std::string good = BuildZip(layout);
  // These are the local header's 30 fixed bytes plus the one-byte name "d", taking the header to
  // have no extra field.
  const std::size_t dataStart = 30 + 1;
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string garbled = good;
  // This overwrites 300 bytes, starting 100 bytes into the deflate data.
  for (std::size_t i = dataStart + 100; i < dataStart + 400; ++i) garbled[i] = '\xAA';
  // The directory was read from the sound archive; the member is read from these bytes, as
  // when the archive changes in between.
  const Case cases[] = {
      {"local header gone", Patched(good, 0, 0, 4), "local header missing: corrupt archive"},
      {"local name now runs past the data", Patched(good, 26, 0xFFFF, 2),
       "data runs past the end of the archive: truncated"},
      {"deflate data garbled", garbled, "deflate data damaged: corrupt archive"},
  };
  // The directory is read once from the sound bytes and its entry is reused for every damaged
  // file, so each fault is met only by the member read itself.
  const ZipDirectory directory = ReadZipDirectory(open(good));
  ASSERT_EQ(directory.error, "");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(readMember(open(test.bytes), directory.members.at(0)),
              std::string("error: ") + test.error);
  }
}

}  // namespace
}  // namespace datutil
