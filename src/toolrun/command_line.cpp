#include "toolrun/command_line.h"

#include <algorithm>
#include <string_view>

#include "toolrun/command_line_split.h"
#include "toolrun/file_names.h"

namespace toolrun {

namespace {

bool NeedsQuotes(std::u16string_view text) {
  return text.find_first_of(u" \t\"") != std::u16string_view::npos;
}

// Backslashes are literal to the runtime except in a run that ends at a double quote, so only
// such runs are doubled: the one before an inner quote and the one before the closing quote.
std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted = u"\"";
  size_t backslashRun = 0;
  for (char16_t character : text) {
    if (character == u'\\') {
      ++backslashRun;
    } else {
      if (character == u'"') quoted.append(backslashRun + 1, u'\\');
      backslashRun = 0;
    }
    quoted += character;
  }
  quoted.append(backslashRun, u'\\');
  quoted += u'"';
  return quoted;
}

// The program name is read up to the first blank or tab outside quotes and knows no escapes,
// so a path is quoted only when a blank, tab or quote forces it.
std::u16string ToolPathArgument(const std::u16string& path) {
  return NeedsQuotes(path) ? u'"' + path + u'"' : path;
}

std::u16string SourceFolderArgument(const std::u16string& sourceFolder) {
  return sourceFolder.empty() || NeedsQuotes(sourceFolder) ? Quoted(sourceFolder) : sourceFolder;
}

}  // namespace

CommandLine CommandLine::ForTool(const std::u16string& toolPath, const std::u16string& author,
                                 const std::u16string& emulatorName,
                                 const std::u16string& description,
                                 const std::u16string& sourceFolder) {
  return CommandLine(ToolPathArgument(toolPath) + u" -A " + Quoted(author) + u" -R " +
                     Quoted(emulatorName) + u" -F " + Quoted(description) + u" -o " +
                     Quoted(DatFileName(emulatorName)) + u" " + SourceFolderArgument(sourceFolder));
}

std::vector<std::u16string> CommandLine::arguments() const { return SplitCommandLine(line_); }

std::u16string DatFileName(const std::u16string& emulatorName) { return emulatorName + u".dat"; }

bool CanNameDat(std::u16string_view emulatorName) {
  const auto unfit = [](char16_t character) {
    const bool control = character < u' ' || (character >= u'\x7F' && character <= u'\x9F');
    const bool lineBreak = character == u'\u2028' || character == u'\u2029';
    return control || lineBreak || character == u'/' || character == u'\\';
  };
  return !emulatorName.empty() &&
         std::find_if(emulatorName.begin(), emulatorName.end(), unfit) == emulatorName.end() &&
         FitsFileName(emulatorName, kSystemFileNameRules);
}

}  // namespace toolrun
