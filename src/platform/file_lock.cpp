/*
 * Writes and parses what a lock file holds: the current process id in decimal, a blank and the run
 * id. Parsing also takes a process id alone, and anything else names no holder.
 */
#include "platform/file_lock.h"

#include "platform/process_id.h"
#include "toolrun/count.h"
#include "toolrun/run_id.h"

namespace platform {

std::string LockContent(const std::string& runId) {
  return std::to_string(CurrentProcessId()) + ' ' + runId;
}

std::optional<LockHolder> HolderIn(const std::string& content) {
  const std::size_t blank = content.find(' ');
  // With no blank, find gives npos and substr takes the whole content, so "4242" is a holder with
  // an empty run id.
  const std::optional<long long> processId = toolrun::ParseCount(content.substr(0, blank));
  if (!processId) return std::nullopt;
  if (blank == std::string::npos) return LockHolder{*processId, {}};
  std::string runId = content.substr(blank + 1);
  if (!toolrun::IsRunId(runId)) return std::nullopt;
  return LockHolder{*processId, std::move(runId)};
}

bool LooksLikeLockContent(const std::string& content) {
  return content.empty() || HolderIn(content).has_value();
}

}  // namespace platform
