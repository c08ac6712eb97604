// The window under a virtual X display: a pointer click made through the X server's test
// extension travels X -> SDL -> the event system -> the prompt's action button.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "flow/CHotFixMgr.h"
#include "flow/UpdateScene.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/render/DesktopWindow.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/render/VirtualDisplay.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#ifdef SHELL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

extern char** environ;

// SDL talks to the session bus through libdbus, which keeps its connection's buffers until the
// process ends; LeakSanitizer would report them in the sanitizer build. Only that library's own
// allocations are excused (the same line is in .ci/lsan.supp).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using render_test::FindProgram;
using render_test::RunUntil;
using render_test::VirtualDisplay;

namespace {

TEST(Window, AClickOnTheScreenPressesThePromptsActionButton) {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): the window test needs a virtual display";
#ifndef SHELL_HAVE_XTEST
  GTEST_SKIP() << "built without libxtst-dev: the window test moves the pointer through XTest";
#else
  VirtualDisplay x(xvfb);
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  // The window's software renderer: the virtual display has no GPU, and a GL driver loaded and
  // unloaded by SDL leaves allocations the sanitizer cannot attribute.
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  // SDL loads the X libraries itself and unloads them when the window closes; kept loaded, what
  // they keep until the process ends stays attributable to them.
  for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                              "libXss.so.1", "libXfixes.so.3", "libXrender.so.1", "libxkbcommon.so.0"}) {
    static_cast<void>(dlopen(library, RTLD_NOW | RTLD_NODELETE));
  }

  TestEngine t;
  auto font = render_test::RequireFont();
  std::optional<TextMeasurerInstallation> installed;
  if (font) installed.emplace(font.get());
  test_support::ShellSettings().Set("opener", "");
  CHotFixMgr::Instance.Reset();
  SceneObject* canvas = UpdateScene::BuildCanvas();
  UIHotFixPanel* panel = UpdateScene::BuildLoadingPanel(canvas->transform());
  UIDownLoadAppTipsPanel* prompt = UpdateScene::BuildPrompt(canvas->transform());
  panel->ShowLoadingInfo("请求配置信息错误!", 0);
  int presses = 0;
  prompt->RefreshUI("请求配置信息错误!请检查网络或设备是否正常,再尝试...", "重新连接",
                    UIAction(std::function<void()>([&presses] { ++presses; })), false);

  // Half the canvas size, so the test also covers the window-to-canvas mapping.
#ifdef __SANITIZE_ADDRESS__
  // While the window lives SDL loads and unloads X input and keyboard modules whose own
  // allocations LeakSanitizer cannot attribute once they are unloaded; allocations made while
  // the window is open are excused (the shell's drawing is covered by the offscreen tests).
  __lsan::ScopedDisabler windowOpen;
#endif
  std::optional<DesktopWindow> window;
  window.emplace("shell window test", 640, 360);
  const auto frame = [&] {
    window->PumpEvents();
    t.Step();
    window->Present();
  };
  ASSERT_TRUE(RunUntil([&] { return window->Exposed(); }, frame)) << "the window never showed";

  const auto corners = static_cast<RectTransform&>(prompt->_BtnDownObj->transform()).GetWorldCorners();
  const float cx = (corners[0].x + corners[2].x) / 2, cy = (corners[0].y + corners[2].y) / 2;
  const SDL_Point origin = window->Position();
  const int sx = origin.x + static_cast<int>(cx * 640 / 1280);
  const int sy = origin.y + static_cast<int>((720 - cy) * 360 / 720);

  Display* display = XOpenDisplay(x.display().c_str());
  ASSERT_NE(display, nullptr);
  int eventBase, errorBase, major, minor;
  ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) << "the X server has no XTest";
  XTestFakeMotionEvent(display, -1, sx, sy, CurrentTime);
  XFlush(display);
  ASSERT_TRUE(RunUntil([&] { return EventSystem::Current()->IsPointerOverObject(); }, frame))
      << "the pointer never reached the window";
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  const bool pressed = RunUntil([&] { return presses > 0; }, frame);
  XCloseDisplay(display);
  ASSERT_TRUE(pressed) << "the click at " << sx << "," << sy << " did not press the button";
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(prompt->IsOpen()) << "the action closes the prompt";
  CHotFixMgr::Instance.Reset();
#endif
}

}  // namespace
