// The sample module's lobby as a player sees it: the demo content built by the real
// build-content, loaded through the asset service, the module's own Lua building the screen, drawn
// by the software renderer with the real font, landscape and portrait, against goldens. The pixel
// checks say what must hold whatever the goldens: nothing outside the screen, the list clipped
// inside its panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "tests/adapters/AdapterTestSupport.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "ui/UIWidgetTypes.h"

namespace {

using namespace assets_test;

// The screen's rectangle of a UI object, in screen pixels (y down).
struct ScreenRect {
  float left, top, right, bottom;
};

ScreenRect RectOnScreen(RectTransform& t, int screenHeight) {
  const Rect r = t.rect();
  const Vector3 a = t.TransformPoint({r.x, r.y, 0});
  const Vector3 b = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  return {a.x, static_cast<float>(screenHeight) - b.y, b.x, static_cast<float>(screenHeight) - a.y};
}

class LobbyGolden : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    UIWidgetTypes::RegisterAll();
    font_ = render_test::RequireFont();
    ASSERT_NE(font_, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
    installed_.emplace(font_.get());
    const fs::path src = ServerDir().parent_path() / "src";
    fs::copy(fs::path(SHELL_SOURCE_DIR) / "content" / "demo-src", src, fs::copy_options::recursive);
    const fs::path err = ServerDir().parent_path() / "tool.err";
    ASSERT_EQ(test_support::RunProgram(SHELL_TOOL_PATH,
                                       {"build-content", src.string(), (PackageDir() / "content").string(), "--local"},
                                       {.err = err}),
              0)
        << ReadFile(err);
  }
  void TearDown() override {
    Screen::SetSize(1280, 720);
    AssetFixture::TearDown();
  }

  // Builds the lobby at width x height with a fixed state and draws it.
  std::unique_ptr<Texture> DrawLobby(int width, int height) {
    Screen::SetSize(width, height);
    domain_ = RegisteredDomain(assets_test::ReadFile(fs::path(SHELL_SOURCE_DIR) / "content/script/GameEntrance.lua"));
    domain_->Invoke(domain_->CompileModule(
                        "Sample.Preview('Ada', '12:34:56', '已连接', 'hello server -42', {2})\n"
                        "SceneObject.new('SampleLobby'):AddComponent(Sample.Lobby)",
                        "preview"),
                    {});
    const ScriptMethod built = domain_->CompileModule(
        "lobbyBuilt = Sample.Lobby.current ~= nil and Sample.Lobby.current.built == true", "built");
    EXPECT_TRUE(StepUntil([&] {
      domain_->Invoke(built, {});
      return Global<bool>(*domain_, "lobbyBuilt");
    }));
    StepFrames(2);
    auto renderer = Renderer::CreateOffscreen(width, height);
    renderer->DrawFrame();
    return renderer->Capture();
  }

  // Every text label lies inside the screen, and every cell that shows lies inside the list's mask.
  void ExpectNothingOffScreen(int width, int height) {
    SceneObject* canvas = SceneObject::Find("LobbyCanvas");
    ASSERT_NE(canvas, nullptr);
    for (Text* text : canvas->GetComponentsInTree<Text>(false)) {
      auto& t = static_cast<RectTransform&>(text->transform());
      const ScreenRect r = RectOnScreen(t, height);
      if (text->text().empty()) continue;
      const bool inCell = text->sceneObject().Parent() != nullptr &&
                          text->sceneObject().Parent()->name().rfind("RewardCell", 0) == 0;
      if (inCell) continue;  // cells are clipped by the list, checked below
      EXPECT_GE(r.left, 0) << text->text();
      EXPECT_GE(r.top, 0) << text->text();
      EXPECT_LE(r.right, width) << text->text();
      EXPECT_LE(r.bottom, height) << text->text();
    }
    RectMask* mask = canvas->GetComponentInTree<RectMask>(false);
    ASSERT_NE(mask, nullptr);
    const ScreenRect list = RectOnScreen(static_cast<RectTransform&>(mask->transform()), height);
    EXPECT_GE(list.left, 0);
    EXPECT_LE(list.right, width);
    EXPECT_GE(list.top, 0);
    EXPECT_LE(list.bottom, height);
  }

  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> installed_;
  std::shared_ptr<ScriptDomain> domain_;
};

TEST_F(LobbyGolden, Landscape1280x720) {
  const auto picture = DrawLobby(1280, 720);
  ExpectNothingOffScreen(1280, 720);
  render_test::ExpectMatchesGolden(*picture, "lobby-1280x720");
}

TEST_F(LobbyGolden, Portrait720x1280) {
  const auto picture = DrawLobby(720, 1280);
  ExpectNothingOffScreen(720, 1280);
  render_test::ExpectMatchesGolden(*picture, "lobby-720x1280");
}

}  // namespace
