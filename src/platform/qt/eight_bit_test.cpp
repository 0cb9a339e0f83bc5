#include "platform/eight_bit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace platform {
namespace {

template <typename Text>
Text Repeat(const Text& piece, size_t times) {
  Text result;
  result.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) result += piece;
  return result;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class TextFromEightBitTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(TextFromEightBitTest, Decodes) {
  EXPECT_EQ(TextFromEightBit(GetParam().bytes), GetParam().text);
}

// Anything that is not strict UTF-8 is read as Windows-1252 from the first byte to the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFromEightBitTest,
    testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"Ascii", "abc|", u"abc|"},
                    DecodeCase{"Utf8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", u"Café € 𝄞"},
                    DecodeCase{"NulKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                    DecodeCase{"ByteOrderMarkKept",
                               "\xEF\xBB\xBF"
                               "a",
                               u"\uFEFFa"},
                    DecodeCase{"Windows1252", "Caf\xE9 \x80 \x93q\x94", u"Café € “q”"},
                    DecodeCase{"BytesGlibcLeavesUndefined", "\x81\x8D\x8F\x90\x9D",
                               u"\u0081\u008D\u008F\u0090\u009D"},
                    DecodeCase{"Utf8FollowedByWindows1252", "\xC3\xA9\xE9", u"Ã©é"},
                    DecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"À¯"},
                    DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"à€¯"},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", u"í\u00A0€"},
                    DecodeCase{"AboveLastCodePoint", "\xF4\x90\x80\x80", u"ô\u0090€€"},
                    DecodeCase{"CutOffAtEnd", "caf\xC3", u"cafÃ"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

struct EncodeCase {
  const char* name;
  std::u16string text;
  std::string bytes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EncodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class EightBitFromTextTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EightBitFromTextTest, Encodes) {
  EXPECT_EQ(EightBitFromText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EightBitFromTextTest,
    testing::Values(EncodeCase{"Empty", u"", ""},
                    EncodeCase{"Utf8", u"Café € 𝄞", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
                    EncodeCase{"NulKept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                    EncodeCase{"ByteOrderMarkKept", u"\uFEFFa",
                               "\xEF\xBB\xBF"
                               "a"},
                    EncodeCase{"HighSurrogateAtEnd", u"a\xD800", "a?"},
                    EncodeCase{"LowSurrogateAlone", u"a\xDC00z", "a?z"},
                    EncodeCase{"HighSurrogateBeforeOther", u"\xD800z", "?z"},
                    EncodeCase{"SurrogatesReversed", u"\xDC00\xD800", "??"},
                    EncodeCase{"SurrogateAmongOtherText", u"é\xD800€𝄞",
                               "\xC3\xA9?\xE2\x82\xAC\xF0\x9D\x84\x9E"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

// Crosses the conversion's window boundaries many times, inside sequences and with stand-ins
// along the way.
TEST(EightBitTest, FiftyMegabytesConvertBothWays) {
  const std::u16string run = Repeat<std::u16string>(u"Café € 𝄞 ", 100);
  const std::u16string textPiece = run + u"\xDC00|";
  const std::string bytesPiece =
      Repeat<std::string>("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E ", 100) + "?|";
  const size_t repeats = 50'000'000 / bytesPiece.size();
  const std::u16string text = Repeat(textPiece, repeats);
  const std::string bytes = Repeat(bytesPiece, repeats);
  EXPECT_TRUE(EightBitFromText(text) == bytes);
  EXPECT_TRUE(TextFromEightBit(bytes) == Repeat(run + u"?|", repeats));

  // A single stray byte at the very end turns the whole input into Windows-1252.
  const std::u16string fallback = TextFromEightBit(bytes + "\xE9");
  EXPECT_EQ(fallback.size(), bytes.size() + 1);
  EXPECT_TRUE(fallback.starts_with(u"CafÃ© â‚¬ "));
  EXPECT_TRUE(fallback.ends_with(u" ?|é"));
}

// Entries are appended one after another into the bytes of a whole file.
TEST(EightBitTest, AppendingKeepsTheBytesBefore) {
  std::string bytes = "x\n";
  const EightBitEncoder encoder;
  encoder.append(u"é\xDC00", bytes);
  encoder.append(u"€", bytes);
  EXPECT_EQ(bytes, "x\n\xC3\xA9?\xE2\x82\xAC");
}

// A piece that is valid UTF-8 on its own is still Windows-1252 in a file that is not UTF-8.
TEST(EightBitDecoderTest, PiecesAreReadAsTheWholeIs) {
  const std::string firstLine = "Caf\xC3\xA9";
  const std::string secondLine = "Caf\xE9";
  EightBitDecoder windows1252(firstLine + "\r\n" + secondLine);
  EXPECT_EQ(windows1252.decode(firstLine), u"Caf\u00C3\u00A9");
  EXPECT_EQ(windows1252.decode(secondLine), u"Caf\u00E9");

  EightBitDecoder utf8(firstLine + "\r\n" + firstLine);
  EXPECT_EQ(utf8.decode(firstLine), u"Caf\u00E9");
}

}  // namespace
}  // namespace platform
