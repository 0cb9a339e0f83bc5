/*
 * Builds a Logiqx XML datafile as one string. LogiqxXmlDat writes the prolog and document type,
 * then the header through AppendHeader when any field was given, then each game through
 * AppendGame. AppendGame hands each of the game's entries to AppendRom or AppendDisk. Names and
 * header values pass through XmlText, and every line ends with the caller's lineEnd.
 */
#include "datutil/xml_writer.h"

#include <cstddef>

#include "datutil/dat_text.h"

namespace datutil {
namespace {

constexpr std::string_view kDocumentType =
    "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
    "\"http://www.logiqx.com/Dats/datafile.dtd\">";

// These four are written even when not given, as empty elements.
bool RequiredByTheDtd(HeaderField field) {
  return field == HeaderField::kName || field == HeaderField::kDescription ||
         field == HeaderField::kVersion || field == HeaderField::kAuthor;
}

void AppendHeader(const DatHeader& header, std::string_view lineEnd, std::string& dat) {
  dat += "\t<header>";
  dat += lineEnd;
  // Fields go out in HeaderField index order, whatever order they were set in, so
  // kHeaderFieldNames must be indexed the same way. A field set to an empty string still counts as
  // given and is written empty.
  for (std::size_t field = 0; field < kHeaderFieldCount; ++field) {
    const auto& value = header.fields[field];
    if (!value && !RequiredByTheDtd(static_cast<HeaderField>(field))) continue;
    const std::string_view element = kHeaderFieldNames[field];
    dat += "\t\t<";
    dat += element;
    dat += '>';
    dat += XmlText(value.value_or(""));
    dat += "</";
    dat += element;
    dat += '>';
    dat += lineEnd;
  }
  dat += "\t</header>";
  dat += lineEnd;
}

void AppendRom(const Rom& rom, std::string_view lineEnd, std::string& dat) {
  dat += "\t\t<rom name=\"" + XmlText(rom.name) + "\" size=\"" + std::to_string(rom.size) +
         "\" crc=\"" + Crc32Hex(rom.crc32) + '"';
  if (!rom.sha1.empty()) dat += " sha1=\"" + rom.sha1 + '"';
  if (!rom.md5.empty()) dat += " md5=\"" + rom.md5 + '"';
  dat += "/>";
  dat += lineEnd;
}

void AppendDisk(const Rom& disk, std::string_view lineEnd, std::string& dat) {
  // A disk writes only its name and its SHA-1 when it has one; its size, CRC and MD5 are left out.
  dat += "\t\t<disk name=\"" + XmlText(disk.name) + '"';
  if (!disk.sha1.empty()) dat += " sha1=\"" + disk.sha1 + '"';
  dat += "/>";
  dat += lineEnd;
}

void AppendGame(const Game& game, std::string_view lineEnd, std::string& dat) {
  // Escaped once and used both as the attribute and as the description, which works because
  // XmlText escapes quotes too.
  const std::string name = XmlText(game.name);
  dat += "\t<game name=\"" + name + "\">";
  dat += lineEnd;
  dat += "\t\t<description>" + name + "</description>";
  dat += lineEnd;
  for (const Rom& rom : game.roms) (rom.isDisk ? AppendDisk : AppendRom)(rom, lineEnd, dat);
  dat += "\t</game>";
  dat += lineEnd;
}

}  // namespace

// Works byte by byte on DatText's output. Bytes of multibyte UTF-8 sequences never equal these
// five ASCII characters, so they pass through unchanged.
std::string XmlText(std::string_view utf8) {
  std::string escaped;
  for (const char character : DatText(utf8)) {
    switch (character) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += character;
    }
  }
  return escaped;
}

std::string LogiqxXmlDat(const DatHeader& header, const std::vector<Game>& games,
                         std::string_view lineEnd) {
  std::string dat = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  dat += lineEnd;
  dat += kDocumentType;
  dat += lineEnd;
  dat += "<datafile>";
  dat += lineEnd;
  if (header.anyGiven()) AppendHeader(header, lineEnd, dat);
  for (const Game& game : games) AppendGame(game, lineEnd, dat);
  dat += "</datafile>";
  dat += lineEnd;
  return dat;
}

}  // namespace datutil
