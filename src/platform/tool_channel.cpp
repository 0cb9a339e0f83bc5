#include "platform/tool_channel.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/tool_channel_ends.h"
#include "toolrun/channel_name.h"
#include "toolrun/report.h"

namespace platform {

namespace {

// How long the last reports may take to go at the end of the run, when DatDesk reads slowly.
constexpr auto kLastReportsPatience = std::chrono::seconds(2);

}  // namespace

// The lines waiting to go, and whether the channel broke; the thread that writes them may
// outlive the channel, blocked on a DatDesk that reads no more, so it shares them.
struct ToolChannel::Shared {
  long long report = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> waiting;
  bool writing = false;  // a line taken off waiting and not yet written
  bool broken = false;
};

namespace {

void WriteReports(const std::shared_ptr<ToolChannel::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (!shared->broken) {
    shared->changed.wait(lock, [&] { return !shared->waiting.empty(); });
    const std::string line = std::move(shared->waiting.front());
    shared->waiting.pop_front();
    shared->writing = true;
    lock.unlock();
    const bool written = channel_ends::WriteAll(shared->report, line);
    lock.lock();
    shared->writing = false;
    shared->broken = !written;
    shared->changed.notify_all();
  }
}

}  // namespace

std::unique_ptr<ToolChannel> ToolChannel::FromEnvironment() {
  const char* variable = std::getenv(toolrun::kChannelVariable);
  if (variable == nullptr) return nullptr;
  const std::string name = variable;
  channel_ends::RemoveVariable(toolrun::kChannelVariable);
  const std::optional<toolrun::ChannelEnds> ends = toolrun::ParseChannelName(name);
  if (!ends || !channel_ends::TakeEnd(ends->report) || !channel_ends::TakeEnd(ends->request)) {
    return nullptr;
  }
  channel_ends::IgnoreBrokenPipes();
  return std::unique_ptr<ToolChannel>(new ToolChannel(ends->report, ends->request));
}

ToolChannel::ToolChannel(long long report, long long request)
    : shared_(std::make_shared<Shared>()), request_(request) {
  shared_->report = report;
  std::thread([shared = shared_] { WriteReports(shared); }).detach();
}

ToolChannel::~ToolChannel() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, kLastReportsPatience, [&] {
    return shared_->broken || (shared_->waiting.empty() && !shared_->writing);
  });
}

void ToolChannel::report(std::string_view line, bool droppable) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->broken) return;
    if (droppable && (shared_->writing || !shared_->waiting.empty())) return;
    shared_->waiting.emplace_back(line).push_back('\n');
  }
  shared_->changed.notify_all();
}

// The reading allocates nothing, so that a process that ends while a request arrives never
// ends with this thread halfway through the heap.
void ToolChannel::readRequests(std::function<void(std::string_view line)> onRequest) {
  std::thread([request = request_, onRequest = std::move(onRequest)] {
    // Room for the longest line and its "\n": a longer one is no request the tool knows.
    std::array<char, toolrun::kLongestLine + 1> pending{};
    std::size_t used = 0;
    long long count = 0;
    while ((count = channel_ends::ReadSome(request, std::span(pending).subspan(used))) > 0) {
      used += static_cast<std::size_t>(count);
      std::size_t start = 0;
      for (std::size_t at = 0; at < used; ++at) {
        if (pending[at] != '\n') continue;
        onRequest(std::string_view(pending.data() + start, at - start));
        start = at + 1;
      }
      // A line too long for the buffer is no request the tool knows.
      if (start == 0 && used == pending.size()) start = used;
      std::copy(pending.begin() + static_cast<std::ptrdiff_t>(start),
                pending.begin() + static_cast<std::ptrdiff_t>(used), pending.begin());
      used -= start;
    }
  }).detach();
}

}  // namespace platform
