/*
 * Finds out whether the dat's output name points at the log or at a file the scan read, so that
 * nothing gets overwritten. File identities are compared wherever either file exists. Full paths,
 * with existing links followed, are compared only when neither the output nor the log exists.
 */
#include "datutil/output_clash.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/program_arguments.h"
#include "toolrun/tool_log.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;

// For names of files not there yet: the folders on the way are followed where they exist.
fs::path FullPath(const fs::path& path) {
  // weakly_canonical resolves the part of the path that exists. On any error the fallback is the
  // lexically normal absolute path.
  std::error_code error;
  const fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path, error).lexically_normal() : full;
}

bool IsTheLog(const fs::path& output, const std::optional<platform::FileIdentity>& identity) {
  const fs::path log = toolrun::kLogFileName;
  const std::optional<platform::FileIdentity> logIdentity = platform::IdentityOf(log);
  // When only one of the two exists, an empty optional never equals a set one, so the answer is
  // false.
  if (identity || logIdentity) return identity == logIdentity;
  // Neither file exists, so the two names are compared after FullPath.
  return platform::NameOneFile(FullPath(output), FullPath(log));
}

}  // namespace

std::string OutputClash(const std::string& output,
                        const std::vector<platform::FileIdentity>& filesRead) {
  const fs::path path = platform::PathFromUtf8(output);
  const std::optional<platform::FileIdentity> identity = platform::IdentityOf(path);
  // The log check comes first, so an output that is the log gets the log message.
  if (IsTheLog(path, identity)) {
    return "-o " + output + " is the log, " + toolrun::kLogFileName + ": nothing written";
  }
  // binary_search needs filesRead sorted by FileIdentity's own ordering. An output that does not
  // exist yet has no identity and cannot match.
  if (identity && std::binary_search(filesRead.begin(), filesRead.end(), *identity)) {
    return "-o " + output + " is a file that the scan reads: nothing written";
  }
  return {};
}

}  // namespace datutil
