#include "app/ScreenFrontEnd.h"

#include <cstdlib>
#include <functional>
#include <string_view>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/render/UiFingerprint.h"
#include "platform/ui/Screen.h"

namespace {
long ParseFrame(const std::string& text) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw SettingsError("--screenshot-at takes frame numbers separated by commas, not '" + text + "'");
  }
  return std::stol(text);
}
}  // namespace

std::pair<int, int> ScreenFrontEnd::ParseScreenSize(const std::string& text) {
  const std::size_t x = text.find('x');
  const auto number = [&](const std::string& part) {
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) {
      throw SettingsError("--screen-size takes WIDTHxHEIGHT in pixels (such as 1280x720), not '" + text + "'");
    }
    const int value = std::stoi(part);
    if (value < 16 || value > 16384) {
      throw SettingsError("--screen-size takes sides of 16 to 16384 pixels, not '" + text + "'");
    }
    return value;
  };
  if (x == std::string::npos) number("");
  return {number(text.substr(0, x)), number(text.substr(x + 1))};
}

std::set<long> ScreenFrontEnd::ParseFrames(const std::string& at) {
  std::set<long> frames;
  for (std::size_t start = 0; !at.empty() && start <= at.size();) {
    const std::size_t comma = at.find(',', start);
    frames.insert(ParseFrame(at.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return frames;
}

bool ScreenFrontEnd::WantsWindow(const Settings& settings) {
  const bool window = settings.GetFlag("window");
  const bool headless = settings.GetFlag("headless");
  const bool windowGiven = settings.Source("window") != "default";
  const bool headlessGiven = settings.Source("headless") != "default";
  if (windowGiven && headlessGiven && window == headless) {
    throw SettingsError(std::string("--window=") + (window ? "1" : "0") + " and --headless=" + (headless ? "1" : "0") +
                        " contradict each other; give one of them");
  }
  return windowGiven ? window : !headless;
}

ScreenFrontEnd::ScreenFrontEnd(const Settings& settings) {
  const auto [width, height] = ParseScreenSize(settings.Get("screen-size"));
  // The immediate-mode GUI lays out in these pixels.
  Screen::SetSize(width, height);
  const std::string folder = settings.Get("screenshot");
  atFrames_ = ParseFrames(settings.Get("screenshot-at"));
  const bool wantWindow = WantsWindow(settings);

  font_ = FontService::Load(settings.Get("font"));
  if (font_) {
    fontInstallation_.emplace(font_.get());
    Log::Info("labels use the font " + font_->familyName() + " (" + font_->file().path + ")");
  }

  if (wantWindow) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      Log::Warning("--window needs a display (DISPLAY is not set); running headless");
    } else {
      try {
        window_ = std::make_unique<DesktopWindow>("shell", width, height);
        Log::Info("window " + std::to_string(width) + "x" + std::to_string(height) + " on " + display + " drawn by " +
                  window_->rendererName());
      } catch (const std::runtime_error& e) {
        Log::Warning(std::string(e.what()) + "; running headless");
      }
    }
  }
  onChange_ = !folder.empty();
  if (onChange_ || !atFrames_.empty()) {
    writer_ = std::make_unique<ScreenshotWriter>(folder.empty() ? std::string("screenshots") : folder);
    if (!window_) offscreen_ = Renderer::CreateOffscreen(width, height);
  }
}

ScreenFrontEnd::~ScreenFrontEnd() = default;

void ScreenFrontEnd::PumpInput() {
  if (window_) window_->PumpEvents();
}

void ScreenFrontEnd::Attach() {
  if (panel_ || prompt_) return;
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
    panel_ = driver->mHotFixPanel;
    prompt_ = driver->mDownLoadPanel;
  }
}

void ScreenFrontEnd::AfterFrame(long frame) {
  if (window_) window_->Present();
  if (!writer_) return;
  Attach();
  std::string what;
  const std::string& scene = Engine::Current().ActiveSceneName();
  // The update flow's state names the update scene's pictures; a module run has no update flow,
  // and asking for it would make the version manager.
  const std::string state = panel_ || prompt_ ? UpdateDataStateName(CVersionMgr::Instance()->mCheckUpdateState) : "";
  std::string panelKey;
  std::string percent;
  if (UIHotFixPanel* panel = panel_.get()) {
    percent = panel->PercentText();
    if (!percent.empty() && percent.back() == '%') percent = percent.substr(0, percent.size() - 1) + "pct";
    panelKey = panel->Tips() + "\x01" + percent;
  }
  std::string promptKey;
  if (UIDownLoadAppTipsPanel* prompt = prompt_.get(); prompt != nullptr && prompt->IsOpen()) {
    promptKey = prompt->Tips() + "\x01" + prompt->ButtonName() + (prompt->ShowsCancel() ? "\x01" "cancel" : "");
  }
  // Screens that script code builds in the game scene: a picture whenever what would be drawn
  // changes. Hashing the tree is far cheaper than drawing it.
  const std::uint64_t uiKey = onChange_ && scene == CHotFixMgr::GAME_SCENE ? UiFingerprint::Of() : 0;
  if (onChange_) {
    if (scene != lastScene_ && !lastScene_.empty()) {
      what = "scene-" + scene;
    } else if (promptKey != lastPromptKey_ && !promptKey.empty()) {
      what = "prompt-" + state;
    } else if (panelKey != lastPanelKey_ && panel_ && !panel_.get()->Tips().empty()) {
      what = "loading-" + state + "-" + percent;
    } else if (scene == CHotFixMgr::GAME_SCENE && uiKey != lastUiKey_) {
      what = "ui-" + scene;
    }
  }
  lastUiKey_ = uiKey;
  lastScene_ = scene;
  lastPanelKey_ = panelKey;
  lastPromptKey_ = promptKey;
  if (what.empty() && atFrames_.count(frame) != 0) what = "frame-" + std::to_string(frame);
  if (what.empty()) return;
  Renderer& renderer = window_ ? window_->renderer() : *offscreen_;
  if (!window_) renderer.DrawFrame();
  try {
    const std::unique_ptr<Texture> picture = renderer.Capture();
    const auto& pixels = picture->Pixels();
    const std::size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    const bool asked = atFrames_.count(frame) != 0;
    if (!asked && lastPicture_ == hash) return;
    lastPicture_ = hash;
    const auto path = writer_->Write(*picture, what);
    Log::Info("screenshot " + path.string());
  } catch (const std::runtime_error& e) {
    Log::Error(e.what());
  }
}
