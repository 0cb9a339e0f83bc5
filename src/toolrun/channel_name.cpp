#include "toolrun/channel_name.h"

#include <charconv>
#include <system_error>

namespace toolrun {
namespace {

std::optional<long long> Number(std::string_view text) {
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

}  // namespace

std::string FormatChannelName(const ChannelEnds& ends) {
  return std::to_string(ends.report) + "," + std::to_string(ends.request);
}

std::optional<ChannelEnds> ParseChannelName(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<long long> report = Number(text.substr(0, comma));
  const std::optional<long long> request = Number(text.substr(comma + 1));
  if (!report || !request) return std::nullopt;
  return ChannelEnds{*report, *request};
}

}  // namespace toolrun
