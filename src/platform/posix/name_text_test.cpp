#include "platform/name_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Linux names are bytes; those that are not UTF-8 are Windows-1252, as DatDesk reads lists.
// Its five undefined bytes stand for the C1 controls, as Windows maps them.
TEST(PosixNameTextTest, FileNamesThatAreNotUtf8AreWindows1252) {
  EXPECT_EQ(Utf8FromFileName(std::filesystem::path("\xE9t\xE9 \x80\x81")),
            "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xC2\x81");
  EXPECT_EQ(Utf8FromFileName(std::filesystem::path("d\xC3\xA9j\xC3\xA0")), "d\xC3\xA9j\xC3\xA0");
}

}  // namespace
}  // namespace platform
