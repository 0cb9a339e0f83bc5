#include "datutil/sevenzip_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace datutil {
namespace {

SevenZipCoder Coder(std::uint64_t method, std::string properties = {}) {
  SevenZipCoder coder{method};
  for (const char c : properties) coder.properties.push_back(static_cast<std::byte>(c));
  return coder;
}

SevenZipFolder FolderOf(std::vector<SevenZipCoder> coders) {
  SevenZipFolder folder;
  folder.coders = std::move(coders);
  for (std::uint32_t i = 1; i < folder.coders.size(); ++i) folder.bindPairs.push_back({i - 1, i});
  folder.packedInputs = {static_cast<std::uint32_t>(folder.coders.size() - 1)};
  folder.unpackSizes.assign(folder.coders.size(), 0);
  return folder;
}

TEST(SevenZipDecoderTest, SaysWhyAFolderCannotBeDecoded) {
  const struct {
    std::vector<SevenZipCoder> coders;
    const char* why;
  } cases[] = {
      {{Coder(kSevenZipLzma2, "\x18")}, ""},
      {{Coder(kSevenZipBcjX86), Coder(kSevenZipLzma, std::string("\x5D\x00\x00\x00\x01", 5))}, ""},
      {{Coder(kSevenZipCopy)}, ""},
      {{Coder(0x030401, "x")}, "7z method PPMD is not supported"},
      {{Coder(0x040202)}, "7z method BZip2 is not supported"},
      {{Coder(0x0303011B)}, "7z method BCJ2 is not supported"},
      {{Coder(0x7F0102)}, "7z method 7F0102 is not supported"},
      {{Coder(kSevenZipLzma2, "\x18"), Coder(kSevenZipAes)}, "encrypted"},
      // LZMA2's 36 is a dictionary of 1 GiB, 37 of 1.5 GiB.
      {{Coder(kSevenZipLzma2, "\x24")}, ""},
      {{Coder(kSevenZipLzma2, "\x25")}, "7z dictionary of 1536 MiB is larger than 1 GiB: not read"},
      {{Coder(kSevenZipLzma, std::string("\x5D\x00\x00\x00\xC0", 5))},
       "7z dictionary of 3072 MiB is larger than 1 GiB: not read"},
      {{Coder(kSevenZipLzma2, "\x29")}, "LZMA properties damaged: corrupt archive"},
      {{Coder(kSevenZipLzma2, "\x18"), Coder(kSevenZipLzma2, "\x18")},
       "7z folder of more than one LZMA coder is not supported"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(WhyUndecodable(FolderOf(test.coders)), test.why);
  }
}

class Lzma2Test : public ::testing::Test {
 protected:
  // Decodes LZMA2 data that declares the size given, or returns the error prefixed "error: ".
  std::string decode(const std::string& packed, std::uint64_t declared) {
    const std::string path = folder_.file("packed" + std::to_string(++count_));
    std::ofstream(path, std::ios::binary) << packed;
    std::string error;
    auto file = platform::RandomAccessFile::Open(path, error);
    SevenZipFolder folder = FolderOf({Coder(kSevenZipLzma2, "\x10")});
    folder.unpackSizes = {declared};
    const std::uint64_t packedSize = packed.size();
    FolderDecoder decoder(*file, folder, std::span(&packedSize, 1), buffers_);
    std::string bytes;
    std::vector<std::byte> piece(1000);
    while (const std::size_t count = decoder.read(piece, error)) {
      bytes.append(reinterpret_cast<const char*>(piece.data()), count);
    }
    return error.empty() ? bytes : "error: " + error;
  }

  platform::TempFolder folder_;
  SevenZipBuffers buffers_;
  int count_ = 0;
};

std::string Stored(char control, const std::string& data) {
  return std::string{control, static_cast<char>((data.size() - 1) >> 8),
                     static_cast<char>((data.size() - 1) & 0xFF)} +
         data;
}

TEST_F(Lzma2Test, StoredChunksGiveTheirBytesAndNothingBeyondTheDeclaredSize) {
  const std::string first(3000, 'a');
  const std::string second = "second chunk";
  const std::string stream = Stored(1, first) + Stored(2, second) + '\0';
  EXPECT_EQ(decode(stream, 3012), first + second);
  EXPECT_EQ(decode(stream, 3011), "error: decodes to more than its declared size: corrupt archive");
  EXPECT_EQ(decode(stream, 3013), "error: decodes to less than its declared size: corrupt archive");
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
}

}  // namespace
}  // namespace datutil
