/*
 * Tests the 7z folder decoder in two ways. WhyUndecodable is checked against a table of coder
 * chains and expected reasons. FolderDecoder is checked by writing packed bytes to a temporary
 * file, building a one-coder folder whose only unpack size is the declared size, and reading in
 * 1000-byte pieces until read returns 0. Hand-built LZMA2 stored chunks, LZMA streams from the
 * packing helper and Deflate stored blocks drive each ending: exact, too long, too short, trailing
 * bytes, truncated and damaged. The fixture's one SevenZipBuffers is reused by every decode, as
 * one thread reuses it across folders.
 */
#include "datutil/sevenzip_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/lzma_packing.h"
#include "testing/temp_folder.h"

namespace datutil {
namespace {

constexpr std::uint64_t kBcj2 = 0x0303011B;
constexpr std::uint64_t kDeflate = 0x040108;

// Each char of properties becomes one byte, so properties holding a zero byte must be built with
// an explicit length, as the cases using std::string(..., 5) do.
SevenZipCoder Coder(std::uint64_t method, std::string properties = {},
                    std::uint32_t inStreams = 1) {
  SevenZipCoder coder{method, inStreams};
  for (const char c : properties) coder.properties.push_back(static_cast<std::byte>(c));
  return coder;
}

// The coders chained as 7-Zip chains them, the last reading the packed streams: more than one
// when a coder takes more than one input.
SevenZipFolder FolderOf(std::vector<SevenZipCoder> coders) {
  SevenZipFolder folder;
  folder.coders = std::move(coders);
  // Pair {i - 1, i} binds input i - 1 to output i, so coder 0 reads coder 1's output and so on
  // down the chain. The numbering holds only while every coder but the last takes one input.
  for (std::uint32_t i = 1; i < folder.coders.size(); ++i) folder.bindPairs.push_back({i - 1, i});
  // The last coder's inputs are numbered after the one input of each earlier coder: for LZMA2 then
  // BCJ2 with four inputs, packed inputs are 1, 2, 3 and 4.
  for (std::uint32_t i = 0; i < folder.coders.back().inStreams; ++i) {
    folder.packedInputs.push_back(static_cast<std::uint32_t>(folder.coders.size() - 1 + i));
  }
  // One zero size per coder output; decode replaces it with the declared size of the folder's
  // single output.
  folder.unpackSizes.assign(folder.coders.size(), 0);
  return folder;
}

// Five property bytes: lclppb, then the dictionary size low byte first, so 1 << 16 gives the bytes
// 00 00 01 00 after lclppb.
std::string LzmaProperties(std::uint8_t lclppb, std::uint32_t dictionary) {
  std::string properties(1, static_cast<char>(lclppb));
  for (int i = 0; i < 4; ++i) properties += static_cast<char>(dictionary >> (8 * i) & 0xFF);
  return properties;
}

TEST(SevenZipDecoderTest, SaysWhyAFolderCannotBeDecoded) {
  const struct {
    std::vector<SevenZipCoder> coders;
    const char* why;
  } cases[] = {
      {{Coder(kSevenZipLzma2, "\x18")}, ""},
      {{Coder(kSevenZipBcjX86), Coder(kSevenZipLzma, std::string("\x5D\x00\x00\x00\x01", 5))}, ""},
      {{Coder(kSevenZipCopy)}, ""},
      {{Coder(kDeflate)}, ""},
      {{Coder(0x04), Coder(kSevenZipLzma2, "\x18")}, ""},
      {{Coder(0x030401, "x")}, "7z method PPMD is not supported"},
      {{Coder(0x040202)}, "7z method BZip2 is not supported"},
      {{Coder(0x0B), Coder(kSevenZipLzma2, "\x18")}, "7z method RISCV is not supported"},
      {{Coder(0x7F0102)}, "7z method 7F0102 is not supported"},
      // BCJ2 stands after the coders of its three other streams, and takes four.
      {{Coder(kSevenZipLzma2, "\x18"), Coder(kBcj2, "", 4)}, "7z method BCJ2 is not supported"},
      {{Coder(kSevenZipLzma2, "\x18"), Coder(kSevenZipAes)}, "encrypted"},
      // LZMA2's 36 is a dictionary of 1 GiB, 37 of 1.5 GiB.
      {{Coder(kSevenZipLzma2, "\x24")}, ""},
      {{Coder(kSevenZipLzma2, "\x25")},
       "7z dictionary of 1610612736 bytes is larger than 1073741824 bytes: not read"},
      {{Coder(kSevenZipLzma, LzmaProperties(0x5D, 0x40000001))},
       "7z dictionary of 1073741825 bytes is larger than 1073741824 bytes: not read"},
      {{Coder(kSevenZipLzma2, "\x29")}, "LZMA properties damaged: corrupt archive"},
      // lc, lp and pb go up to 8, 4 and 4: 224 is the largest byte of the three.
      {{Coder(kSevenZipLzma, LzmaProperties(224, 1 << 16))}, ""},
      {{Coder(kSevenZipLzma, LzmaProperties(225, 1 << 16))},
       "LZMA properties damaged: corrupt archive"},
      {{Coder(kSevenZipLzma, "\x5D")}, "LZMA properties damaged: corrupt archive"},
      {{Coder(kSevenZipLzma2, "\x18"), Coder(kDeflate)},
       "7z folder of more than one compression method is not supported"},
  };
  // The folder built by FolderOf is enough for WhyUndecodable, which looks only at the coders,
  // their methods, properties and binding.
  for (const auto& test : cases) {
    EXPECT_EQ(WhyUndecodable(FolderOf(test.coders)), test.why);
  }
}

class FolderTest : public ::testing::Test {
 protected:
  // Decodes LZMA2 data that declares the size given, or returns the error prefixed "error: ".
  std::string decode(const std::string& packed, std::uint64_t declared) {
    // Every LZMA2 case uses the same property byte, so only the chunks and the declared size vary
    // between them.
    return decode(Coder(kSevenZipLzma2, "\x10"), packed, declared);
  }

