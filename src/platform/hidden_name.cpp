/*
 * Builds the names of the tool's hidden files beside a file: a mark, the file's name and a tail. A
 * name too long for the limit is cut on a UTF-8 character boundary, followed by a tilde and a
 * 16-digit digest of the whole name. It also reads the writer's process id back out of a
 * replacement's ".PID.N.tmp" tail. For one file, a name counts only when rebuilding it from the
 * mark, the name and that tail gives it again.
 */
#include "platform/hidden_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

// FNV-1a: the same digest on every platform and in every run, which a lock's name needs.
std::string DigestText(std::string_view name) {
  std::uint64_t digest = 0xcbf29ce484222325;
  for (const char c : name) {
    digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  // Sixteen hex digits and the terminating NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

constexpr std::string_view kReplacementEnd = ".tmp";

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where the tail ".PID.N.tmp" of a replacement's hidden name begins; npos in any other name.
std::size_t ReplacementTailStart(std::string_view hiddenName) {
  if (!hiddenName.ends_with(kReplacementEnd)) return std::string_view::npos;
  std::string_view rest = hiddenName.substr(0, hiddenName.size() - kReplacementEnd.size());
  // For ".pacman.dat.4321.7.tmp" the rest is ".pacman.dat.4321.7"; "7" and then "4321" are peeled
  // off, leaving ".pacman.dat", so the tail starts at 11.
  for (int number = 0; number < 2; ++number) {
    const std::size_t start = rest.rfind('.');
    if (start == std::string_view::npos || !AllDigits(rest.substr(start + 1))) {
      return std::string_view::npos;
    }
    rest = rest.substr(0, start);
  }
  return rest.size();
}

}  // namespace

std::string HiddenNameBeside(std::string_view mark, std::string_view name, std::string_view tail) {
  std::string hidden(mark);
  if (mark.size() + name.size() + tail.size() <= kMaxFileNameBytes) {
    hidden += name;
  } else {
    const std::string digest = DigestText(name);
    // Room for the name after the mark, the tilde, the digest and the tail. For mark "." and tail
    // ".12345.0.tmp" this is 255-1-1-16-12 = 225 bytes.
    const std::size_t room = kMaxFileNameBytes - mark.size() - 1 - digest.size() - tail.size();
    std::size_t cut = room;
    while (cut > 0 && IsUtf8Continuation(name[cut])) --cut;
    hidden += name.substr(0, cut);
    hidden += '~';
    hidden += digest;
  }
  hidden += tail;
  return hidden;
}

std::string ReplacementTail(unsigned long process, unsigned count) {
  // Appended a piece at a time: GCC 12 at -O3 takes a chain of + for an overlapping copy.
  std::string tail = ".";
  tail += std::to_string(process);
  tail += '.';
  tail += std::to_string(count);
  tail += kReplacementEnd;
  return tail;
}

unsigned long ReplacementWriter(std::string_view hiddenName) {
  const std::size_t tailStart = ReplacementTailStart(hiddenName);
  if (tailStart == std::string_view::npos) return 0;
  const std::size_t processEnd = hiddenName.find('.', tailStart + 1);
  const std::string_view process = hiddenName.substr(tailStart + 1, processEnd - tailStart - 1);
  // Nine digits at most stay below 2^32, so stoul never meets a number that an unsigned long
  // cannot hold.
  if (process.size() > 9) return 0;
  return std::stoul(std::string(process));
}

unsigned long ReplacementWriterOf(std::string_view hiddenName, std::string_view mark,
                                  std::string_view name) {
  const std::size_t tailStart = ReplacementTailStart(hiddenName);
  // Rebuilding the name also matches a cut-short name, since the same name gives the same cut and
  // digest.
  if (tailStart == std::string_view::npos ||
      HiddenNameBeside(mark, name, hiddenName.substr(tailStart)) != hiddenName) {
    return 0;
  }
  return ReplacementWriter(hiddenName);
}

}  // namespace platform
