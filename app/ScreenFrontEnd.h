#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Handle.h"
#include "platform/render/FontService.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenshotWriter.h"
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

  // "1280x720" -> {1280, 720}; SettingsError otherwise.
  static std::pair<int, int> ParseScreenSize(const std::string& text);
  // "0,5,9" -> {0, 5, 9}; empty -> none; SettingsError otherwise.
  static std::set<long> ParseFrames(const std::string& text);
  // Whether a window is asked for. `--window` decides; `--headless` is the spelled-out default
  // (no window), so `--headless=0` asks for the window. Both given and contradicting each other
  // (`--window --headless`) is a SettingsError rather than a silent pick.
  static bool WantsWindow(const Settings& settings);

 private:
  void Attach();

  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> fontInstallation_;
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<Renderer> offscreen_;
  std::unique_ptr<ScreenshotWriter> writer_;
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
};
