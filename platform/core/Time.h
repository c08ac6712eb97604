#pragma once
#include <cstdint>

struct TimeState {
  std::int64_t frame = 0;
  float delta = 0, unscaledDelta = 0;
  double gameTime = 0, unscaledTime = 0, realTime = 0;
  float scale = 1, fixedStep = 0.02f, maxFrameTime = 0.1f;
};

// The frame clock as game code reads it. The engine writes it once per frame, before anything else
// runs; everything else only reads (script code may also set the scale and the fixed step).
class Time {
 public:
  static std::int64_t Frame() { return state_.frame; }
  // Game-time length of the current frame (scaled, capped by the frame-length cap).
  static float Delta() { return state_.delta; }
  static float UnscaledDelta() { return state_.unscaledDelta; }
  // Game time since start: the sum of scaled frame lengths.
  static double GameTime() { return state_.gameTime; }
  static double UnscaledTime() { return state_.unscaledTime; }
  // Real time since the engine started, uncapped.
  static double RealTime() { return state_.realTime; }
  static float Scale() { return state_.scale; }
  static void SetScale(float scale);
  static float FixedStep() { return state_.fixedStep; }
  static void SetFixedStep(float seconds);
  // Longest frame length that advances game time; a stall beyond it counts as this long.
  static float MaxFrameTime() { return state_.maxFrameTime; }
  static void SetMaxFrameTime(float seconds);

 private:
  friend class Engine;
  // Keeps the frame-length cap: it is a setting, not per-run state.
  static void Reset() {
    const float cap = state_.maxFrameTime;
    state_ = TimeState{};
    state_.maxFrameTime = cap;
  }
  static void BeginFrame(double realNow, double realElapsed);
  static inline TimeState state_{};
};
