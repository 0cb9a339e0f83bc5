#pragma once

#include <string>
#include <vector>

#include "datutil/dat.h"
#include "datutil/dat_header.h"

namespace datutil {

enum class DatFormat { kListInfo, kLogiqxXml };

struct Options {
  std::string output = "datutil.dat";  // UTF-8, relative to the working directory
  DatFormat format = DatFormat::kListInfo;
  DatHeader header;
  ExtraDigest extraDigest = ExtraDigest::kNone;
  bool useCache = true;  // --no-cache reads every file afresh and leaves the cache alone
  std::string source;    // UTF-8
};

struct ParsedArguments {
  enum class Outcome { kRun, kShowUsage, kShowVersion, kError };
  Outcome outcome = Outcome::kRun;
  Options options;
  std::string error;  // one line naming the argument at fault
};

// The arguments after the program's name, UTF-8. Switches are case-sensitive; a value follows
// its switch glued ("-oout.dat") or as the next argument, whatever that holds, even an empty
// text or one starting with '-'. The source folder is the last argument.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace datutil
