#include "app/RunModuleCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include <unistd.h>

#include "app/LineReader.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "app/TerminalFrontEnd.h"
#include "flow/CHotFixMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/FramePacer.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/host/DesktopHost.h"
#include "platform/script/ScriptDomain.h"
#include "script/GameScene.h"
#include "script/ILEntrance.h"
#include "ui/UIWidgetTypes.h"

namespace {
constexpr const char* kUsage =
    "usage: shell run-module FILE [--frames N] [--seconds S] [options]\n"
    "Loads the script module FILE (Lua text, or a packed module checked with --module-key), registers\n"
    "the host API, calls GameEntrance.Initialize and runs frames until N frames, S seconds or\n"
    "App.Quit(code), headless or in a window (--window), with screenshots of every drawn change\n"
    "(--screenshot DIR) or of given frames (--screenshot-at). Reads the shell's line commands from\n"
    "stdin (`help` lists them, `sdk ENTRY TEXT` sends an SDK event) and sends the --host file's timed\n"
    "events, counted from the moment the module is entered. Exits with App.Quit's code, 1 after any\n"
    "script error, 2 on a usage error.";

// Settings of the shell that a module run has no use for: naming one is a usage error, so that
// nobody believes it took effect. (The installer prompt, which opens addresses, belongs to the
// update scene.)
constexpr const char* kNotUsedByRunModule[] = {"opener"};
}  // namespace

int RunModuleCommand::Run(int argc, const char* const* argv) {
  Settings& settings = Settings::Current();
  std::vector<std::string> positional;
  try {
    positional = settings.Parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell run-module: %s\n(see shell run-module --help)\n", e.what());
    return 2;
  }
  if (settings.GetFlag("help")) {
    std::printf("%s\n", settings.Help(kUsage).c_str());
    return 0;
  }
  if (positional.size() != 1) {
    std::fprintf(stderr, "shell run-module: name exactly one module file (see shell run-module --help)\n");
    return 2;
  }
  for (const char* name : kNotUsedByRunModule) {
    if (settings.Source(name) == "option") {
      std::fprintf(stderr, "shell run-module: --%s is not used by run-module (see shell run-module --help)\n", name);
      return 2;
    }
  }
  const std::string file = positional.front();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::fprintf(stderr, "shell run-module: cannot read the module file '%s'\n", file.c_str());
    return 2;
  }
  double seconds = 0;
  long frames = 0;
  double frameRate = 0;
  std::vector<HostEvent> hostEvents;
  try {
    Log::SetJsonOutput(settings.GetFlag("json-log"));
    Time::SetMaxFrameTime(static_cast<float>(settings.GetSeconds("max-frame-time")));
    seconds = settings.GetSeconds("seconds");
    frames = std::stol(settings.Get("frames"));
    frameRate = settings.GetSeconds("frame-rate");
    // The same desktop host as the shell's, so device calls and SDK events behave alike.
    auto host = std::make_unique<DesktopHost>(settings.Get("host"));
    SdkEventSender::CheckEvents(host->Events());
    hostEvents = host->Events();
    HostBridge::Install(std::move(host));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell run-module: %s\n", e.what());
    return 2;
  }

  Engine engine;
  int scriptErrors = 0;
  Log::Hook().Add([&scriptErrors](const std::string&, const std::string&, LogType type) {
    if (type == LogType::Exception) ++scriptErrors;
  });
  const auto start = std::chrono::steady_clock::now();
  ILEntrance::UseModuleFile(file);
  if (seconds > 0) {
    ILEntrance::SetScriptDeadline(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(seconds)),
                                  seconds);
  }
  UIWidgetTypes::RegisterAll();  // templates find component types by name
  // The same screen as the shell's: window with real input, screenshots of every drawn change.
  std::unique_ptr<ScreenFrontEnd> screen;
  try {
    screen = std::make_unique<ScreenFrontEnd>(settings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell run-module: %s\n", e.what());
    return 2;
  }
  GameScene::Register();
  engine.LoadSceneNow(CHotFixMgr::GAME_SCENE);
  // The shell's line commands and SDK events; lines are read on the reader's thread and executed
  // here, before the frame that follows them.
  TerminalFrontEnd frontEnd(stdout, false);
  LineReader input(STDIN_FILENO);
  SdkEventSender sdkEvents([&frontEnd](const std::string& line) { frontEnd.Print(line); });
  sdkEvents.AddTo(frontEnd);
  sdkEvents.SetSchedule(std::move(hostEvents));
  FramePacer pacer(engine.clock(), frameRate);
  // Timed events count from the moment the module is entered (its Initialize has run), so that
  // an event at second 0 finds the callbacks the module installs.
  std::optional<double> enteredAt;
  bool warned = false;
  for (long frame = 0; !engine.QuitRequested(); ++frame) {
    if (frames > 0 && frame >= frames) break;
    pacer.WaitForFrame();
    if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds)) break;
    while (std::optional<std::string> line = input.Next()) frontEnd.Execute(*line);
    if (enteredAt) sdkEvents.Poll(engine.clock().Now() - *enteredAt);
    screen->PumpInput();
    engine.RunFrame();
    screen->AfterFrame(frame);
    if (!enteredAt) {
      if (ILEntrance* entrance = ILEntrance::Instance(); entrance && entrance->Domain()) enteredAt = engine.clock().Now();
    }
    if (!warned) {
      if (ILEntrance* entrance = ILEntrance::Instance(); entrance && entrance->Domain()) {
        for (const std::string& warning : entrance->EntryContractWarnings()) Log::Warning(warning);
        warned = true;
      }
    }
  }
  ILEntrance* entrance = ILEntrance::Instance();
  if (entrance != nullptr && entrance->Domain()) {
    const ScriptDomain& domain = *entrance->Domain();
    Log::Info("script memory: " + std::to_string(domain.MemoryUsed() / 1024) + " KiB in use, peak " +
              std::to_string(domain.MemoryPeak() / 1024) + " KiB of the script-memory-limit of " +
              std::to_string(domain.MemoryLimit() / 1024) + " KiB");
  }
  if (entrance == nullptr || !entrance->Domain()) {
    std::fprintf(stderr, "shell run-module: the module '%s' did not load\n", file.c_str());
    return engine.QuitRequested() && engine.ExitCode() != 0 ? engine.ExitCode() : 1;
  }
  if (engine.QuitRequested() && engine.ExitCode() != 0) return engine.ExitCode();
  if (scriptErrors > 0) {
    std::fprintf(stderr, "shell run-module: %d script error%s\n", scriptErrors, scriptErrors == 1 ? "" : "s");
    return 1;
  }
  return engine.ExitCode();
}
