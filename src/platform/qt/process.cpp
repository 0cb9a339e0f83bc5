/*
 * Gives the platform path separator, a forward slash, as UTF-16.
 */
#include "platform/process.h"

namespace platform {

char16_t PathSeparator() { return u'/'; }

}  // namespace platform
