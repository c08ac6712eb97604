#pragma once
// The sample module's lobby built by the module's own Lua over the real demo content: the content
// made by the real build-content, loaded through the asset service, the host API registered as the
// entrance registers it. Shared by the lobby's golden and window tests. (No platform/ui/Screen.h
// here: the window test includes X11, whose Screen type has the same name.)
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/AdapterTestSupport.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "ui/UIWidgetTypes.h"

namespace render_test {

namespace lobby_fs = std::filesystem;

// The screen's rectangle of a UI object, in screen pixels (y down).
struct ScreenRect {
  float left, top, right, bottom;
};

inline ScreenRect RectOnScreen(RectTransform& t, int screenHeight) {
  const Rect r = t.rect();
  const Vector3 a = t.TransformPoint({r.x, r.y, 0});
  const Vector3 b = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  return {a.x, static_cast<float>(screenHeight) - b.y, b.x, static_cast<float>(screenHeight) - a.y};
}

class LobbyFixture : public assets_test::AssetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the lobby at width x height in the state `preview` gives (Lua arguments of
  // Sample.Preview); the module does not play by itself then.
  void BuildLobby(int width, int height, const std::string& preview);
  // The screen's safe area for the next BuildLobby (put back to the whole screen at the end).
  static void SetSafeInsets(float left, float top, float right, float bottom);

  // A Lua expression's value as T (through the conversion host code gets).
  template <class T>
  T Lua(const std::string& expression) {
    domain_->Invoke(domain_->CompileModule("luaValue = " + expression, "value"), {});
    return Global<T>(*domain_, "luaValue");
  }

  // The centre of a UI object on the screen, in pixels from the top-left corner.
  static Vector2 CentreOnScreen(SceneObject& obj, int screenHeight) {
    const ScreenRect r = RectOnScreen(static_cast<RectTransform&>(obj.transform()), screenHeight);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> installed_;
  std::shared_ptr<ScriptDomain> domain_;
};

}  // namespace render_test
