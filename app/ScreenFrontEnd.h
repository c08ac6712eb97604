#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Handle.h"
#include "platform/render/FontService.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenshotQueue.h"
#include "platform/render/DesktopWindow.h"
#include "platform/ui/ITextMeasurer.h"

class Settings;
class UIHotFixPanel;
class UIDownLoadAppTipsPanel;

// The screen of `shell` and of `shell run-module`: the font labels measure and draw with, and
// either an offscreen software renderer (headless, the default) or a window with real input
// (`--window` with a display).
// Takes screenshots: with `--screenshot DIR` one whenever the loading panel's text or progress or
// the prompt changes (at most one per frame), at each scene switch and, in the game scene,
// whenever the drawn UI changes; with `--screenshot-at`
// at the given frames.
class ScreenFrontEnd {
 public:
  // Reads font, screen-size, window, headless, screenshot and screenshot-at. Throws SettingsError for a
  // malformed value and std::runtime_error when the screenshot folder cannot be made.
  explicit ScreenFrontEnd(const Settings& settings);
  ~ScreenFrontEnd();

  // Before the frame: window input into the event system.
  void PumpInput();
  // After frame `frame` (0-based) has run: shows it in the window, takes the screenshots due.
  void AfterFrame(long frame);

  bool windowed() const { return window_ != nullptr; }

  // The smallest screen the shell's own screens and the demo lobby are laid out for.
  static constexpr int kSmallestLongSide = 480;
  static constexpr int kSmallestShortSide = 320;
  // Pictures that may wait for the screenshot thread; a burst beyond it is dropped and logged.
  static constexpr std::size_t kScreenshotQueueLength = 8;
  // LEFT,TOP,RIGHT,BOTTOM insets in whole pixels, each below the screen's side; empty: none.
  // Throws SettingsError naming the setting.
  static std::array<int, 4> ParseSafeArea(const std::string& text, int width, int height);
  // "1280x720" -> {1280, 720}; SettingsError otherwise.
  static std::pair<int, int> ParseScreenSize(const std::string& text);
  // Frames at most that keep showing the last picture while nothing is there to draw.
  static constexpr int kMaxHeldFrames = 300;
  // "0,5,9" -> {0, 5, 9}; empty -> none; SettingsError otherwise.
  static std::set<long> ParseFrames(const std::string& text);
  // Whether a window is asked for. `--window` decides; `--headless` is the spelled-out default
  // (no window), so `--headless=0` asks for the window. Both given and contradicting each other
  // (`--window --headless`) is a SettingsError rather than a silent pick.
  static bool WantsWindow(const Settings& settings);

 private:
  void Attach();
  // Whether this frame keeps the picture already shown instead of showing its own: nothing is
  // there to draw (before the first screen, between a scene switch and the first canvas of the
  // new scene), for at most kMaxHeldFrames frames in a row. No screenshot is taken of such a
  // frame unless asked for by number; a window keeps showing what it showed.
  bool HoldsLastPicture();

  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> fontInstallation_;
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<Renderer> offscreen_;
  // Encodes off the frame thread, so --screenshot keeps the frame rate.
  std::unique_ptr<ScreenshotQueue> writer_;
  bool onChange_ = false;
  std::set<long> atFrames_;
  Handle<UIHotFixPanel> panel_;
  Handle<UIDownLoadAppTipsPanel> prompt_;
  std::string lastScene_;
  std::string lastPanelKey_;
  std::string lastPromptKey_;
  std::uint64_t lastUiKey_ = 0;
  // The pixels of the last picture written: a change that draws the same picture (a new scene
  // still empty, objects that draw nothing) writes no second copy.
  std::optional<std::size_t> lastPicture_;
  bool drewSomething_ = false;  // a picture has been shown, so there is one to keep
  int heldFrames_ = 0;
};
