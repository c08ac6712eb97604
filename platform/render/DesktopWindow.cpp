/*
 * Ties one SDL window to the renderer that draws into it. PumpEvents drains SDL's queue and hands
 * input to Translate, which converts it into calls on the current event system; Present draws a
 * frame and then shows it. Pointer positions pass through the Renderer's ScreenToCanvas, so they
 * arrive in canvas units with y up. The constructor acquires the video subsystem, the window and
 * the SDL renderer in that order, and the destructor gives them back in reverse.
 */
#include "platform/render/DesktopWindow.h"

#include <optional>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/EventSystem.h"

namespace {
// Other buttons, such as side buttons, give nullopt, and Translate then neither forwards nor
// counts them.
std::optional<PointerButton> ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return PointerButton::Left;
    case SDL_BUTTON_RIGHT:
      return PointerButton::Right;
    case SDL_BUTTON_MIDDLE:
      return PointerButton::Middle;
    default:
      return std::nullopt;
  }
}

// Keys outside this table reach the event system only through the characters they type, as
// SDL_TEXTINPUT.
std::optional<UIKey> KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return UIKey::Submit;
    case SDLK_ESCAPE:
      return UIKey::Cancel;
    case SDLK_UP:
      return UIKey::Up;
    case SDLK_DOWN:
      return UIKey::Down;
    case SDLK_LEFT:
      return UIKey::Left;
    case SDLK_RIGHT:
      return UIKey::Right;
    default:
      return std::nullopt;
  }
}
}  // namespace

DesktopWindow::DesktopWindow(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
  if (window_ == nullptr) {
    // Copied before the cleanup, because later SDL calls can overwrite the error string.
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: " + reason);
  }
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Without an accelerated, vsynced renderer the window still opens, drawn in software and with no
  // vsync requested.
  if (sdlRenderer_ == nullptr) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdlRenderer_ == nullptr) {
    const std::string reason = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot draw into the window: " + reason);
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && info.name != nullptr) rendererName_ = info.name;
  // The Renderer only borrows sdlRenderer_; this class destroys it.
  renderer_ = Renderer::CreateFor(sdlRenderer_, width, height);
  SDL_StartTextInput();
}

DesktopWindow::~DesktopWindow() {
  SDL_StopTextInput();
  // Must come before SDL_DestroyRenderer: the Renderer destroys its cached textures, which belong
  // to that SDL renderer.
  renderer_.reset();
  SDL_DestroyRenderer(sdlRenderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Point DesktopWindow::Position() const {
  SDL_Point p{0, 0};
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  return p;
}

int DesktopWindow::PumpEvents() {
  int queued = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      if (Engine::Exists()) Engine::Current().Quit(0);
      // A quit request is not input, so it is neither translated nor counted.
      continue;
    }
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
         event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
      exposed_ = true;
    }
    // With no current event system the event is still taken off the queue, but dropped and not
    // counted.
    if (EventSystem* events = EventSystem::Current()) Translate(event, *events, queued);
  }
  return queued;
}

void DesktopWindow::Translate(const SDL_Event& event, EventSystem& events, int& queued) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const Vector2 p = renderer_->ScreenToCanvas(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      events.Move(p.x, p.y);
      ++queued;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::optional<PointerButton> button = ButtonOf(event.button.button);
      if (!button) break;
      const Vector2 p = renderer_->ScreenToCanvas(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        events.Press(p.x, p.y, *button);
      } else {
        events.Release(p.x, p.y, *button);
      }
      ++queued;
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL counts wheel steps with y away from the user; the event system's y is up too.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      events.Scroll(flip * event.wheel.preciseX, flip * event.wheel.preciseY);
      ++queued;
      break;
    }
    case SDL_KEYDOWN:
      // SDL repeats SDL_KEYDOWN while a key is held, so holding an arrow sends a series of moves.
      if (const std::optional<UIKey> key = KeyOf(event.key.keysym.sym)) {
        events.input().Key(*key);
        ++queued;
      }
      break;
    case SDL_TEXTINPUT:
      events.Text(event.text.text);
      ++queued;
      break;
    default:
      break;
  }
}

void DesktopWindow::Present() {
  renderer_->DrawFrame();
  SDL_RenderPresent(sdlRenderer_);
}
