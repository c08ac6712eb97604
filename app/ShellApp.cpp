#include "app/ShellApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include <unistd.h>

#include "app/FrameLoop.h"
#include "app/LineReader.h"
#include "app/RunModuleCommand.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "app/ShellStartup.h"
#include "app/StopSignal.h"
#include "app/TerminalFrontEnd.h"
#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/UpdateScene.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/host/DesktopHost.h"
#include "script/GameScene.h"
#include "ui/UIWidgetTypes.h"

namespace {
constexpr const char* kUsage =
    "usage: shell [options]\n"
    "       shell run-module FILE [options]   a script module on its own, headless (shell run-module --help)\n"
    "       shell --version\n"
    "Runs the update scene: reads the package's client configuration, fetches the version list,\n"
    "updates the content and enters the game scene. Options (each also an environment variable):";

}  // namespace

int ShellApp::Run(int argc, const char* const* argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("shell %s\n", SHELL_VERSION);
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "run-module") return RunModuleCommand().Run(argc - 1, argv + 1);
  ShellStartup startup("shell", kUsage);
  const std::optional<int> stop = startup.Begin(argc, argv, [&startup](const std::vector<std::string>& positional) {
    return positional.empty() ? std::nullopt
                              : std::optional<int>(startup.UsageError("unexpected argument '" + positional.front() + "'"));
  });
  if (stop) return *stop;
  // Without its package folder the flow could only wait for a configuration that never comes.
  const std::string& package = Settings::Current().Get("package");
  std::error_code ec;
  if (!std::filesystem::is_directory(package, ec)) {
    ShellStartup::PrintError("shell: the package folder '" + package + "' (--package) does not exist");
    return 1;
  }
  // One shell owns a data folder at a time; a second one waits here, saying for whom.
  DataFolderLock dataLock;
  try {
    dataLock = DataFolderLock::Acquire(Settings::Current().Get("data"), [](const std::string& line) {
      std::fputs(Log::ConsoleLine(line).c_str(), stdout);
      std::fflush(stdout);
    });
  } catch (const std::runtime_error& e) {
    ShellStartup::PrintError(std::string("shell: ") + e.what());
    return 1;
  }
  return RunFrames(startup);
}

int ShellApp::RunFrames(ShellStartup& startup) {
  Engine engine;
  UIWidgetTypes::RegisterAll();  // templates find component types by name
  const std::unique_ptr<ScreenFrontEnd> screen = startup.OpenScreen();
  if (!screen) return 2;
  UpdateScene::Register();
  GameScene::Register();
  engine.LoadSceneNow(UpdateScene::NAME);
  TerminalFrontEnd frontEnd(stdout, ::isatty(STDOUT_FILENO) != 0 && ::isatty(STDIN_FILENO) != 0);
  LineReader input(STDIN_FILENO);
  SdkEventSender sdkEvents([&frontEnd](const std::string& line) { frontEnd.Print(line); });
  sdkEvents.AddTo(frontEnd);
  sdkEvents.SetSchedule(startup.TakeHostEvents());
  FrameLoop loop(engine, *screen, frontEnd, input, sdkEvents);
  loop.StartEventClock();
  // The update flow's state, loading panel and prompt lines follow each frame.
  loop.OnFrameRun([&frontEnd](long) { frontEnd.Poll(); });
  // A flow that stopped for good with no prompt ends the run once its last frame has been shown.
  loop.OnFrameShown([&loop](long) {
    if (!CVersionMgr::Instance()->StartFailure().empty()) loop.Stop();
  });
  const StopSignal signals;
  const FrameLoop::End end = loop.Run(startup.limits(), std::chrono::steady_clock::now());
  // Once the game scene runs, the update flow stays in its last state for good: naming that state
  // for a run that quit there would read as a stall.
  const std::string& scene = engine.ActiveSceneName();
  if (end == FrameLoop::End::Stopped) {
    frontEnd.Print("stopped: the update flow cannot go on: " + CVersionMgr::Instance()->StartFailure());
    return 1;
  }
  if (end == FrameLoop::End::Signal) {
    const int signal = StopSignal::Received();
    const std::string where = scene == CHotFixMgr::GAME_SCENE
                                  ? "in the game scene " + scene
                                  : "with the update flow in state " + std::to_string(static_cast<int>(frontEnd.LastState())) +
                                        " " + UpdateDataStateName(frontEnd.LastState());
    frontEnd.Print("stopped: " + StopSignal::Name(signal) + " ended it " + where);
    return StopSignal::ExitCode(signal);
  }
  if (engine.QuitRequested() && scene == CHotFixMgr::GAME_SCENE) {
    frontEnd.Print("stopped: quit with status " + std::to_string(engine.ExitCode()) + " in the game scene " + scene);
  } else if (scene == CHotFixMgr::GAME_SCENE) {
    frontEnd.Print("stopped: the run's " + std::string(end == FrameLoop::End::FrameLimit ? "frame" : "time") +
                   " limit ended it in the game scene " + scene);
  } else {
    frontEnd.Print("stopped: the update flow is in state " + std::to_string(static_cast<int>(frontEnd.LastState())) +
                   " " + UpdateDataStateName(frontEnd.LastState()));
  }
  return engine.ExitCode();
}
