#pragma once

#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace datutil {

// Why writing the dat to output would destroy what the run reads or writes, or empty text:
// output, after links and "." and ".." are followed, is the log or one of the files read
// (filesRead, sorted). A file that exists is known by its identity, whatever the name;
// where neither the output nor the log exists yet, by its full path.
std::string OutputClash(const std::string& output,
                        const std::vector<platform::FileIdentity>& filesRead);

}  // namespace datutil
