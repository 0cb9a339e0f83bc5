/*
 * Names the channel's variable and builds its value from the two end numbers, both through
 * toolrun's channel naming.
 */
#include "platform/tool_process.h"

#include "toolrun/channel_name.h"

namespace platform {

std::string_view ChannelVariable() { return toolrun::kChannelVariable; }

std::string ChannelValue(long long reportEnd, long long requestEnd) {
  return toolrun::FormatChannelName({reportEnd, requestEnd});
}

}  // namespace platform
