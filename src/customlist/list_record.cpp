/*
 * Converts between a ListRecord and its entry line of '|'-terminated parts. Encoding writes all
 * eight fields in order. Decoding walks kFieldOfPart, fills each field from its part and skips the
 * emulator part. Emu is always "Custom" after decoding.
 */
#include "customlist/list_record.h"

#include <array>

namespace customlist {
namespace {

constexpr char16_t kFieldEnd = u'|';

// The field that each part of the line fills; the emulator's part fills none.
constexpr std::array<std::u16string ListRecord::*, 8> kFieldOfPart = {
    &ListRecord::Rom,   &ListRecord::Desc, &ListRecord::Year, &ListRecord::Manu,
    &ListRecord::Clone, nullptr,           &ListRecord::Cat,  &ListRecord::Ver};

}  // namespace

std::u16string EncodeListRecord(const ListRecord& record) {
  const std::array<std::u16string_view, 8> fields = {record.Rom,  record.Desc,  record.Year,
                                                     record.Manu, record.Clone, record.Emu,
                                                     record.Cat,  record.Ver};
  size_t length = 0;
  // Each field adds its length plus one for its bar, so the reserve is exact. Eight empty fields
  // give 8.
  for (std::u16string_view field : fields) length += field.size() + 1;
  std::u16string line;
  line.reserve(length);
  for (std::u16string_view field : fields) {
    line += field;
    line += kFieldEnd;
  }
  return line;
}

ListRecord DecodeListRecord(std::u16string_view line) {
  ListRecord record;
  record.Emu = u"Custom";
  size_t partStart = 0;
  for (std::u16string ListRecord::*field : kFieldOfPart) {
    const size_t partEnd = line.find(kFieldEnd, partStart);
    if (field) (record.*field).assign(line.substr(partStart, partEnd - partStart));
    // When no bar is left, substr takes the rest of the line, and then the loop stops. For
    // "rom|Game|1999", Year gets "1999" and later fields stay empty. Any parts after the eighth
    // are ignored.
    if (partEnd == std::u16string_view::npos) break;
    partStart = partEnd + 1;
  }
  return record;
}

}  // namespace customlist
