#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "app/ShellStartup.h"

class Engine;
class LineReader;
class ScreenFrontEnd;
class SdkEventSender;
class TerminalFrontEnd;

// The frame loop of `shell` and `shell run-module`. Each frame: wait for its slot on the pacer,
// run the command lines that have arrived, send the timed SDK events due, pump the window's
// input, run the engine's frame, then the screen's step (window, screenshots). Ends at App.Quit,
// after --frames frames, once --seconds have passed since `start`, at SIGINT or SIGTERM (while a
// StopSignal is installed), or when a hook asks it to stop. Frame thread only; every part it is
// given must outlive it.
class FrameLoop {
 public:
  enum class End { Quit, FrameLimit, TimeLimit, Signal, Stopped };
  using Hook = std::function<void(long frame)>;

  FrameLoop(Engine& engine, ScreenFrontEnd& screen, TerminalFrontEnd& terminal, LineReader& input,
            SdkEventSender& sdkEvents);

  // Timed SDK events count from this engine-clock time; until it is set they wait.
  void StartEventClock();
  // Runs after the engine's frame, before the screen's step.
  void OnFrameRun(Hook hook) { onFrameRun_ = std::move(hook); }
  // Runs after the screen's step, last in the frame.
  void OnFrameShown(Hook hook) { onFrameShown_ = std::move(hook); }

  // Ends the run before the next frame (End::Stopped), from a hook.
  void Stop() { stopped_ = true; }

  [[nodiscard]] End Run(const RunLimits& limits, std::chrono::steady_clock::time_point start);

 private:
  Engine& engine_;
  ScreenFrontEnd& screen_;
  TerminalFrontEnd& terminal_;
  LineReader& input_;
  SdkEventSender& sdkEvents_;
  std::optional<double> eventsZero_;
  Hook onFrameRun_;
  Hook onFrameShown_;
  bool stopped_ = false;
};
