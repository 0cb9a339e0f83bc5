/*
 * Turns datutil's command-line arguments into Options, or into an outcome for usage, version or an
 * error. ParseArguments walks the arguments once, left to right. A help or version switch ends the
 * walk at once; --no-cache, -x and -m are flags. The switches that TakesValue accepts take a glued
 * value or the next argument, which TakeValue checks and stores. The first argument that is not a
 * switch, or the one after "--", must be the last and becomes the source. -x and -m are combined
 * only after the walk, so their order does not matter.
 */
#include "datutil/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "toolrun/file_names.h"

namespace datutil {
namespace {

// The header switch of each field, in the fields' order.
constexpr std::string_view kHeaderSwitches = "RFCVTAEHUO";

// Maps each accepted -f name to its format. Matching is exact and case-sensitive, so "XML" is
// refused.
struct FormatName {
  std::string_view name;
  DatFormat format;
};
constexpr std::array<FormatName, 8> kFormatNames = {{
    {"listinfo", DatFormat::kListInfo},
    {"li", DatFormat::kListInfo},
    {"cmpro", DatFormat::kListInfo},
    {"clrmamepro", DatFormat::kListInfo},
    {"genericxml", DatFormat::kLogiqxXml},
    {"generic", DatFormat::kLogiqxXml},
    {"gx", DatFormat::kLogiqxXml},
    {"xml", DatFormat::kLogiqxXml},
}};

// Linear search over the eight names, returning nullopt when none matches.
std::optional<DatFormat> FormatNamed(std::string_view name) {
  const auto found = std::find_if(kFormatNames.begin(), kFormatNames.end(),
                                  [&](const FormatName& format) { return format.name == name; });
  if (found == kFormatNames.end()) return std::nullopt;
  return found->format;
}

// letter is the argument's second character, so glued forms such as "-Cc" are recognised by their
// first letter.
bool TakesValue(char letter) {
  return letter == 'o' || letter == 'f' || kHeaderSwitches.find(letter) != std::string_view::npos;
}

// A line break in a file name splits every list of files that shows it, the log's among them.
bool HoldsControlCharacter(std::string_view text) {
  // Bytes below 0x20 and DEL are refused; bytes from 0x80 up, as in UTF-8, pass.
  return std::any_of(text.begin(), text.end(), [](char byte) {
    const auto unit = static_cast<unsigned char>(byte);
    return unit < 0x20 || unit == 0x7f;
  });
}

// Stores a switch's value; returns why it cannot be taken, or empty text.
std::string TakeValue(char letter, const std::string& value, Options& options) {
  if (letter == 'o') {
    if (value.empty()) return "-o needs a file name";
    if (HoldsControlCharacter(value)) return "the dat's name after -o holds a control character";
    // The check follows the system's own file name rules, and the message quotes kWindowsNameRule.
    if (!toolrun::FitsPath(value, toolrun::kSystemFileNameRules)) {
      return "-o " + value + ": Windows takes no file or folder name with " +
             std::string(toolrun::kWindowsNameRule);
    }
    options.output = value;
  } else if (letter == 'f') {
    const std::optional<DatFormat> format = FormatNamed(value);
    if (!format) return "unknown dat format '" + value + "' after -f";
    options.format = *format;
  } else {
    // The letter's position in kHeaderSwitches is the field index: 'C' at 2 sets the third field.
    // TakesValue has already ensured the letter is there. A repeated switch overwrites the earlier
    // value.
    options.header.fields[kHeaderSwitches.find(letter)] = value;
  }
  return {};
}

// A lone "-" is not a switch, so it is taken as the source.
bool IsSwitch(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

bool IsUsageSwitch(const std::string& argument) {
  return argument == "-?" || argument == "-h" || argument == "--help";
}

// Builds the kError result with a message; its options stay as defaults.
ParsedArguments Failure(std::string error) {
  ParsedArguments parsed;
  parsed.outcome = ParsedArguments::Outcome::kError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

const char* const kUsage =
    "usage: datutil [switches] [--] <source folder>\n"
    "Scans the folder's zip and 7z archives and subfolders, one game each, and\n"
    "writes a dat. 7z archives of LZMA, LZMA2, Copy and the x86 filter are read\n"
    "whole; others (PPMd, BZip2, ...) and encrypted ones are listed from their\n"
    "header without -x and left out with it; an encrypted header, always.\n"
    "A .chd file in a subfolder is a disk, listed by the SHA-1 in its header.\n"
    "  -o FILE     the dat to write (default datutil.dat); on Windows no name in\n"
    "              it may hold < > : \" | ? * or end in a dot or a space\n"
    "  -f FORMAT   listinfo (also li, cmpro, clrmamepro; the default)\n"
    "              or genericxml (also generic, gx, xml): Logiqx XML\n"
    "  -R -F -C -V -T -A -E -H -U -O TEXT\n"
    "              header: name, description, category, version, date, author,\n"
    "              email, homepage, url, comment\n"
    "  -x          also the SHA-1 of every ROM (reads every ROM whole)\n"
    "  -m          with -x: MD5 instead of SHA-1\n"
    "  --no-cache  read every file afresh, and leave the hash cache as it is\n"
    "  -? -h --help   this text\n"
    "  --version   the version\n"
    "  --          ends the switches: a source folder whose name starts with -\n"
    "A value follows its switch glued or as the next argument. The log is datutil.log.\n"
    "What is read whole (folder games' files; with -x archive members) is kept in\n"
    "a file for each source in $XDG_CACHE_HOME/datdesk, else ~/.cache/datdesk\n"
    "(%LOCALAPPDATA%\\DatDesk on Windows), known by each file's device, inode,\n"
    "size, modification and change times; a file changed in any of them is read\n"
    "again. Only volumes that keep such stamps are served: ext2/3/4, XFS, Btrfs,\n"
    "F2FS, ZFS, bcachefs, tmpfs; NTFS and ReFS not remote. On FAT, exFAT, disc\n"
    "images, FUSE mounts and shares every file is read whole. A cache folder or\n"
    "file of another user's, or that others may write, is neither read nor\n"
    "written. Entries unused for 60 days are dropped; a source's file stays within\n"
    "64 MB, the folder within 256 MB.\n"
    "Exit status:\n"
    "  0      the dat written, nothing left out\n"
    "  1      the dat written, with games left out or the log not written\n"
    "         (the log or standard error says which)\n"
    "  2      nothing written: a bad command line, an unreadable source or one\n"
    "         without games, a dat that cannot be written, another run\n"
    "         writing the same dat, or a lock that cannot be taken\n"
    "  128+N  stopped by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP), nothing\n"
    "         written; on Windows 130: Ctrl+C, Ctrl+Break or the console closed\n";

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  bool sha1 = false;
  bool md5 = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // Help is checked for every argument before anything else, so "-x -h roms" shows usage. An
    // unknown switch before -h fails first, though.
    if (IsUsageSwitch(argument)) {
      parsed.outcome = ParsedArguments::Outcome::kShowUsage;
      return parsed;
    }
    if (argument == "--no-cache") {
      options.useCache = false;
      continue;
    }
    if (argument == "--version") {
      parsed.outcome = ParsedArguments::Outcome::kShowVersion;
      return parsed;
    }
    // "--" is handled as a positional argument: it moves on to the next argument, which must also
    // be the last.
    const bool switchesEnded = argument == "--";
    if (switchesEnded || !IsSwitch(argument)) {
      // ++at runs only when switchesEnded is true. "--" as the last argument has no source after
      // it.
      if (switchesEnded && ++at == arguments.size()) return Failure("-- needs the source folder");
      // A positional argument that is not last fails at once: "roms -x" names 'roms'.
      if (at + 1 != arguments.size()) {
        return Failure("unexpected argument '" + arguments[at] + "': the source folder comes last");
      }
      options.source = arguments[at];
      continue;
    }
    // For "--output" the letter is '-', which no branch takes, so the switch is reported as
    // unknown.
    const char letter = argument[1];
    // Only the exact "-x" and "-m" are flags. "-xm" reaches TakesValue('x'), gets false and is
    // reported as unknown.
    if (argument == "-x" || argument == "-m") {
      (letter == 'x' ? sha1 : md5) = true;
    } else if (TakesValue(letter)) {
      // A glued value is the text after the letter: "-oout.dat" gives "out.dat". Otherwise the
      // next argument is consumed as it stands, even "" or "--".
      const bool glued = argument.size() > 2;
      if (!glued && ++at == arguments.size()) return Failure(argument + " needs a value");
      const std::string value = glued ? argument.substr(2) : arguments[at];
      if (std::string error = TakeValue(letter, value, options); !error.empty()) {
        return Failure(error);
      }
    } else {
      return Failure("unknown switch '" + argument + "'");
    }
  }
  // Also reached when only switches were given, or when the source given is empty text.
  if (options.source.empty()) return Failure("no source folder given");
  // -m alone leaves kNone, and with -x it gives kMd5 in either order.
  if (sha1) options.extraDigest = md5 ? ExtraDigest::kMd5 : ExtraDigest::kSha1;
  return parsed;
}

}  // namespace datutil
