// Decoding an entry line made of arbitrary UTF-16 units, and the way back: a line in the
// editor's own form decodes into fields that encode to the same line, and fields without a
// field end encode into a line that decodes to the same fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "customlist/list_record.h"
#include "fuzz_support.h"

namespace {

using customlist::ListRecord;

// Whether the line has the form the editor writes: eight fields, each ended by '|', the
// emulator's being "Custom".
bool IsEditorLine(const std::u16string& line) {
  return std::count(line.begin(), line.end(), u'|') == 8 && line.ends_with(u'|') &&
         fuzz::SplitInto(line, u'|', 9)[5] == u"Custom";
}

bool operator==(const ListRecord& a, const ListRecord& b) {
  return a.Rom == b.Rom && a.Desc == b.Desc && a.Year == b.Year && a.Manu == b.Manu &&
         a.Clone == b.Clone && a.Emu == b.Emu && a.Cat == b.Cat && a.Ver == b.Ver;
}

ListRecord RecordWithoutFieldEnds(const std::u16string& units) {
  std::u16string text = units;
  std::erase(text, u'|');
  const std::vector<std::u16string> parts = fuzz::SplitInto(text, u'\0', 7);
  return {parts[0], parts[1], parts[2], parts[3], parts[4], u"Custom", parts[5], parts[6]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string line = fuzz::UnitsFrom(data, size);
  const ListRecord decoded = customlist::DecodeListRecord(line);
  fuzz::Require(decoded.Emu == u"Custom", "a decoded entry is a custom game");
  if (IsEditorLine(line)) {
    fuzz::Require(customlist::EncodeListRecord(decoded) == line,
                  "an editor line decodes to fields that encode to it again");
  }
  const ListRecord record = RecordWithoutFieldEnds(line);
  fuzz::Require(customlist::DecodeListRecord(customlist::EncodeListRecord(record)) == record,
                "fields without a field end come back from their line");
  return 0;
}
