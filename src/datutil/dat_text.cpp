#include "datutil/dat_text.h"

#include <cstddef>

namespace datutil {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The lead byte of a multi-byte sequence: what marks it, how many bytes follow, and the least
// code it may stand for (anything less is an overlong form).
struct LeadByte {
  unsigned char mask;
  unsigned char marker;
  std::size_t following;
  char32_t least;
};
constexpr LeadByte kLeadBytes[] = {
    {0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};

// Decodes one character at text[at] and moves at past it; an invalid sequence yields
// kInvalid and moves past its first byte only, so the next character is not lost.
char32_t DecodeAt(std::string_view text, std::size_t& at) {
  const auto first = static_cast<unsigned char>(text[at++]);
  if (first < 0x80) return first;
  for (const LeadByte& lead : kLeadBytes) {
    if ((first & lead.mask) != lead.marker) continue;
    if (text.size() - at < lead.following) return kInvalid;
    char32_t code = first & static_cast<unsigned char>(~lead.mask);
    for (std::size_t i = 0; i < lead.following; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return kInvalid;
      code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lead.least || code > 0x10FFFF || surrogate) return kInvalid;
    at += lead.following;
    return code;
  }
  return kInvalid;
}

char32_t Printable(char32_t code) {
  if (code < 0x20) return 0x2400 + code;
  if (code == 0x7F) return 0x2421;
  const bool c1Control = code >= 0x80 && code <= 0x9F;
  if (code == kInvalid || c1Control || code == 0xFFFE || code == 0xFFFF) return kReplacement;
  return code;
}

}  // namespace

std::string DatText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) AppendUtf8(Printable(DecodeAt(utf8, at)), text);
  return text;
}

std::string Crc32Hex(std::uint32_t crc32) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, crc32 >>= 4) {
    *digit = kDigits[crc32 & 0xF];
  }
  return hex;
}

}  // namespace datutil
