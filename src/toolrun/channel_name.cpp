/*
 * Formats the channel's two numbers as report, comma, request. Parsing splits at the first comma
 * and needs both sides to be non-negative decimal counts.
 */
#include "toolrun/channel_name.h"

#include "toolrun/count.h"

namespace toolrun {

std::string FormatChannelName(const ChannelEnds& ends) {
  return std::to_string(ends.report) + "," + std::to_string(ends.request);
}

std::optional<ChannelEnds> ParseChannelName(std::string_view text) {
  // A second comma lands in the request's text and fails it.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<long long> report = ParseCount(text.substr(0, comma));
  const std::optional<long long> request = ParseCount(text.substr(comma + 1));
  if (!report || !request) return std::nullopt;
  return ChannelEnds{*report, *request};
}

}  // namespace toolrun
