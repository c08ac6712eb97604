/*
 * Runs frames one after another and tests the reasons to end before a frame's work, so a stop
 * asked for by a hook or a command takes effect at the next pass.
 */
#include "app/FrameLoop.h"

#include <optional>
#include <string>

#include "app/LineReader.h"
#include "app/ScreenFrontEnd.h"
#include "app/SdkEventSender.h"
#include "app/StopSignal.h"
#include "app/TerminalFrontEnd.h"
#include "platform/core/Engine.h"
#include "platform/core/FramePacer.h"

FrameLoop::FrameLoop(Engine& engine, ScreenFrontEnd& screen, TerminalFrontEnd& terminal, LineReader& input,
                     SdkEventSender& sdkEvents)
    : engine_(engine), screen_(screen), terminal_(terminal), input_(input), sdkEvents_(sdkEvents) {}

void FrameLoop::StartEventClock() { eventsZero_ = engine_.clock().Now(); }

FrameLoop::End FrameLoop::Run(const RunLimits& limits, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> timeLimit(limits.seconds);
  FramePacer pacer(engine_.clock(), limits.frameRate);
  // Quit is tested first: App.Quit in the last permitted frame gives End::Quit, not
  // End::FrameLimit.
  for (long frame = 0; !engine_.QuitRequested(); ++frame) {
    if (stopped_) return End::Stopped;
    if (StopSignal::Received() != 0) return End::Signal;
    // Frames count from 0: a limit of 3 runs frames 0, 1 and 2.
    if (limits.frames > 0 && frame >= limits.frames) return End::FrameLimit;
    pacer.WaitForFrame();
    // Asked again because a signal may arrive during the wait.
    if (StopSignal::Received() != 0) return End::Signal;
    if (limits.seconds > 0 && std::chrono::steady_clock::now() - start >= timeLimit) return End::TimeLimit;
    while (std::optional<std::string> line = input_.Next()) terminal_.Execute(*line);
    if (eventsZero_) sdkEvents_.Poll(engine_.clock().Now() - *eventsZero_);
    screen_.PumpInput();
    engine_.RunFrame();
    if (onFrameRun_) onFrameRun_(frame);
    screen_.AfterFrame(frame);
    if (onFrameShown_) onFrameShown_(frame);
  }
  return End::Quit;
}
