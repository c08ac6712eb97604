// The sample module's lobby in a real window under a virtual X display, played with the mouse
// through the X server's test extension: a click takes a reward, the wheel scrolls the list, the
// quit button ends the game with status 0.
#include <dlfcn.h>

#include "platform/core/Engine.h"
#include "platform/render/DesktopWindow.h"
#include "platform/ui/EventSystem.h"
#include "tests/platform/render/LobbyFixture.h"
#include "tests/platform/render/VirtualDisplay.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#ifdef SHELL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

using render_test::LobbyFixture;

class LobbyWindow : public LobbyFixture {};

TEST_F(LobbyWindow, AClickTakesARewardTheWheelScrollsAndQuitEndsTheGame) {
  const std::string xvfb = render_test::FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): the window test needs a virtual display";
#ifndef SHELL_HAVE_XTEST
  GTEST_SKIP() << "built without libxtst-dev: the window test moves the pointer through XTest";
#else
  render_test::VirtualDisplay x(xvfb);
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_RENDER_DRIVER", "software", 1);  // see WindowTest.cpp: no GPU on the virtual display
  for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                              "libXss.so.1", "libXfixes.so.3", "libXrender.so.1", "libxkbcommon.so.0"}) {
    static_cast<void>(dlopen(library, RTLD_NOW | RTLD_NODELETE));
  }
  BuildLobby(1280, 720, "'Ada', nil, '已连接', nil, {}");
  ASSERT_FALSE(Lua<bool>("Sample.Lobby.current.auto")) << "a previewed lobby waits for a player";

#ifdef __SANITIZE_ADDRESS__
  __lsan::ScopedDisabler windowOpen;  // see WindowTest.cpp
#endif
  std::optional<DesktopWindow> window;
  window.emplace("lobby window test", 1280, 720);
  const auto frame = [&] {
    window->PumpEvents();
    Frames().Step();
    window->Present();
  };
  ASSERT_TRUE(render_test::RunUntil([&] { return window->Exposed(); }, frame)) << "the window never showed";
  const SDL_Point origin = window->Position();
  Display* display = XOpenDisplay(x.display().c_str());
  ASSERT_NE(display, nullptr);
  int eventBase, errorBase, major, minor;
  ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) << "the X server has no XTest";
  const auto moveTo = [&](Vector2 at) {
    XTestFakeMotionEvent(display, -1, origin.x + static_cast<int>(at.x), origin.y + static_cast<int>(at.y), CurrentTime);
    XFlush(display);
  };
  const auto press = [&](unsigned button) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
  };

  // The first cell at the top of the list: reward 0.
  SceneObject* list = SceneObject::Find("RewardList");
  ASSERT_NE(list, nullptr);
  const render_test::ScreenRect listRect = render_test::RectOnScreen(static_cast<RectTransform&>(list->transform()), 720);
  moveTo({(listRect.left + listRect.right) / 2, listRect.top + 40});
  ASSERT_TRUE(render_test::RunUntil([&] { return EventSystem::Current()->IsPointerOverObject(); }, frame))
      << "the pointer never reached the window";
  press(1);
  EXPECT_TRUE(render_test::RunUntil([&] { return Lua<int>("#Sample.game.clicks") == 1; }, frame)) << "no reward taken";
  EXPECT_EQ(Lua<int>("Sample.game.clicks[1]"), 0);

  // Wheel down over the list (X button 5), a few notches: the list moves on.
  for (int i = 0; i < 6; ++i) press(5);
  EXPECT_TRUE(render_test::RunUntil([&] { return Lua<int>("Sample.Lobby.current.view.StartIndex") > 0; }, frame))
      << "the wheel did not scroll the list";

  SceneObject* quit = SceneObject::Find("QuitButton");
  ASSERT_NE(quit, nullptr);
  moveTo(LobbyFixture::CentreOnScreen(*quit, 720));
  // Let the move arrive before the press, so the press lands on the button.
  ASSERT_TRUE(render_test::RunUntil([&] { return EventSystem::Current()->IsPointerOverObject(); }, frame));
  for (int i = 0; i < 3; ++i) frame();
  press(1);
  const bool quitted = render_test::RunUntil([&] { return Engine::Current().QuitRequested(); }, frame);
  XCloseDisplay(display);
  ASSERT_TRUE(quitted) << "the quit button did not end the game";
  EXPECT_EQ(Engine::Current().ExitCode(), 0);
  EXPECT_TRUE(Lua<bool>("Sample.game.ended"));
#endif
}

}  // namespace
