#include "app/ScreenFrontEnd.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/anim/GUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/render/UiFingerprint.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Screen.h"

namespace {
long ParseFrame(const std::string& text) {
  // Twelve digits at most keep std::stol within a 64-bit long, and an empty part is refused, so
  // "3,,5" and "3," both throw.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw SettingsError("--screenshot-at takes frame numbers separated by commas, not '" + text + "'");
  }
  return std::stol(text);
}
}  // namespace

std::pair<int, int> ScreenFrontEnd::ParseScreenSize(const std::string& text) {
  const std::size_t x = text.find('x');
  const auto number = [&](const std::string& part) {
    // The length check comes before std::stoi, so the conversion cannot overflow. Text is split at
    // the first x, which makes "1280x720x2" fail here because "720x2" is not all digits.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) {
      throw SettingsError("--screen-size takes WIDTHxHEIGHT in pixels (such as 1280x720), not '" + text + "'");
    }
    const int value = std::stoi(part);
    if (value < 16 || value > 16384) {
      throw SettingsError("--screen-size takes sides of 16 to 16384 pixels, not '" + text + "'");
    }
    return value;
  };
  // Throws for a text without an x. Otherwise npos + 1 would wrap to 0 and both substrings would
  // be the whole text, turning "720" into 720 by 720.
  if (x == std::string::npos) number("");
  return {number(text.substr(0, x)), number(text.substr(x + 1))};
}

std::array<int, 4> ScreenFrontEnd::ParseSafeArea(const std::string& text, int width, int height) {
  std::array<int, 4> insets{};
  if (text.empty()) return insets;
  const auto refuse = [&]() {
    return SettingsError("--safe-area takes four insets in pixels, LEFT,TOP,RIGHT,BOTTOM (such as 88,0,0,0), not '" +
                         text + "'");
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < insets.size(); ++i) {
    const std::size_t comma = text.find(',', start);
    if ((comma == std::string::npos) != (i == insets.size() - 1)) throw refuse();
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) throw refuse();
    insets[i] = std::stoi(part);
    start = comma + 1;
  }
  if (insets[0] + insets[2] >= width || insets[1] + insets[3] >= height) {
    throw SettingsError("--safe-area '" + text + "' leaves nothing of the " + std::to_string(width) + "x" +
                        std::to_string(height) + " screen");
  }
  return insets;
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
  if (std::max(width, height) < kSmallestLongSide || std::min(width, height) < kSmallestShortSide) {
    Log::Warning("the screen " + std::to_string(width) + "x" + std::to_string(height) +
                 " is smaller than the smallest size the shell's screens are laid out for (480x320, 320x480 upright): "
                 "texts and buttons may not fit");
  }
  const auto insets = ParseSafeArea(settings.Get("safe-area"), width, height);
  Screen::SetSafeInsets(static_cast<float>(insets[0]), static_cast<float>(insets[1]), static_cast<float>(insets[2]),
                        static_cast<float>(insets[3]));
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
    writer_ = std::make_unique<ScreenshotQueue>(folder.empty() ? std::string("screenshots") : folder,
                                                kScreenshotQueueLength);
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

namespace {
// Whether a root canvas has a graphic ready to draw (its mesh built by a GUI pass), or the GUI
// drew a label: a canvas made in this frame's script step is not drawn before the next GUI pass.
bool HasSomethingToDraw() {
  if (!GUI::Labels().empty()) return true;
  for (Canvas* canvas : Canvas::ActiveRootCanvases()) {
    for (Graphic* g : canvas->sceneObject().GetComponentsInTree<Graphic>(false)) {
      if (g->IsActiveAndEnabled() && !g->IsVerticesDirty() && !g->culled()) return true;
    }
  }
  return false;
}
}  // namespace

bool ScreenFrontEnd::HoldsLastPicture() {
  if (HasSomethingToDraw()) {
    drewSomething_ = true;
    heldFrames_ = 0;
    return false;
  }
  if (heldFrames_ >= kMaxHeldFrames) return false;
  ++heldFrames_;
  return true;
}

void ScreenFrontEnd::AfterFrame(long frame) {
  // No black frames at a scene switch: the loading panel stays on the screen until the new
  // scene has something to draw.
  const bool hold = HoldsLastPicture();
  if (window_ && !(hold && drewSomething_)) window_->Present();
  if (!writer_) return;
  // The scene's first picture is taken once it draws; a frame asked for is taken as it is.
  if (hold && atFrames_.count(frame) == 0) return;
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
    std::unique_ptr<Texture> picture = renderer.Capture();
    const auto& pixels = picture->Pixels();
    const std::size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    const bool asked = atFrames_.count(frame) != 0;
    if (!asked && lastPicture_ == hash) return;
    // A dropped picture (logged by the queue) is taken again when the screen next looks the same.
    // Stages (the scene switch, a prompt) and frames asked for wait for room; the pictures of
    // every change in between may be dropped.
    const bool stage = asked || what.rfind("scene-", 0) == 0 || what.rfind("prompt-", 0) == 0;
    if (writer_->Submit(std::move(picture), what, stage)) lastPicture_ = hash;
  } catch (const std::runtime_error& e) {
    Log::Error(e.what());
  }
}
