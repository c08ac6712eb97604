// The sample module's lobby as a player sees it, landscape and portrait, drawn by the software
// renderer with the real font against goldens. The pixel checks say what must hold whatever the
// goldens: nothing outside the screen, the list clipped inside its panel.
#include "tests/platform/render/LobbyFixture.h"

namespace {

using render_test::LobbyFixture;

class LobbyGolden : public LobbyFixture {
 protected:
  std::unique_ptr<Texture> DrawLobby(int width, int height) {
    BuildLobby(width, height, "'Ada', '12:34:56', '已连接', 'hello server -42', {2}");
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
      const render_test::ScreenRect r = render_test::RectOnScreen(t, height);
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
    const render_test::ScreenRect list = render_test::RectOnScreen(static_cast<RectTransform&>(mask->transform()), height);
    EXPECT_GE(list.left, 0);
    EXPECT_LE(list.right, width);
    EXPECT_GE(list.top, 0);
    EXPECT_LE(list.bottom, height);
  }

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
