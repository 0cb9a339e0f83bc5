#pragma once

#include <string>

namespace platform {

// For tests: files that are not regular files, made where the platform has them. Each returns
// false where it has none, or when it cannot make one.
bool MakeFifo(const std::string& path);
bool MakeSocket(const std::string& path);

}  // namespace platform
