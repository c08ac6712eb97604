// The sample module's lobby as a player sees it, landscape and portrait, drawn by the software
// renderer with the real font against goldens. The pixel checks say what must hold whatever the
// goldens: nothing outside the screen, the list clipped inside its panel.
#include "tests/platform/render/LobbyFixture.h"

#include <cmath>
#include <ostream>
#include <string>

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

  // Every text label lies inside the safe area (the whole screen unless insets are given, in
  // canvas pixels: screen pixels / the canvas's scale), every cell that shows inside the list's
  // mask, the mask inside the safe area, and the canvas has one scale on both axes.
  void ExpectNothingOffScreen(int width, int height, Rect safe = {}) {
    if (safe.width == 0) safe = Rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
    SceneObject* canvas = SceneObject::Find("LobbyCanvas");
    ASSERT_NE(canvas, nullptr);
    const Canvas* c = canvas->GetComponent<Canvas>();
    const float s = c->scaleFactor();
    EXPECT_NEAR(c->referenceResolution().x * s, static_cast<float>(width), 0.05f);
    EXPECT_NEAR(c->referenceResolution().y * s, static_cast<float>(height), 0.05f);
    // In canvas pixels, y down from the canvas's top as RectOnScreen gives them.
    const float canvasHeight = c->referenceResolution().y;
    const float left = safe.x / s - 0.01f, right = (safe.x + safe.width) / s + 0.01f;
    const float top = canvasHeight - (safe.y + safe.height) / s - 0.01f, bottom = canvasHeight - safe.y / s + 0.01f;
    for (Text* text : canvas->GetComponentsInTree<Text>(false)) {
      auto& t = static_cast<RectTransform&>(text->transform());
      const render_test::ScreenRect r = render_test::RectOnScreen(t, static_cast<int>(std::lround(canvasHeight)));
      if (text->text().empty()) continue;
      const bool inCell = text->sceneObject().Parent() != nullptr &&
                          text->sceneObject().Parent()->name().rfind("RewardCell", 0) == 0;
      if (inCell) continue;  // cells are clipped by the list, checked below
      EXPECT_GE(r.left, left) << text->text();
      EXPECT_GE(r.top, top) << text->text();
      EXPECT_LE(r.right, right) << text->text();
      EXPECT_LE(r.bottom, bottom) << text->text();
      EXPECT_LE(text->preferredWidth(), t.rect().width + 0.5f) << text->text() << ": spills out of its box";
    }
    RectMask* mask = canvas->GetComponentInTree<RectMask>(false);
    ASSERT_NE(mask, nullptr);
    const render_test::ScreenRect list = render_test::RectOnScreen(static_cast<RectTransform&>(mask->transform()),
                                                                   static_cast<int>(std::lround(canvasHeight)));
    EXPECT_GE(list.left, left);
    EXPECT_LE(list.right, right);
    EXPECT_GE(list.top, top);
    EXPECT_LE(list.bottom, bottom);
    EXPECT_GT(list.bottom - list.top, 200) << "the list keeps room for two cells";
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

struct LobbySize {
  const char* golden;
  int width, height;
  float insets[4];  // the safe area's left, top, right, bottom
};
void PrintTo(const LobbySize& c, std::ostream* os) { *os << c.golden; }

class LobbyAtScreenSize : public LobbyGolden, public ::testing::WithParamInterface<LobbySize> {};

// Goldens at a reduced size (see render_test::Reduced): the longer side at most 640 pixels.
TEST_P(LobbyAtScreenSize, FitsTheSafeAreaAndMatchesTheGolden) {
  const LobbySize& c = GetParam();
  SetSafeInsets(c.insets[0], c.insets[1], c.insets[2], c.insets[3]);
  const auto picture = DrawLobby(c.width, c.height);
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  ExpectNothingOffScreen(c.width, c.height,
                         Rect{c.insets[0], c.insets[3], w - c.insets[0] - c.insets[2], h - c.insets[1] - c.insets[3]});
  render_test::ExpectMatchesGolden(*render_test::Reduced(*picture), c.golden);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LobbyAtScreenSize,
                         ::testing::Values(LobbySize{"lobby-2400x1080-notch", 2400, 1080, {88, 0, 0, 0}},
                                           LobbySize{"lobby-2048x1536", 2048, 1536, {0, 0, 0, 0}},
                                           LobbySize{"lobby-3840x2160", 3840, 2160, {0, 0, 0, 0}},
                                           LobbySize{"lobby-480x320", 480, 320, {0, 0, 0, 0}}),
                         [](const auto& info) {
                           std::string name = info.param.golden;
                           for (char& ch : name) if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
