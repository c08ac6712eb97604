#pragma once
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/render/Renderer.h"

class EventSystem;

// A desktop window that shows the screen and turns the user's mouse, wheel, keyboard and text
// input into the event system's input: button press and release with the pointer position,
// motion (drags come from motion while pressed), the wheel as scroll, Return/Escape/arrows as
// submit/cancel/move, and typed text. Closing the window quits the engine.
// Frame thread only; one window per process.
class DesktopWindow {
 public:
  // Opens a window of the screen size on the display in DISPLAY. Throws std::runtime_error with
  // SDL's reason when there is no display or no renderer.
  DesktopWindow(const std::string& title, int width, int height);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Hands every waiting window event to the current event system (or the engine, for quitting).
  // Returns how many input events were queued.
  int PumpEvents();
  // Draws the UI tree and shows it.
  void Present();

  Renderer& renderer() { return *renderer_; }
  SDL_Window* handle() const { return window_; }
  // Where the drawing area's top-left corner sits on the desktop.
  SDL_Point Position() const;
  // Whether the window got input focus or showed itself since it opened.
  bool Exposed() const { return exposed_; }
  const std::string& rendererName() const { return rendererName_; }

 private:
  void Translate(const SDL_Event& event, EventSystem& events, int& queued);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool exposed_ = false;
  std::string rendererName_;
};
