#include "toolrun/command_line_split.h"

namespace toolrun {

namespace {

bool IsBlank(char16_t character) { return character == u' ' || character == u'\t'; }

// The program name: quotes only switch blanks on and off as separators and are dropped;
// backslashes are always literal.
std::u16string TakeProgramName(std::u16string_view line, size_t& position) {
  std::u16string name;
  bool inQuotes = false;
  for (; position < line.size() && (inQuotes || !IsBlank(line[position])); ++position) {
    if (line[position] == u'"') {
      inQuotes = !inQuotes;
    } else {
      name += line[position];
    }
  }
  return name;
}

// One argument after the program name. Inside quotes, "" is taken as a literal quote that
// keeps the quotes open, as the runtime has done since Visual C++ 2008; outside quotes it
// opens and closes an empty quoted part.
std::u16string TakeArgument(std::u16string_view line, size_t& position) {
  std::u16string argument;
  bool inQuotes = false;
  while (position < line.size() && (inQuotes || !IsBlank(line[position]))) {
    size_t backslashes = 0;
    while (position < line.size() && line[position] == u'\\') {
      ++backslashes;
      ++position;
    }
    if (position < line.size() && line[position] == u'"') {
      argument.append(backslashes / 2, u'\\');
      if (backslashes % 2 == 1) {
        argument += u'"';
      } else if (inQuotes && position + 1 < line.size() && line[position + 1] == u'"') {
        argument += u'"';
        ++position;
      } else {
        inQuotes = !inQuotes;
      }
      ++position;
    } else if (backslashes > 0) {
      argument.append(backslashes, u'\\');
    } else {
      argument += line[position++];
    }
  }
  return argument;
}

void SkipBlanks(std::u16string_view line, size_t& position) {
  while (position < line.size() && IsBlank(line[position])) ++position;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> arguments;
  if (commandLine.empty()) return arguments;
  size_t position = 0;
  arguments.push_back(TakeProgramName(commandLine, position));
  for (SkipBlanks(commandLine, position); position < commandLine.size();
       SkipBlanks(commandLine, position)) {
    arguments.push_back(TakeArgument(commandLine, position));
  }
  return arguments;
}

}  // namespace toolrun
