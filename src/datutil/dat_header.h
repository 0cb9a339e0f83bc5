#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace datutil {

// The dat's header fields, in the order both formats write them.
enum class HeaderField : std::size_t {
  kName,
  kDescription,
  kCategory,
  kVersion,
  kDate,
  kAuthor,
  kEmail,
  kHomepage,
  kUrl,
  kComment,
};
inline constexpr std::size_t kHeaderFieldCount = 10;

// A field's name in both formats: the ListInfo keyword and the XML element.
inline constexpr std::array<std::string_view, kHeaderFieldCount> kHeaderFieldNames = {
    "name",   "description", "category", "version", "date",
    "author", "email",       "homepage", "url",     "comment"};

// Only fields that were given are written; a field given empty is written empty.
struct DatHeader {
  std::array<std::optional<std::string>, kHeaderFieldCount> fields;

  std::optional<std::string>& operator[](HeaderField field) {
    return fields[static_cast<std::size_t>(field)];
  }
  const std::optional<std::string>& operator[](HeaderField field) const {
    return fields[static_cast<std::size_t>(field)];
  }
  bool anyGiven() const {
    for (const auto& field : fields) {
      if (field) return true;
    }
    return false;
  }
};

}  // namespace datutil