  // Decodes one coder's data.
  std::string decode(const SevenZipCoder& coder, const std::string& packed,
                     std::uint64_t declared) {
    // A new file name per call, so each decode reads only the bytes written for it.
    const std::string path = folder_.file("packed" + std::to_string(++count_));
    // The temporary stream is closed at the end of this statement, flushing the bytes before Open
    // reads the file.
    std::ofstream(path, std::ios::binary) << packed;
    std::string error;
    auto file = platform::RandomAccessFile::Open(path, error);
    SevenZipFolder folder = FolderOf({coder});
    // The declared size becomes the folder's one unpack size, which the decoder holds its output
    // to.
    folder.unpackSizes = {declared};
    // The packed size is the whole file; the span views this one local for the decoder's lifetime.
    const std::uint64_t packedSize = packed.size();
    FolderDecoder decoder(*file, folder, std::span(&packedSize, 1), buffers_);
    std::string bytes;
    std::vector<std::byte> piece(1000);
    // read returns 0 both when the folder is whole and on damage, so the error string decides
    // which result is returned.
    while (const std::size_t count = decoder.read(piece, error)) {
      bytes.append(reinterpret_cast<const char*>(piece.data()), count);
    }
    return error.empty() ? bytes : "error: " + error;
  }

  platform::TempFolder folder_;
  SevenZipBuffers buffers_;
  int count_ = 0;
};

// An LZMA2 stored chunk: control byte, then the data size minus one, high byte first. For 3000
// bytes, 2999 is written as 0x0B, 0xB7.
std::string Stored(char control, const std::string& data) {
  return std::string{control, static_cast<char>((data.size() - 1) >> 8),
                     static_cast<char>((data.size() - 1) & 0xFF)} +
         data;
}

TEST_F(FolderTest, StoredChunksGiveTheirBytesAndNothingBeyondTheDeclaredSize) {
  const std::string first(3000, 'a');
  const std::string second = "second chunk";
  // Chunks of 3000 and 12 bytes make 3012 in all; the trailing zero is LZMA2's end of data.
  // Control 1 starts the dictionary and 2 continues it, as the later case of 2 alone shows.
  const std::string stream = Stored(1, first) + Stored(2, second) + '\0';
  EXPECT_EQ(decode(stream, 3012), first + second);
  EXPECT_EQ(decode(stream, 3011),
            "error: LZMA data goes on past its declared size: corrupt archive");
  EXPECT_EQ(decode(stream, 3013), "error: decodes to less than its declared size: corrupt archive");
  // Cutting at 3010 keeps the first chunk's 3003 bytes, the second's 3-byte head and 4 of its 12
  // bytes.
  EXPECT_EQ(decode(stream.substr(0, 3010), 3012),
            "error: LZMA2 data ends early: truncated or corrupt archive");
  EXPECT_EQ(decode(Stored(2, first) + '\0', 3000),
            "error: LZMA2 data starts without a dictionary: corrupt archive");
  EXPECT_EQ(decode("\x05", 1), "error: LZMA2 chunk damaged: corrupt archive");
  // An LZMA chunk must bring its properties before it can be decoded.
  EXPECT_EQ(decode(std::string("\x80\x00\x00\x00\x05", 5) + "12345", 1),
            "error: LZMA2 data starts without a dictionary: corrupt archive");
  EXPECT_EQ(decode(Stored(1, "a") + std::string("\xA0\x00\x00\x00\x05", 5) + "12345", 2),
            "error: LZMA2 chunk without properties: corrupt archive");
  // A byte after the end marker is refused even when the declared size is met.
  EXPECT_EQ(decode(stream + '\0', 3012), "error: LZMA2 data goes on past its end: corrupt archive");
}

// Bytes that repeat at a distance of 3000, beyond 1 KiB and within 4 KiB.
std::string Repeating() {
  std::string block;
  // A fixed seed, so every call gives the same 9000 bytes: one 3000-byte block three times.
  std::uint32_t state = 1;
  while (block.size() < 3000) {
    state = state * 1103515245 + 12345;
    block += static_cast<char>(state >> 16);
  }
  return block + block + block;
}

// One LZMA2 chunk that resets everything, of a whole LZMA stream.
std::string LzmaChunk(const testing::LzmaPacked& packed, std::size_t unpacked) {
  // The chunk head holds the packed size minus one in two bytes, so the packed stream must not
  // exceed 65536 bytes.
  const std::size_t packedSize = packed.stream.size();
  // Unpacked size minus one is split over three bytes, its bits 16 and up joined to the control
  // byte: 9000 gives 8999, written 0xE0, 0x23, 0x27.
  return std::string{static_cast<char>(0xE0 | (unpacked - 1) >> 16),
                     static_cast<char>((unpacked - 1) >> 8 & 0xFF),
                     static_cast<char>((unpacked - 1) & 0xFF),
                     static_cast<char>((packedSize - 1) >> 8 & 0xFF),
                     static_cast<char>((packedSize - 1) & 0xFF),
                     packed.properties[0]} +
         packed.stream;
}

TEST_F(FolderTest, Lzma2ChunksOfMoreThanTheDeclaredSizeStopAtTheWindow) {
  const std::string data = Repeating();
  // Packed with a 4096-byte dictionary, enough to reach back the 3000 bytes of each repeat.
  const std::string stream = LzmaChunk(testing::PackLzma(data, 4096), data.size()) + '\0';
  EXPECT_EQ(decode(stream, data.size()), data);
  // The window is the declared size, smaller than the distances the chunk reaches back.
  EXPECT_EQ(decode(stream, 2000),
            "error: LZMA data goes on past its declared size: corrupt archive");
}

TEST_F(FolderTest, LzmaEndsWhereItsDeclaredSizeDoesWithOrWithoutAnEndMarker) {
  const std::string data = Repeating();
  const testing::LzmaPacked packed = testing::PackLzma(data, 4096);
  const testing::LzmaPacked marked = testing::PackLzma(data, 4096, true);
  // Under 4 KiB the SDK decodes with 4 KiB whatever the properties say, and so does the window.
  const std::string small = LzmaProperties(0x5D, 1024);
  const struct {
    std::string properties;
    std::string stream;
    std::uint64_t declared;
    std::string expected;
  } cases[] = {
      {packed.properties, packed.stream, data.size(), data},
      {marked.properties, marked.stream, data.size(), data},
      {small, packed.stream, data.size(), data},
      {packed.properties, packed.stream + '\0', data.size(),
       "error: LZMA data goes on past its declared size: corrupt archive"},
      {packed.properties, packed.stream, data.size() - 10,
       "error: LZMA data goes on past its declared size: corrupt archive"},
      {marked.properties, marked.stream, data.size() + 1,
       "error: LZMA data ends before its declared size: corrupt archive"},
      {packed.properties, packed.stream.substr(0, packed.stream.size() / 2), data.size(),
       "error: LZMA data ends early: truncated or corrupt archive"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(decode(Coder(kSevenZipLzma, test.properties), test.stream, test.declared),
              test.expected)
        << test.declared;
  }
}

// Deflate's stored blocks: the last of them flagged final.
std::string StoredBlocks(const std::string& data) {
  // Data of 209000 bytes gives three full blocks of 65535 and a last of 12395.
  std::string blocks;
  for (std::size_t at = 0; at < data.size(); at += 65535) {
    const std::size_t size = std::min<std::size_t>(65535, data.size() - at);
    // The block's first byte carries only the final flag and stored type; the stored block then
    // starts at the next byte.
    blocks += static_cast<char>(at + size == data.size() ? 1 : 0);
    // LEN then NLEN, each two bytes low first; masking the complement keeps its low 16 bits.
    for (const std::size_t half : {size, ~size}) {
      blocks += static_cast<char>(half & 0xFF);
      blocks += static_cast<char>(half >> 8 & 0xFF);
    }
    blocks += data.substr(at, size);
  }
  return blocks;
}

TEST_F(FolderTest, DeflateIsInflatedAcrossItsBlocksToItsEnd) {
  const std::string data = Repeating() + std::string(200000, 'd');
  const std::string stream = StoredBlocks(data);
  const SevenZipCoder deflate = Coder(kDeflate);
  EXPECT_EQ(decode(deflate, stream, data.size()), data);
  EXPECT_EQ(decode(deflate, stream + '\0', data.size()),
            "error: deflate data goes on past its end: corrupt archive");
  EXPECT_EQ(decode(deflate, stream.substr(0, 100000), data.size()),
            "error: deflate data ends early: truncated or corrupt archive");
  // A leading byte that makes the stream unreadable as deflate, so the inflater itself reports
  // damage.
  EXPECT_EQ(decode(deflate, "\x07" + stream, data.size()),
            "error: deflate data damaged: corrupt archive");
  // Deflate's end is found in the stream, so one byte fewer declared fails as more output, not as
  // data past the end.
  EXPECT_EQ(decode(deflate, stream, data.size() - 1),
            "error: decodes to more than its declared size: corrupt archive");
}

}  // namespace
}  // namespace datutil
