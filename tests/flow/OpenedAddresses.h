#pragma once
// What the address opener started, as an operator sees it: every start is logged as
// "opening <address> with <opener>". The watcher collects those addresses while it lives; a line
// written on the frame thread reaches it at once. Create and destroy it on the frame thread.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"

class OpenedAddresses {
 public:
  OpenedAddresses()
      : handler_([this](const std::string& text, const std::string&, LogType type) {
          static const std::string prefix = "opening ";
          const std::size_t with = text.rfind(" with ");
          if (type == LogType::Log && text.rfind(prefix, 0) == 0 && with != std::string::npos && with > prefix.size()) {
            list_.push_back(text.substr(prefix.size(), with - prefix.size()));
          }
        }) {
    Log::Hook().Add(handler_);
  }
  ~OpenedAddresses() { Log::Hook().Remove(handler_); }
  OpenedAddresses(const OpenedAddresses&) = delete;
  OpenedAddresses& operator=(const OpenedAddresses&) = delete;

  const std::vector<std::string>& List() const { return list_; }

 private:
  Log::Handler handler_;
  std::vector<std::string> list_;
};

// A real opener program that appends the one argument it is given to a file. Installs itself as
// the "opener" setting while it lives.
class RecordingOpener {
 public:
  explicit RecordingOpener(const std::filesystem::path& folder)
      : folder_(folder), script_(folder / "opener.sh"), record_(folder / "opened"), before_(test_support::ShellSettings().Get("opener")) {
    std::filesystem::create_directories(folder);
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
    ::chmod(script_.c_str(), 0755);
    test_support::ShellSettings().Set("opener", script_.string());
  }
  ~RecordingOpener() {
    test_support::ShellSettings().Set("opener", before_);
    std::error_code ignored;  // a leftover scratch folder is no test failure
    std::filesystem::remove_all(folder_, ignored);
  }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The addresses recorded so far, once there are at least `count` of them (bounded wait: the
  // opener runs as its own process).
  std::vector<std::string> WaitFor(std::size_t count) const {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      lines.clear();
      std::ifstream in(record_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
    return lines;
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path script_;
  std::filesystem::path record_;
  std::string before_;  // the opener setting to restore
};
