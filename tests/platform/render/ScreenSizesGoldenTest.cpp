// The update scene's loading panel and installer prompt on the screens players have: landscape
// and upright phones, a tall phone with a notch, a tablet, 4K and the smallest supported size.
// Each keeps one scale on both axes, its texts inside the safe area and inside their boxes, and
// matches its golden (reduced: the longer side at most 640 pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "flow/CHotFixMgr.h"
#include "flow/UpdateScene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/render/UpdateSceneFixture.h"
#include "tests/support/ShellSettings.h"

using namespace render_test;

namespace {

struct ScreenCase {
  const char* name;
  int width, height;
  float insets[4];  // the safe area's left, top, right, bottom
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ShellScreenAtSize : public UpdateSceneFixture<::testing::TestWithParam<ScreenCase>> {
 protected:
  void SetUp() override {
    const ScreenCase& c = GetParam();
    Screen::SetSize(c.width, c.height);
    Screen::SetSafeInsets(c.insets[0], c.insets[1], c.insets[2], c.insets[3]);
    BuildScreens(c.width, c.height);
    if (HasFatalFailure()) return;
    UseVariant(true);
  }
  void TearDown() override {
    UpdateSceneFixture::TearDown();
    Screen::SetSize(1280, 720);
    Screen::SetSafeInsets(0, 0, 0, 0);
  }

  std::unique_ptr<Texture> Draw() {
    t_.Step();
    renderer_->DrawFrame();
    return renderer_->Capture();
  }

  // Every active label with text lies inside the safe area and its text fits its box; a picture
  // inside the safe area too. In canvas pixels: screen pixels / the canvas's scale.
  void ExpectInsideTheSafeArea() {
    const ScreenCase& c = GetParam();
    const Canvas* canvas = canvas_->GetComponent<Canvas>();
    const float s = canvas->scaleFactor();
    EXPECT_NEAR(canvas->referenceResolution().x * s, static_cast<float>(c.width), 0.05f) << "one scale on both axes";
    EXPECT_NEAR(canvas->referenceResolution().y * s, static_cast<float>(c.height), 0.05f) << "one scale on both axes";
    const float left = c.insets[0] / s - 0.01f, right = (static_cast<float>(c.width) - c.insets[2]) / s + 0.01f;
    const float bottom = c.insets[3] / s - 0.01f, top = (static_cast<float>(c.height) - c.insets[1]) / s + 0.01f;
    const auto inside = [&](RectTransform& t, const std::string& what) {
      const auto corners = t.GetWorldCorners();
      EXPECT_GE(corners[0].x, left) << what;
      EXPECT_GE(corners[0].y, bottom) << what;
      EXPECT_LE(corners[2].x, right) << what;
      EXPECT_LE(corners[2].y, top) << what;
    };
    for (Text* text : canvas_->GetComponentsInTree<Text>(false)) {
      if (text->text().empty()) continue;
      auto& t = static_cast<RectTransform&>(text->transform());
      inside(t, text->text());
      if (text->horizontalOverflow() == HorizontalWrapMode::Overflow) {
        EXPECT_LE(text->preferredWidth(), t.rect().width + 0.5f) << text->text() << ": spills out of its box";
      }
      EXPECT_LE(text->preferredHeight(), t.rect().height + 0.5f) << text->text() << ": spills out of its box";
    }
    inside(static_cast<RectTransform&>(panel_->titleImage()->transform()), "the title picture");
  }

};

TEST_P(ShellScreenAtSize, TheLoadingPanelFitsAndMatchesItsGolden) {
  panel_->ShowLoadingInfo("下载更新(2.86MB/5.73MB)\n校验文件数量(4/19)", 0.5f);
  const auto picture = Draw();
  ExpectInsideTheSafeArea();
  ExpectMatchesGolden(*Reduced(*picture), std::string("loading-") + GetParam().name);
}

TEST_P(ShellScreenAtSize, TheInstallerPromptFitsAndMatchesItsGolden) {
  prompt_->RefreshUI("游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", "点击下载", UIAction(), true);
  const auto picture = Draw();
  ExpectInsideTheSafeArea();
  ExpectMatchesGolden(*Reduced(*picture), std::string("prompt-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellScreenAtSize,
                         ::testing::Values(ScreenCase{"1280x720", 1280, 720, {0, 0, 0, 0}},
                                           ScreenCase{"720x1280", 720, 1280, {0, 0, 0, 0}},
                                           ScreenCase{"2400x1080-notch", 2400, 1080, {88, 0, 0, 0}},
                                           ScreenCase{"2048x1536", 2048, 1536, {0, 0, 0, 0}},
                                           ScreenCase{"3840x2160", 3840, 2160, {0, 0, 0, 0}},
                                           ScreenCase{"480x320", 480, 320, {0, 0, 0, 0}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
