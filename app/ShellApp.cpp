#include "app/ShellApp.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "app/LineReader.h"
#include "app/RunModuleCommand.h"
#include "app/SdkEventSender.h"
#include "app/ScreenFrontEnd.h"
#include "app/TerminalFrontEnd.h"
#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/UpdateScene.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/Engine.h"
#include "platform/core/FramePacer.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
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
  Settings& settings = Settings::Current();
  std::vector<std::string> positional;
  try {
    positional = settings.Parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell: %s\n(see shell --help)\n", e.what());
    return 2;
  }
  if (settings.GetFlag("help")) {
    std::printf("%s\n", settings.Help(kUsage).c_str());
    return 0;
  }
  if (!positional.empty()) {
    std::fprintf(stderr, "shell: unexpected argument '%s' (see shell --help)\n", positional.front().c_str());
    return 2;
  }
  double seconds = 0;
  long frames = 0;
  try {
    Log::SetJsonOutput(settings.GetFlag("json-log"));
    Time::SetMaxFrameTime(static_cast<float>(settings.GetSeconds("max-frame-time")));
    seconds = settings.GetSeconds("seconds");
    frames = static_cast<long>(settings.GetInteger("frames", 0, INT32_MAX));
    auto host = std::make_unique<DesktopHost>(settings.Get("host"));
    SdkEventSender::CheckEvents(host->Events());
    hostEvents_ = host->Events();
    HostBridge::Install(std::move(host));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell: %s\n", e.what());
    return 2;
  }
  // One shell owns a data folder at a time; a second one waits here, saying for whom.
  DataFolderLock dataLock;
  try {
    dataLock = DataFolderLock::Acquire(settings.Get("data"), [](const std::string& line) {
      std::fputs(Log::ConsoleLine(line).c_str(), stdout);
      std::fflush(stdout);
    });
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "shell: %s\n", e.what());
    return 1;
  }
  return RunFrames(seconds, frames);
}

int ShellApp::RunFrames(double seconds, long frames) {
  const double frameRate = Settings::Current().GetSeconds("frame-rate");
  Engine engine;
  UIWidgetTypes::RegisterAll();  // templates find component types by name
  std::unique_ptr<ScreenFrontEnd> screen;
  try {
    screen = std::make_unique<ScreenFrontEnd>(Settings::Current());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell: %s\n", e.what());
    return 2;
  }
  UpdateScene::Register();
  GameScene::Register();
  engine.LoadSceneNow(UpdateScene::NAME);
  TerminalFrontEnd frontEnd(stdout, ::isatty(STDOUT_FILENO) != 0 && ::isatty(STDIN_FILENO) != 0);
  LineReader input(STDIN_FILENO);
  SdkEventSender sdkEvents([&frontEnd](const std::string& line) { frontEnd.Print(line); });
  sdkEvents.AddTo(frontEnd);
  sdkEvents.SetSchedule(hostEvents_);
  const double start = engine.clock().Now();
  FramePacer pacer(engine.clock(), frameRate);
  for (long frame = 0; !engine.QuitRequested(); ++frame) {
    if (frames > 0 && frame >= frames) break;
    pacer.WaitForFrame();
    if (seconds > 0 && engine.clock().Now() - start >= seconds) break;
    while (std::optional<std::string> line = input.Next()) frontEnd.Execute(*line);
    sdkEvents.Poll(engine.clock().Now() - start);
    screen->PumpInput();
    engine.RunFrame();
    frontEnd.Poll();
    screen->AfterFrame(frame);
  }
  // Once the game scene runs, the update flow stays in its last state for good: naming that state
  // for a run that quit there would read as a stall.
  const std::string& scene = engine.ActiveSceneName();
  if (engine.QuitRequested() && scene == CHotFixMgr::GAME_SCENE) {
    frontEnd.Print("stopped: quit with status " + std::to_string(engine.ExitCode()) + " in the game scene " + scene);
  } else if (scene == CHotFixMgr::GAME_SCENE) {
    frontEnd.Print("stopped: the run's " + std::string(frames > 0 && seconds <= 0 ? "frame" : "time") +
                   " limit ended it in the game scene " + scene);
  } else {
    frontEnd.Print("stopped: the update flow is in state " + std::to_string(static_cast<int>(frontEnd.LastState())) +
                   " " + UpdateDataStateName(frontEnd.LastState()));
  }
  return engine.ExitCode();
}
