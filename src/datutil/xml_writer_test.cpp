/*
 * Checks XmlText's escaping and the exact text LogiqxXmlDat writes: required header elements with
 * no value, escaping in header values, game names and rom and disk names, optional hash
 * attributes, a game without entries, no header at all, and the line end passed in.
 */
#include "datutil/xml_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datutil {
namespace {

// The two fixed lines every datafile starts with, ended by a line feed, which is the lineEnd most
// tests pass; the last test spells them out with CR LF instead.
constexpr char kProlog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
    "\"http://www.logiqx.com/Dats/datafile.dtd\">\n";

TEST(XmlText, EscapesTheFiveMarkupCharactersAndWritesOthersAsTheyAre) {
  // Each of the five markup characters maps to its named entity, and the letters between them stay
  // as they are.
  EXPECT_EQ(XmlText(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // Multibyte UTF-8, parentheses, a backslash and a semicolon are written unchanged.
  EXPECT_EQ(XmlText("caf\xC3\xA9 (x) \\ ;"), "caf\xC3\xA9 (x) \\ ;");
  EXPECT_EQ(XmlText("\x01"), "\xE2\x90\x81");  // no raw control, not even as a reference
}

TEST(LogiqxXmlDat, AlwaysHoldsTheHeaderElementsTheDtdRequires) {
  DatHeader header;
  // The ampersand in this value must come out as &amp;.
  header[HeaderField::kHomepage] = "https://x/?a=1&b=2";
  // Given but empty, so it is written as an empty date element. Name, description, version and
  // author appear empty only because the DTD requires them, while category, email, url and comment
  // stay out.
  header[HeaderField::kDate] = "";
  EXPECT_EQ(LogiqxXmlDat(header, {}, "\n"), std::string(kProlog) +
                                                "<datafile>\n"
                                                "\t<header>\n"
                                                "\t\t<name></name>\n"
                                                "\t\t<description></description>\n"
                                                "\t\t<version></version>\n"
                                                "\t\t<date></date>\n"
                                                "\t\t<author></author>\n"
                                                "\t\t<homepage>https://x/?a=1&amp;b=2</homepage>\n"
                                                "\t</header>\n"
                                                "</datafile>\n");
}

TEST(LogiqxXmlDat, WritesEveryGameWithItsDescriptionRomsAndDisks) {
  // Given out of order; written in the DTD's order, each element named as the DTD names it.
  DatHeader header;
  header[HeaderField::kComment] = "comment!";
  header[HeaderField::kUrl] = "url!";
  header[HeaderField::kHomepage] = "homepage!";
  header[HeaderField::kEmail] = "email!";
  header[HeaderField::kAuthor] = "author!";
  header[HeaderField::kDate] = "date!";
  header[HeaderField::kVersion] = "version!";
  header[HeaderField::kCategory] = "category!";
  header[HeaderField::kDescription] = "description!";
  header[HeaderField::kName] = "name!";
  // The first game escapes quotes and ampersands in its name and angle brackets in a rom name, and
  // has a disk with no SHA-1. "empty" has no entries yet still gets its description. "h" has one
  // rom with only a SHA-1 and one with only an MD5.
  const std::vector<Game> games = {
      {"Q \"x\" & 'y'",
       {{"a<b>.bin", 7, 0xabc},
        {.name = "d&1", .isDisk = true, .sha1 = "0123456789abcdef0123456789abcdef01234567"},
        {.name = "blank", .isDisk = true}}},
      {"empty", {}},
      {"h",
       {{.name = "s", .size = 1, .crc32 = 1, .sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {.name = "m", .size = 2, .crc32 = 2, .md5 = "d41d8cd98f00b204e9800998ecf8427e"}}},
  };
  // The CRC 0xabc is expected as eight lowercase hex digits, 00000abc.
  const std::string expected =
      std::string(kProlog) +
      "<datafile>\n"
      "\t<header>\n"
      "\t\t<name>name!</name>\n"
      "\t\t<description>description!</description>\n"
      "\t\t<category>category!</category>\n"
      "\t\t<version>version!</version>\n"
      "\t\t<date>date!</date>\n"
      "\t\t<author>author!</author>\n"
      "\t\t<email>email!</email>\n"
      "\t\t<homepage>homepage!</homepage>\n"
      "\t\t<url>url!</url>\n"
      "\t\t<comment>comment!</comment>\n"
      "\t</header>\n"
      "\t<game name=\"Q &quot;x&quot; &amp; &apos;y&apos;\">\n"
      "\t\t<description>Q &quot;x&quot; &amp; &apos;y&apos;</description>\n"
      "\t\t<rom name=\"a&lt;b&gt;.bin\" size=\"7\" crc=\"00000abc\"/>\n"
      "\t\t<disk name=\"d&amp;1\" sha1=\"0123456789abcdef0123456789abcdef01234567\"/>\n"
      "\t\t<disk name=\"blank\"/>\n"
      "\t</game>\n"
      "\t<game name=\"empty\">\n"
      "\t\t<description>empty</description>\n"
      "\t</game>\n"
      "\t<game name=\"h\">\n"
      "\t\t<description>h</description>\n"
      "\t\t<rom name=\"s\" size=\"1\" crc=\"00000001\" "
      "sha1=\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"/>\n"
      "\t\t<rom name=\"m\" size=\"2\" crc=\"00000002\" md5=\"d41d8cd98f00b204e9800998ecf8427e\"/>\n"
      "\t</game>\n"
      "</datafile>\n";
  EXPECT_EQ(LogiqxXmlDat(header, games, "\n"), expected);
}

TEST(LogiqxXmlDat, WritesNoHeaderWithoutHeaderFieldsAndEndsLinesAsTold) {
  // With an empty header and no games there is no header element, and every line ends with CR LF.
  EXPECT_EQ(LogiqxXmlDat({}, {}, "\r\n"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
            "\"http://www.logiqx.com/Dats/datafile.dtd\">\r\n"
            "<datafile>\r\n</datafile>\r\n");
}

}  // namespace
}  // namespace datutil
