#include "app/ShellStartup.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/AppSettings.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"

namespace {
// Whether the command line (the last --json-log before a lone "--") or else the environment asks
// for JSON lines. Read before the command line is parsed, so that even a usage error comes in the
// form asked for; a value that is no flag counts as off here and is refused by the parse after.
bool JsonLogAsked(int argc, const char* const* argv) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--json-log") value = "1";
    if (arg.rfind("--json-log=", 0) == 0) value = arg.substr(11);
  }
  if (!value) {
    if (const char* env = std::getenv(Settings::EnvironmentName("json-log").c_str())) value = env;
  }
  return value && Settings::FlagValue(*value).value_or(false);
}
}  // namespace

ShellStartup::ShellStartup(std::string command, std::string usage, std::vector<std::string> notUsed)
    : command_(std::move(command)), usage_(std::move(usage)), notUsed_(std::move(notUsed)) {}

std::optional<int> ShellStartup::Begin(int argc, const char* const* argv, const PositionalCheck& check) {
  ComposeShellSettings();
  Settings& settings = Settings::Current();
  Log::SetJsonOutput(JsonLogAsked(argc, argv));
  try {
    positional_ = settings.Parse(argc, argv);
  } catch (const std::exception& e) {
    PrintError(command_ + ": " + e.what() + "\n(see " + command_ + " --help)");
    return 2;
  }
  try {
    if (settings.GetFlag("help")) {
      std::printf("%s\n", settings.Help(usage_, notUsed_).c_str());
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
    limits_.frameRate = settings.GetNumber("frame-rate");
    // One desktop host for both commands, so device calls and SDK events behave alike.
    auto host = std::make_unique<DesktopHost>(settings.Get("host"));
    SdkEventSender::CheckEvents(host->Events());
    hostEvents_ = host->Events();
    HostBridge::Install(std::move(host));
    // Every other layer's settings too: a bad value stops the start-up here, not once the layer
    // first reads it (a timeout in the middle of the update flow, a limit in the game scene).
    settings.CheckAll();
  } catch (const std::exception& e) {
    return SettingError(e.what());
  }
  return std::nullopt;
}

int ShellStartup::UsageError(const std::string& message) const {
  PrintError(command_ + ": " + message + " (see " + command_ + " --help)");
  return 2;
}

int ShellStartup::SettingError(const std::string& message) const {
  PrintError(command_ + ": " + message);
  return 2;
}

void ShellStartup::PrintError(const std::string& text) {
  std::fputs(Log::ErrorLine(text).c_str(), stderr);
  std::fflush(stderr);
}

std::unique_ptr<ScreenFrontEnd> ShellStartup::OpenScreen() const {
  try {
    return std::make_unique<ScreenFrontEnd>(Settings::Current());
  } catch (const std::exception& e) {
    (void)SettingError(e.what());
    return nullptr;
  }
}
