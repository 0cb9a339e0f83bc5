/*
 * Checks both rule sets against a table of names and a table of paths. Each case must fit Windows
 * rules as marked and must fit Linux rules in every case.
 */
#include "toolrun/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace toolrun {
namespace {

struct NameCase {
  std::u16string name;
  bool fitsOnWindows;
};

// Linux takes every one of these; both builds check both systems' rules.
TEST(FileNamesTest, AWindowsNameHoldsNoneOfWhatWindowsRefusesOrDrops) {
  const NameCase cases[] = {
      {u"Neo Geo", true},
      {u"Neo Geo.v2", true},
      {u".hidden", true},
      {u"\u00FCber \u30B2\u30FC\u30E0", true},
      {u"Sega: Genesis", false},
      {u"C:x", false},
      {u"a<b", false},
      {u"a>b", false},
      {u"say \"hi\"", false},
      {u"a|b", false},
      {u"what?", false},
      {u"a*", false},
      {u"y.", false},
      {u"y ", false},
      {u"...", false},
      {u"y.\u00FC", true},
  };
  for (const NameCase& name : cases) {
    // Copies each UTF-16 unit into a char only to label a failing case in the test output.
    const std::string shown(name.name.begin(), name.name.end());
    EXPECT_EQ(FitsFileName(name.name, FileNameRules::kWindows), name.fitsOnWindows) << shown;
    EXPECT_TRUE(FitsFileName(name.name, FileNameRules::kLinux)) << shown;
  }
}

struct PathCase {
  std::string path;  // UTF-8
  bool fitsOnWindows;
};

// -o may name folders too: each name is judged, and a drive only as the root of its path.
TEST(FileNamesTest, EachNameInAWindowsPathFits) {
  // Empty pieces pass, so "\\\\server\\share\\x.dat" fits. A drive counts only at the start, so
  // "dats/C:\\x.dat" fails, and "C:" fails because it lacks a separator. "\\\\?\\C:\\x.dat" fails
  // on its question mark.
  const PathCase cases[] = {
      {"x.dat", true},
      {"sub/x.dat", true},
      {"sub\\deeper\\x.dat", true},
      {"../x.dat", true},
      {"./sub/../x.dat", true},
      {"C:\\dats\\x.dat", true},
      {"d:/dats/x.dat", true},
      {"\\\\server\\share\\x.dat", true},
      {"\u00FCber.dat", true},
      {"C:x", false},
      {"C:x.dat", false},
      {"C:", false},
      {"Sega: Genesis.dat", false},
      {"y.", false},
      {"x.dat ", false},
      {"sub./x.dat", false},
      {"sub /x.dat", false},
      {"dats/C:\\x.dat", false},
      {"a?/x.dat", false},
      {"x<1>.dat", false},
      {"\\\\?\\C:\\x.dat", false},
  };
  for (const PathCase& path : cases) {
    EXPECT_EQ(FitsPath(path.path, FileNameRules::kWindows), path.fitsOnWindows) << path.path;
    EXPECT_TRUE(FitsPath(path.path, FileNameRules::kLinux)) << path.path;
  }
}

}  // namespace
}  // namespace toolrun
