#include "platform/win32/error_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/code_page.h"

namespace platform::win32 {
namespace {

// Run in Russian (see CMakeLists.txt), whose words no ANSI code page shares with UTF-8: the
// ANSI form of the system's wording would give bytes of code page 1251 here.
TEST(SystemErrorTextTest, IsTheSystemsWordingInUtf8WithoutItsEnd) {
  const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  const std::optional<std::u16string> decoded = TextFromUtf8(text);
  ASSERT_TRUE(decoded) << "not UTF-8: " << text;
  ASSERT_FALSE(decoded->empty());
  EXPECT_TRUE(decoded->front() >= u'\u0400' && decoded->front() <= u'\u04FF') << text;
  EXPECT_EQ(std::string_view(".\r\n").find(text.back()), std::string_view::npos) << text;
}

TEST(SystemErrorTextTest, NamesTheCodeWhereTheSystemHasNoWording) {
  constexpr DWORD kCodeOfNoOne = 0x2000FFFF;  // the bit of codes that applications define
  EXPECT_EQ(SystemErrorText(kCodeOfNoOne), "error 536936447");
}

}  // namespace
}  // namespace platform::win32
