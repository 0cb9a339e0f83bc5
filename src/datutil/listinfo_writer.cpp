/*
 * Builds ClrMamePro text for a dat header and a list of games as one string. ListInfoDat writes
 * the header block only when some field is set, then one block per game, putting an extra line end
 * before every block that follows earlier text. Every name and header value passes through
 * ListInfoValue, which runs DatText and then quotes where needed; sizes, CRCs and hashes go in
 * unquoted. Every line ends with the caller's lineEnd.
 */
#include "datutil/listinfo_writer.h"

#include <cstddef>

#include "datutil/dat_text.h"

namespace datutil {
namespace {

// What splits or ends a bare token for a ClrMamePro reader. Control characters, tabs and
// line ends among them, never reach here: DatText has replaced them.
constexpr std::string_view kNeedsQuotes = " \"\\()";

// Fields go out in kHeaderFieldNames order and unset ones are skipped. A field set to empty text
// is still written, as "".
void AppendHeader(const DatHeader& header, std::string_view lineEnd, std::string& dat) {
  dat += "clrmamepro (";
  dat += lineEnd;
  for (std::size_t field = 0; field < kHeaderFieldCount; ++field) {
    if (!header.fields[field]) continue;
    dat += '\t';
    dat += kHeaderFieldNames[field];
    dat += ' ';
    dat += ListInfoValue(*header.fields[field]);
    dat += lineEnd;
  }
  dat += ')';
  dat += lineEnd;
}

// The crc is always written through Crc32Hex: zero becomes 00000000. A ROM that carries both
// hashes gets both, sha1 before md5, as stored.
void AppendRom(const Rom& rom, std::string_view lineEnd, std::string& dat) {
  dat += "\trom ( name ";
  dat += ListInfoValue(rom.name);
  dat += " size ";
  dat += std::to_string(rom.size);
  dat += " crc ";
  dat += Crc32Hex(rom.crc32);
  if (!rom.sha1.empty()) dat += " sha1 " + rom.sha1;
  if (!rom.md5.empty()) dat += " md5 " + rom.md5;
  dat += " )";
  dat += lineEnd;
}

// A disk line carries no size or crc, only the name and a nonempty sha1.
void AppendDisk(const Rom& disk, std::string_view lineEnd, std::string& dat) {
  dat += "\tdisk ( name ";
  dat += ListInfoValue(disk.name);
  if (!disk.sha1.empty()) dat += " sha1 " + disk.sha1;
  dat += " )";
  dat += lineEnd;
}

void AppendGame(const Game& game, std::string_view lineEnd, std::string& dat) {
  // The quoted form is computed once and used for both name and description, so the two are always
  // equal.
  const std::string name = ListInfoValue(game.name);
  dat += "game (";
  dat += lineEnd;
  dat += "\tname " + name;
  dat += lineEnd;
  dat += "\tdescription " + name;
  dat += lineEnd;
  // Entries are written in the order game.roms holds them, each as a disk or a rom line chosen by
  // isDisk.
  for (const Rom& rom : game.roms) (rom.isDisk ? AppendDisk : AppendRom)(rom, lineEnd, dat);
  dat += ')';
  dat += lineEnd;
}

}  // namespace

std::string ListInfoValue(std::string_view utf8) {
  std::string text = DatText(utf8);
  // The test runs on DatText's output, so a tab that DatText has already replaced counts as no
  // blank.
  if (!text.empty() && text.find_first_of(kNeedsQuotes) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char character : text) {
    if (character == '"' || character == '\\') quoted += '\\';
    quoted += character;
  }
  quoted += '"';
  return quoted;
}

std::string ListInfoDat(const DatHeader& header, const std::vector<Game>& games,
                        std::string_view lineEnd) {
  std::string dat;
  if (header.anyGiven()) AppendHeader(header, lineEnd, dat);
  for (const Game& game : games) {
    // dat is nonempty only after a header or an earlier game, so a headerless dat starts straight
    // with its first game. With no fields and no games the result is "".
    if (!dat.empty()) dat += lineEnd;
    AppendGame(game, lineEnd, dat);
  }
  return dat;
}

}  // namespace datutil
