#pragma once

#include <string>
#include <string_view>

namespace customlist {

struct ListRecord {
  std::u16string Rom, Desc, Year, Manu, Clone, Emu, Cat, Ver;
};

// The entry line: every field in the order above, each followed by '|'.
std::u16string EncodeListRecord(const ListRecord& record);

// Splits at every '|'. The emulator part is skipped, because the editor stores every entry
// as "Custom"; a line with fewer parts leaves the fields it lacks empty.
ListRecord DecodeListRecord(std::u16string_view line);

}  // namespace customlist
