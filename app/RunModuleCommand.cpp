#include "app/RunModuleCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/FrameLoop.h"
#include "app/LineReader.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "app/ShellStartup.h"
#include "app/StopSignal.h"
#include "app/TerminalFrontEnd.h"
#include "flow/CHotFixMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/Log.h"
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

// Settings of the shell that a module run has no use for. (The installer prompt, which opens
// addresses, belongs to the update scene.)
const std::vector<std::string> kNotUsedByRunModule = {"opener"};
}  // namespace

int RunModuleCommand::Run(int argc, const char* const* argv) {
  ShellStartup startup("shell run-module", kUsage, kNotUsedByRunModule);
  const std::optional<int> stop = startup.Begin(argc, argv, [&startup](const std::vector<std::string>& positional) {
    if (positional.size() != 1) return std::optional<int>(startup.UsageError("name exactly one module file"));
    const std::string& file = positional.front();
    if (const std::string why = FileIo::WhyUnreadable(file); !why.empty()) return std::optional<int>(startup.SettingError("cannot read the module file '" + file + "': " + why));
    return std::optional<int>();
  });
  if (stop) return *stop;
  const std::string file = startup.positional().front();
  const RunLimits& limits = startup.limits();

  Engine engine;
  int scriptErrors = 0;
  Log::Hook().Add([&scriptErrors](const std::string&, const std::string&, LogType type) {
    if (type == LogType::Exception) ++scriptErrors;
  });
  const auto start = std::chrono::steady_clock::now();
  ILEntrance::UseModuleFile(file);
  if (limits.seconds > 0) {
    ILEntrance::SetScriptDeadline(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(limits.seconds)),
                                  limits.seconds);
  }
  UIWidgetTypes::RegisterAll();  // templates find component types by name
  // The same screen as the shell's: window with real input, screenshots of every drawn change.
  const std::unique_ptr<ScreenFrontEnd> screen = startup.OpenScreen();
  if (!screen) return 2;
  GameScene::Register();
  engine.LoadSceneNow(CHotFixMgr::GAME_SCENE);
  // The shell's line commands and SDK events; lines are read on the reader's thread and executed
  // here, before the frame that follows them.
  TerminalFrontEnd frontEnd(stdout, false);
  LineReader input(STDIN_FILENO);
  SdkEventSender sdkEvents([&frontEnd](const std::string& line) { frontEnd.Print(line); });
  sdkEvents.AddTo(frontEnd);
  sdkEvents.SetSchedule(startup.TakeHostEvents());
  FrameLoop loop(engine, *screen, frontEnd, input, sdkEvents);
  // Timed events count from the moment the module is entered (its Initialize has run), so that
  // an event at second 0 finds the callbacks the module installs.
  bool entered = false;
  // The module is loaded and entered in the first frame. When that failed, a line command ("q")
  // may still end the run; once stdin has ended and no limit is set, nothing can, so it ends here.
  bool entryFailed = false;
  const bool unlimited = limits.frames == 0 && limits.seconds == 0;
  loop.OnFrameShown([&](long frame) {
    if (!entered) {
      if (ILEntrance* entrance = ILEntrance::Instance(); entrance && entrance->Domain()) {
        loop.StartEventClock();
        for (const std::string& warning : entrance->EntryContractWarnings()) Log::Warning(warning);
        entered = true;
      }
    }
    if (frame == 0) {
      const ILEntrance* entrance = ILEntrance::Instance();
      entryFailed = entrance == nullptr || !entrance->Initialized();
    }
    if (entryFailed && unlimited && input.Ended()) {
      frontEnd.Print("stopped: the module's entry failed, stdin has ended and no --frames or --seconds limit is set");
      loop.Stop();
    }
  });
  const StopSignal signals;
  const FrameLoop::End end = loop.Run(limits, start);
  if (end == FrameLoop::End::Signal) {
    const int signal = StopSignal::Received();
    frontEnd.Print("stopped: " + StopSignal::Name(signal) + " ended it");
    return StopSignal::ExitCode(signal);
  }
  ILEntrance* entrance = ILEntrance::Instance();
  if (entrance != nullptr && entrance->Domain()) {
    const ScriptDomain& domain = *entrance->Domain();
    Log::Info("script memory: " + std::to_string(domain.MemoryUsed() / 1024) + " KiB in use, peak " +
              std::to_string(domain.MemoryPeak() / 1024) + " KiB of the script-memory-limit of " +
              std::to_string(domain.MemoryLimit() / 1024) + " KiB");
  }
  if (entrance == nullptr || !entrance->Domain()) {
    ShellStartup::PrintError("shell run-module: the module '" + file + "' did not load");
    return engine.QuitRequested() && engine.ExitCode() != 0 ? engine.ExitCode() : 1;
  }
  if (engine.QuitRequested() && engine.ExitCode() != 0) return engine.ExitCode();
  if (scriptErrors > 0) {
    ShellStartup::PrintError("shell run-module: " + std::to_string(scriptErrors) + " script error" + (scriptErrors == 1 ? "" : "s"));
    return 1;
  }
  return engine.ExitCode();
}
