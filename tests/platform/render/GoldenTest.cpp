// The update scene's panels drawn with the real font by the software renderer, against goldens.
#include <gtest/gtest.h>

#include "flow/CHotFixMgr.h"
#include "flow/UpdateScene.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/render/UpdateSceneFixture.h"

using namespace render_test;

namespace {

// Draws the update panels and a grid of aligned labels off screen and compares each picture with a
// golden chosen by name. The fixture builds the screens at 1280x720; a test then fills the panel
// or the prompt and calls Draw, which runs a frame before rendering so that the new text and
// layout are in the picture. The loading panel takes its cases from a table, and the alignment
// grid sets up its own engine, font and canvas.
class GoldenTest : public UpdateSceneFixture<::testing::Test> {
 protected:
  void SetUp() override { BuildScreens(1280, 720); }

  std::unique_ptr<Texture> Draw() {
    t_.Step();
    renderer_->DrawFrame();
    return renderer_->Capture();
  }
};

struct LoadingCase {
  const char* golden;
  bool simp;
  const char* tips;
  float value;
};
// GoogleTest finds this overload through the argument's type and shows the golden's name for a
// case, where it would otherwise dump the struct's bytes.
void PrintTo(const LoadingCase& c, std::ostream* os) { *os << c.golden; }

// WithParamInterface is enough because GoldenTest already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class GoldenLoadingPanel : public GoldenTest, public ::testing::WithParamInterface<LoadingCase> {};

TEST_P(GoldenLoadingPanel, MatchesTheGolden) {
  const LoadingCase& c = GetParam();
  UseVariant(c.simp);
  panel_->ShowLoadingInfo(c.tips, c.value);
  const auto picture = Draw();
  ExpectMatchesGolden(*picture, c.golden);
  // The variant shown is the one asked for, and its label is the one drawn.
  EXPECT_EQ(panel_->LbLoadingTips()->sceneObject().activeSelf(), c.simp);
  EXPECT_EQ(panel_->LbLoadingTips_fan()->sceneObject().activeSelf(), !c.simp);
}

const LoadingCase kLoadingCases[] = {
    {"loading-simp-0", true, "加载中...", 0.0f},
    {"loading-simp-50", true, "下载更新(2.86MB/5.73MB)\n校验文件数量(4/19)", 0.5f},
    {"loading-simp-100", true, "下载完毕!", 1.0f},
    {"loading-fan-0", false, "加载中...", 0.0f},
    {"loading-fan-50", false, "下载更新(2.86MB/5.73MB)\n校验文件数量(4/19)", 0.5f},
    {"loading-fan-100", false, "下载完毕!", 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Panels, GoldenLoadingPanel, ::testing::ValuesIn(kLoadingCases),
                         [](const auto& info) {
                           // GoogleTest does not accept dashes in parameter names, so
                           // loading-simp-50 becomes loading_simp_50. The names must also be
                           // unique, so two cases cannot share a golden.
                           std::string name = info.param.golden;
                           for (char& ch : name) if (ch == '-') ch = '_';
                           return name;
                         });

TEST_F(GoldenTest, GoldenRetryPrompt) {
  UseVariant(true);
  panel_->ShowLoadingInfo("请求配置信息错误!", 0);
  prompt_->RefreshUI("请求配置信息错误!请检查网络或设备是否正常,再尝试...", "重新连接", UIAction(std::function<void()>([] {})), false);
  ExpectMatchesGolden(*Draw(), "prompt-retry");
}

TEST_F(GoldenTest, GoldenCompulsoryInstallerPrompt) {
  UseVariant(false);
  panel_->ShowLoadingInfo("请联系客服下载最新安装包...", 0);
  prompt_->RefreshUI("", "", UIAction(), false);
  ExpectMatchesGolden(*Draw(), "prompt-compulsory");
}

TEST_F(GoldenTest, GoldenOptionalInstallerPromptWithCancel) {
  UseVariant(true);
  // The last argument is true only in this prompt, the one drawn with a cancel button.
  prompt_->RefreshUI("游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", "点击下载", UIAction(), true);
  ExpectMatchesGolden(*Draw(), "prompt-optional");
}

// One label per alignment in a 3 x 3 grid of framed cells.
TEST(GoldenText, EveryAlignment) {
  TestEngine t;
  auto font = RequireFont();
  ASSERT_NE(font, nullptr) << "install fonts-wqy-microhei";
  TextMeasurerInstallation installed(font.get());
  SceneObject* canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
  // The same size as the renderer below, so one canvas unit is one pixel of the picture.
  canvasObject->AddComponent<Canvas>()->SetReferenceResolution({960, 540});
  const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                         "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
  for (int i = 0; i < 9; ++i) {
    SceneObject* cell = SceneObject::CreateWith<RectTransform>(std::string("cell") + names[i], &canvasObject->transform());
    auto& rt = static_cast<RectTransform&>(cell->transform());
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    // i % 3 is the column and i / 3 the row from the top, while y counts up from the bottom. Steps
    // of 310 and 170 leave 10 pixels between cells of 300x160. Cell 0 lands at (20, 360) and cell
    // 8 at (640, 20), which keeps a margin of 20 all round.
    rt.SetAnchoredPosition({20.0f + 310.0f * static_cast<float>(i % 3), 540.0f - 20.0f - 170.0f * static_cast<float>(i / 3 + 1) + 10});
    rt.SetSizeDelta({300, 160});
    cell->AddComponent<Image>()->SetColor({0.2f, 0.25f, 0.35f, 1});
    SceneObject* labelObject = SceneObject::CreateWith<RectTransform>("label", &cell->transform());
    auto& lrt = static_cast<RectTransform&>(labelObject->transform());
    lrt.SetAnchorMin({0, 0});
    lrt.SetAnchorMax({1, 1});
    // The anchors stretch the label over its cell, so the size is relative: 16 less each way gives
    // 284x144.
    lrt.SetSizeDelta({-16, -16});
    Text* text = labelObject->AddComponent<Text>();
    text->SetFontSize(22);
    // The cast needs names to be in the enum's order, from UpperLeft at 0 to LowerRight at 8;
    // otherwise a cell's caption would not match its alignment.
    text->SetAlignment(static_cast<TextAnchor>(i));
    text->SetText(std::string(names[i]) + "\n对齐 文字 Ay");
  }
  t.Step();
  auto renderer = Renderer::CreateOffscreen(960, 540);
  renderer->DrawFrame();
  ExpectMatchesGolden(*renderer->Capture(), "text-alignments");
}

}  // namespace
