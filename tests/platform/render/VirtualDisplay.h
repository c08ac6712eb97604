#pragma once
// A virtual X display for the window tests, and the helpers they share.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ChildProcess.h"

namespace render_test {

// The program's path on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// An Xvfb server on a display number it picks itself (-displayfd), stopped at the end.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& program) {
    ChildProcess::Options options;
    options.streams[1] = ChildProcess::Stream::Null();
    options.streams[2] = ChildProcess::Stream::Null();
    options.streams[3] = ChildProcess::Stream::Pipe();
    try {
      server_.emplace(std::vector<std::string>{program, "-displayfd", "3", "-screen", "0", "1400x900x24", "-nolisten", "tcp"},
                      options);
    } catch (const std::runtime_error&) {
      return;  // no display: the window tests skip
    }
    // The server writes its display number once it accepts clients.
    const int ready = server_->pipe(3);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{ready, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      if (read(ready, &c, 1) != 1) break;
      if (c == '\n') {
        display_ = ":" + number;
        break;
      }
      number.push_back(c);
    }
    server_->ClosePipe(3);
  }
  ~VirtualDisplay() {
    if (server_) server_->StopWith(SIGTERM);
  }
  const std::string& display() const { return display_; }

 private:
  std::optional<ChildProcess> server_;
  std::string display_;
};

// Runs `frame` until `done` holds, for at most 20 s.
inline bool RunUntil(const std::function<bool()>& done, const std::function<void()>& frame) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    frame();
    if (done()) return true;
    // The X server answers on its own time: poll for the condition a few hundred times a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace render_test
