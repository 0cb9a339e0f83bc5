#include "platform/eight_bit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

namespace platform {
namespace {

// The cases are written for Windows-1252, the ANSI code page of Wine's default locale and of
// Western European Windows.
class EightBitTest : public testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  }
};

struct Case {
  const char* name;
  std::u16string text;
  std::string bytes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& testCase, std::ostream* out) { *out << testCase.name; }

class EightBitRoundTripTest : public EightBitTest, public testing::WithParamInterface<Case> {};

// What is written reads back the same, in the code page where it can be.
TEST_P(EightBitRoundTripTest, WritesThenReads) {
  EXPECT_EQ(EightBitFromText(GetParam().text), GetParam().bytes);
  EXPECT_EQ(TextFromEightBit(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EightBitRoundTripTest,
    testing::Values(Case{"Empty", u"", ""}, Case{"Ascii", u"abc|", "abc|"},
                    Case{"NulKept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                    Case{"CodePage", u"Café € “q”", "Caf\xE9 \x80 \x93q\x94"},
                    Case{"UnassignedBytesAsControls", u"\u0081\u008D\u008F\u0090\u009D",
                         "\x81\x8D\x8F\x90\x9D"},
                    // The code page lacks these: UTF-8 keeps them, where "?" would lose them.
                    Case{"BeyondCodePage", u"Café 日本 𝄞",
                         "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E"},
                    Case{"NoBestFit", u"ā", "\xC4\x81"},
                    // In the code page these bytes would read back as UTF-8 "é".
                    Case{"CodePageBytesThatAreUtf8", u"Ã©", "\xC3\x83\xC2\xA9"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

class TextFromEightBitTest : public EightBitTest, public testing::WithParamInterface<Case> {};

TEST_P(TextFromEightBitTest, Reads) {
  EXPECT_EQ(TextFromEightBit(GetParam().bytes), GetParam().text);
}

// Anything that is not strict UTF-8 is read in the code page from the first byte to the last.
INSTANTIATE_TEST_SUITE_P(Cases, TextFromEightBitTest,
                         testing::Values(Case{"Utf8", u"Café €", "Caf\xC3\xA9 \xE2\x82\xAC"},
                                         Case{"Utf8FollowedByCodePage", u"Ã©é", "\xC3\xA9\xE9"},
                                         Case{"OverlongTwoBytes", u"À¯", "\xC0\xAF"},
                                         Case{"Surrogate", u"í\u00A0€", "\xED\xA0\x80"},
                                         Case{"AboveLastCodePoint", u"ô\u0090€€",
                                              "\xF4\x90\x80\x80"},
                                         Case{"CutOffAtEnd", u"cafÃ", "caf\xC3"}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
