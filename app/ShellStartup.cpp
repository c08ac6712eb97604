#include "app/ShellStartup.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/AppSettings.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"

ShellStartup::ShellStartup(std::string command, std::string usage, std::vector<std::string> notUsed)
    : command_(std::move(command)), usage_(std::move(usage)), notUsed_(std::move(notUsed)) {}

std::optional<int> ShellStartup::Begin(int argc, const char* const* argv, const PositionalCheck& check) {
  ComposeShellSettings();
  Settings& settings = Settings::Current();
  try {
    positional_ = settings.Parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n(see %s --help)\n", command_.c_str(), e.what(), command_.c_str());
    return 2;
  }
  try {
    if (settings.GetFlag("help")) {
      std::printf("%s\n", settings.Help(usage_).c_str());
      return 0;
    }
  } catch (const SettingsError& e) {
    return SettingError(e.what());
  }
  if (std::optional<int> stop = check(positional_)) return stop;
  // Named by the subcommand alone: "--opener is not used by run-module".
  const std::string subcommand = command_.substr(command_.rfind(' ') + 1);
  for (const std::string& name : notUsed_) {
    if (settings.Source(name) == "option") return UsageError("--" + name + " is not used by " + subcommand);
  }
  return ReadRunSettings();
}

std::optional<int> ShellStartup::ReadRunSettings() {
  const Settings& settings = Settings::Current();
  try {
    Log::SetJsonOutput(settings.GetFlag("json-log"));
    Time::SetMaxFrameTime(static_cast<float>(settings.GetSeconds("max-frame-time")));
    limits_.seconds = settings.GetSeconds("seconds");
    limits_.frames = static_cast<long>(settings.GetInteger("frames", 0, INT32_MAX));
    limits_.frameRate = settings.GetSeconds("frame-rate");
    // One desktop host for both commands, so device calls and SDK events behave alike.
    auto host = std::make_unique<DesktopHost>(settings.Get("host"));
    SdkEventSender::CheckEvents(host->Events());
    hostEvents_ = host->Events();
    HostBridge::Install(std::move(host));
  } catch (const std::exception& e) {
    return SettingError(e.what());
  }
  return std::nullopt;
}

int ShellStartup::UsageError(const std::string& message) const {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", command_.c_str(), message.c_str(), command_.c_str());
  return 2;
}

int ShellStartup::SettingError(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n", command_.c_str(), message.c_str());
  return 2;
}

std::unique_ptr<ScreenFrontEnd> ShellStartup::OpenScreen() const {
  try {
    return std::make_unique<ScreenFrontEnd>(Settings::Current());
  } catch (const std::exception& e) {
    (void)SettingError(e.what());
    return nullptr;
  }
}
