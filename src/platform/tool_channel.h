#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace platform {

// The tool's end of the channel that DatDesk names in its environment (toolrun/channel_name.h).
// What
// DatDesk does with it never stops the run: a report waits for room no longer than it is
// allowed, a broken channel ends the reports and nothing else, and the end of the requests is
// no request.
class ToolChannel {
 public:
  // The channel that the environment names, made close-on-exec, and from then on a write to
  // a broken pipe raises no signal; null when it names none, or numbers that are not open
  // pipes. The variable leaves the environment. Called before the process opens anything of
  // its own, so that a stray variable from a shell cannot name the process's own files.
  static std::unique_ptr<ToolChannel> FromEnvironment();
  // Gives the reports sent a moment to go, as long as DatDesk reads.
  ~ToolChannel();
  ToolChannel(const ToolChannel&) = delete;
  ToolChannel& operator=(const ToolChannel&) = delete;

  // Sends the line and "\n". A droppable line is dropped while earlier ones still wait to go,
  // so that a channel nobody reads never holds the run up.
  void report(std::string_view line, bool droppable);
  // Calls onRequest with each request line, without its "\n", on a thread of its own, until
  // the end of the requests.
  void readRequests(std::function<void(std::string_view line)> onRequest);

  struct Shared;

 private:
  ToolChannel(long long report, long long request);

  std::shared_ptr<Shared> shared_;  // with the thread that writes the reports
  long long request_;
};

}  // namespace platform
