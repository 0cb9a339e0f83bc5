/*
 * Tests both directions of the record line. Encoding must write every field in order, each
 * followed by '|'. Named decode cases compare all eight fields with expected values, read back in
 * encoding order. They cover an exact line, a foreign emulator part, an extra bar, short lines and
 * an empty line.
 */
#include "customlist/list_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace customlist {
namespace {

// The fields come in the order EncodeListRecord writes them, so each expected vector reads like
// its line.
std::vector<std::u16string> FieldsOf(const ListRecord& record) {
  return {record.Rom,   record.Desc, record.Year, record.Manu,
          record.Clone, record.Emu,  record.Cat,  record.Ver};
}

TEST(EncodeListRecordTest, EachFieldInOrderFollowedByBar) {
  EXPECT_EQ(EncodeListRecord(
                {u"rom", u"Game", u"1999", u"Maker", u"parent", u"Custom", u"Puzzle", u"0.1"}),
            u"rom|Game|1999|Maker|parent|Custom|Puzzle|0.1|");
  // Empty fields still get their bars: only Emu has text, between the fifth and sixth bars.
  EXPECT_EQ(EncodeListRecord({u"", u"", u"", u"", u"", u"Custom", u"", u""}), u"|||||Custom|||");
}

struct DecodeCase {
  const char* name;
  std::u16string line;
  std::vector<std::u16string> fields;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class DecodeListRecordTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeListRecordTest, Splits) {
  EXPECT_EQ(FieldsOf(DecodeListRecord(GetParam().line)), GetParam().fields);
}

// In "BarInFieldShiftsLaterFields", "Inc." lands in Clone and "parent" falls in the skipped
// emulator part. Cat and Ver get "Custom" and "Puzzle", and "0.1" is dropped as a ninth part.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeListRecordTest,
    testing::Values(
        DecodeCase{"EncodedLine",
                   u"rom|Game|1999|Maker|parent|Custom|Puzzle|0.1|",
                   {u"rom", u"Game", u"1999", u"Maker", u"parent", u"Custom", u"Puzzle", u"0.1"}},
        DecodeCase{"OtherEmulatorBecomesCustom",
                   u"rom|Game|1999|Maker|parent|MAME|Puzzle|0.1|",
                   {u"rom", u"Game", u"1999", u"Maker", u"parent", u"Custom", u"Puzzle", u"0.1"}},
        DecodeCase{"BarInFieldShiftsLaterFields",
                   u"rom|Game|1999|Maker|Inc.|parent|Custom|Puzzle|0.1|",
                   {u"rom", u"Game", u"1999", u"Maker", u"Inc.", u"Custom", u"Custom", u"Puzzle"}},
        DecodeCase{"ShortLineLeavesRestEmpty",
                   u"rom|Game|1999",
                   {u"rom", u"Game", u"1999", u"", u"", u"Custom", u"", u""}},
        DecodeCase{"NoBar", u"rom", {u"rom", u"", u"", u"", u"", u"Custom", u"", u""}},
        DecodeCase{"Empty", u"", {u"", u"", u"", u"", u"", u"Custom", u"", u""}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace customlist
