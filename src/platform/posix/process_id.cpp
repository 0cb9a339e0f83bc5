/*
 * Gives this process's id from getpid, as unsigned long.
 */
#include "platform/process_id.h"

#include <unistd.h>

namespace platform {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
