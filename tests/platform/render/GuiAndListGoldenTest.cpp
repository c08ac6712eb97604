// The immediate-mode GUI's labels, atlas sprites and a recycling list clipped by its viewport,
// drawn with the real font by the software renderer, against goldens and pixel checks.
#include <gtest/gtest.h>

#include "platform/anim/GUI.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/UiBox.h"
#include "ui/FPS.h"
#include "ui/LoopScrollView.h"
#include "ui/UIImage.h"

using namespace render_test;
using test_support::Box;

namespace {


// Counts pixels near `colour` inside a screen rectangle (x, y down).
int CountNear(const Texture& t, int x0, int y0, int x1, int y1, std::uint32_t colour, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += Near(At(t, x, y), colour, tolerance) ? 1 : 0;
  }
  return n;
}

class RenderScene : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = RequireFont();
    ASSERT_NE(font_, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
    installed_.emplace(font_.get());
    GUI::Clear();
    canvasObject_ = SceneObject::CreateWith<RectTransform>("Canvas");
    canvasObject_->AddComponent<Canvas>()->SetReferenceResolution({1280, 720});
  }
  void TearDown() override { GUI::Clear(); }
  Transform& root() { return canvasObject_->transform(); }
  std::unique_ptr<Texture> Draw(Renderer& renderer, double seconds = 0.02) {
    t_.Step(seconds);
    renderer.DrawFrame();
    return renderer.Capture();
  }

  TestEngine t_;
  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> installed_;
  SceneObject* canvasObject_ = nullptr;
};

// The frame-rate widget's label goes over the canvases, at the bottom-left corner, in its colour.
TEST_F(RenderScene, GoldenFrameRateLabelOverTheCanvas) {
  Image* back = Box("back", root(), 0, 0, 1280, 720)->AddComponent<Image>();
  back->SetColor({0.15f, 0.2f, 0.3f, 1});
  // A panel reaching into the label's corner: the label must be drawn over it.
  Box("panel", root(), 0, 0, 400, 120)->AddComponent<Image>()->SetColor({0.9f, 0.9f, 0.9f, 1});
  FPS* fps = SceneObject::Create("fps")->AddComponent<FPS>();
  auto renderer = Renderer::CreateOffscreen(1280, 720);
  std::unique_ptr<Texture> picture;
  // 32 frames a second of game time (a step that floats add up exactly).
  for (int i = 0; i < 40; ++i) picture = Draw(*renderer, 1.0 / 32);
  ASSERT_EQ(fps->Fps(), 32);
  EXPECT_EQ(renderer->guiLabelsDrawn(), 1);
  ExpectMatchesGolden(*picture, "gui-fps-label");
  // Green glyph pixels in the label's strip (the bottom 50 rows, 250 wide), over the light panel;
  // none above it.
  EXPECT_GT(CountNear(*picture, 0, 670, 250, 720, Rgba(0, 255, 0), 8), 300);
  EXPECT_EQ(CountNear(*picture, 0, 0, 1280, 600, Rgba(0, 255, 0), 60), 0);
  // The text is moved up inside the screen: no glyph is cut by the bottom edge.
  EXPECT_EQ(CountNear(*picture, 0, 717, 250, 720, Rgba(0, 255, 0), 120), 0);

  // The same text again: no new layout, no new glyphs.
  const std::uint64_t rasterized = font_->rasterizedCount();
  Draw(*renderer, 1.0 / 32);
  EXPECT_EQ(font_->rasterizedCount(), rasterized);

  // A frame that draws no label shows none (the record is the latest frame's).
  fps->SetEnabled(false);
  const auto without = Draw(*renderer, 1.0 / 32);
  EXPECT_EQ(renderer->guiLabelsDrawn(), 0);
  EXPECT_EQ(CountNear(*without, 0, 670, 250, 720, Rgba(0, 255, 0), 60), 0);
}

// A label component whose GUI pass draws the given labels.
class LabelsComponent : public Component {
  SHELL_OBJECT_TYPE(LabelsComponent)

 public:
  std::vector<GuiLabelRecord> labels;

 protected:
  void GuiPass() override {
    for (const GuiLabelRecord& l : labels) {
      GUI::color = l.color;
      GUI::Label(l.rect, l.text, l.style);
    }
    GUI::color = Color::White();
  }
};

}  // namespace

const TypeInfo& LabelsComponent::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<LabelsComponent, Component>("LabelsComponent").Done();
  return type;
}

namespace {

// Labels start at their rect's top-left corner, GUI::color multiplies the style's colour, a size
// of 0 is the default size, and the GUI's pixels follow the screen size onto a smaller output.
TEST_F(RenderScene, GuiLabelsArePlacedTintedAndScaled) {
  auto* labels = SceneObject::Create("labels")->AddComponent<LabelsComponent>();
  GUIStyle red;
  red.fontSize = 40;
  red.textColor = {1, 0, 0, 1};
  GUIStyle plain;  // default size, white
  labels->labels = {
      {Rect{100, 100, 300, 60}, "HHHH", red, Color::White()},
      {Rect{700, 400, 300, 60}, "HHHH", red, Color{0, 1, 1, 1}},  // red x cyan: black
      {Rect{100, 500, 300, 60}, "HHHHHH", plain, Color::White()},
  };
  auto renderer = Renderer::CreateOffscreen(1280, 720);
  renderer->SetBackground({0, 0, 255, 255});
  const auto p = Draw(*renderer);
  EXPECT_EQ(renderer->guiLabelsDrawn(), 3);
  // The red label's glyphs lie right of and below its corner, within a line of the font size.
  EXPECT_GT(CountNear(*p, 100, 100, 250, 150, Rgba(255, 0, 0), 10), 200);
  EXPECT_EQ(CountNear(*p, 0, 0, 1280, 95, Rgba(255, 0, 0), 90), 0);
  EXPECT_EQ(CountNear(*p, 0, 0, 98, 720, Rgba(255, 0, 0), 90), 0);
  // The tinted label is black on blue.
  EXPECT_GT(CountNear(*p, 700, 400, 850, 450, Rgba(0, 0, 0), 10), 200);
  EXPECT_EQ(CountNear(*p, 690, 390, 1000, 470, Rgba(255, 0, 0), 90), 0);
  // The default-sized label is white and smaller than the 40-pixel one.
  const int white = CountNear(*p, 100, 500, 400, 560, Rgba(255, 255, 255), 10);
  EXPECT_GT(white, 50);
  EXPECT_EQ(CountNear(*p, 100, 530, 400, 560, Rgba(255, 255, 255), 60), 0) << "16-pixel glyphs end in the first line";

  // Half the output size: the same label covers a quarter of the pixels, at half the place.
  auto small = Renderer::CreateOffscreen(640, 360);
  small->SetBackground({0, 0, 255, 255});
  const auto q = Draw(*small);
  const int full = CountNear(*p, 100, 100, 300, 160, Rgba(255, 0, 0), 80);
  const int half = CountNear(*q, 50, 50, 150, 80, Rgba(255, 0, 0), 80);
  EXPECT_NEAR(static_cast<double>(half), full / 4.0, full / 8.0);
  EXPECT_EQ(CountNear(*q, 0, 0, 640, 47, Rgba(255, 0, 0), 90), 0);
}

// An atlas over one picture: whole, left half and right half (with a border) shown by name, as a
// simple picture, a stretched region and a sliced frame; each shows only its own region.
TEST_F(RenderScene, GoldenAtlasSprites) {
  auto picture = Texture::DecodePng(ReadAll(std::filesystem::path(SHELL_SOURCE_DIR) / "content/demo-src/ui/banner.png"));
  const int w = picture->width(), h = picture->height();
  SpriteAtlas atlas("icons", std::shared_ptr<Texture>(std::move(picture)));
  atlas.Add("banner", Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
  atlas.Add("left", Rect{0, 0, static_cast<float>(w) / 2, static_cast<float>(h)});
  atlas.Add("right", Rect{static_cast<float>(w) / 2, 0, static_cast<float>(w) / 2, static_cast<float>(h)}, {0.5f, 0.5f},
            {8, 8, 8, 8});
  Box("back", root(), 0, 0, 1280, 720)->AddComponent<Image>()->SetColor({0.1f, 0.1f, 0.1f, 1});
  const auto show = [&](const char* name, float x, float y, float bw, float bh, ImageType type) {
    auto* image = Box(std::string("img-") + name, root(), x, y, bw, bh)->AddComponent<UIImage>();
    image->SetmSpriteAtlas(Handle<SpriteAtlas>(&atlas));
    image->SetSpriteName(name);
    image->SetType(type);
    EXPECT_EQ(image->sprite().get(), atlas.GetSprite(name)) << name;
    return image;
  };
  show("banner", 40, 520, 1200, 160, ImageType::Simple);
  show("left", 40, 40, 560, 440, ImageType::Simple);
  show("right", 680, 40, 560, 440, ImageType::Sliced);
  auto renderer = Renderer::CreateOffscreen(1280, 720);
  const auto p = Draw(*renderer);
  ExpectMatchesGolden(*p, "atlas-sprites");

  // Each region's colours come from its own half of the picture: the left sprite's right edge
  // matches the banner's middle, the right sprite's far edge the banner's right end.
  const Texture& source = *atlas.texture();
  const auto sourceAt = [&](int x, int y) { return source.PixelAt(x, y); };
  EXPECT_TRUE(Near(At(*p, 45, 460), sourceAt(0, h / 2), 40)) << std::hex << At(*p, 45, 460);
  EXPECT_TRUE(Near(At(*p, 595, 460), sourceAt(w / 2 - 1, h / 2), 40)) << std::hex << At(*p, 595, 460);
  EXPECT_TRUE(Near(At(*p, 1235, 460), sourceAt(w - 1, h / 2), 40)) << std::hex << At(*p, 1235, 460);
  EXPECT_FALSE(Near(At(*p, 595, 460), sourceAt(w - 1, h / 2), 40)) << "the left region stops at the middle";
}

// A vertical recycling list of numbered cells in a viewport with a rect mask, scrolled part way:
// cells are cut at the viewport's edges and nothing of them shows outside.
TEST_F(RenderScene, GoldenScrollListClippedByItsViewport) {
  Box("back", root(), 0, 0, 1280, 720)->AddComponent<Image>()->SetColor({0.12f, 0.12f, 0.16f, 1});
  SceneObject* list = Box("list", root(), 340, 110, 600, 500);
  list->AddComponent<Image>()->SetColor({0.25f, 0.25f, 0.3f, 1});
  auto* scroll = list->AddComponent<ScrollRect>();
  scroll->SetHorizontal(false);
  SceneObject* viewport = SceneObject::CreateWith<RectTransform>("Viewport", &list->transform());
  auto& vrt = static_cast<RectTransform&>(viewport->transform());
  vrt.SetAnchorMin({0, 0});
  vrt.SetAnchorMax({1, 1});
  vrt.SetSizeDelta({-40, -40});
  viewport->AddComponent<RectMask>();
  scroll->SetViewport(&vrt);
  SceneObject* content = SceneObject::CreateWith<RectTransform>("Content", &viewport->transform());
  auto* crt = static_cast<RectTransform*>(&content->transform());
  crt->SetPivot({0, 1});
  scroll->SetContent(crt);

  SceneObject* prefab = LabelledCellPrefab(root(), 36);

  auto* view = list->AddComponent<LoopScrollView>();
  view->prefabGo = Handle<SceneObject>(prefab);
  view->cellSize = {160, 120};
  view->cellPadding = {20, 20};
  view->Show(30, [](SceneObject* cell, std::int32_t index, const std::vector<Value>*) {
    cell->transform().Find("label")->sceneObject().GetComponent<Text>()->SetText("第" + std::to_string(index + 1) + "项");
  }, std::nullopt, true);
  // Part way down: the first visible row is cut by the viewport's top edge.
  crt->SetAnchoredPosition({0, 200});
  view->OnValueChanged({});
  auto renderer = Renderer::CreateOffscreen(1280, 720);
  Draw(*renderer);
  const auto p = Draw(*renderer);
  ExpectMatchesGolden(*p, "scroll-list-clipped");

  // The viewport is canvas (360..920, 130..590): screen x 360..919, y 130..589.
  const std::uint32_t cellColour = Rgba(242, 179, 51);
  EXPECT_GT(CountNear(*p, 360, 130, 920, 140, cellColour, 6), 100) << "a cell is cut at the top edge";
  EXPECT_EQ(CountNear(*p, 340, 110, 940, 130, cellColour, 30), 0) << "nothing above the viewport";
  EXPECT_EQ(CountNear(*p, 340, 590, 940, 610, cellColour, 30), 0) << "nothing below the viewport";
  EXPECT_EQ(CountNear(*p, 0, 0, 340, 720, cellColour, 30), 0);
}

}  // namespace

#include "platform/render/UiFingerprint.h"

namespace {

// The hash that tells a changed screen from an unchanged one without drawing it.
TEST_F(RenderScene, TheUiFingerprintChangesExactlyWhenTheScreenDoes) {
  SceneObject* panel = Box("panel", root(), 100, 100, 300, 200);
  Image* image = panel->AddComponent<Image>();
  SceneObject* labelObject = Box("label", panel->transform(), 0, 0, 300, 200);
  Text* text = labelObject->AddComponent<Text>();
  text->SetText("开始");
  auto* labels = SceneObject::Create("labels")->AddComponent<LabelsComponent>();
  t_.Step();
  std::uint64_t last = UiFingerprint::Of();
  const auto changed = [&] {
    t_.Step();
    const std::uint64_t now = UiFingerprint::Of();
    const bool differs = now != last;
    last = now;
    return differs;
  };
  EXPECT_FALSE(changed()) << "an idle frame";
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"text", [&] { text->SetText("结束"); }},
      {"colour", [&] { image->SetColor({1, 0, 0, 1}); }},
      {"moved", [&] { static_cast<RectTransform&>(panel->transform()).SetAnchoredPosition({120, 100}); }},
      {"hidden", [&] { labelObject->SetActive(false); }},
      {"shown", [&] { labelObject->SetActive(true); }},
      {"disabled", [&] { image->SetEnabled(false); }},
      {"gui label", [&] { labels->labels = {{Rect{0, 0, 100, 20}, "FPS:30", GUIStyle{}, Color::White()}}; }},
      {"gui label text", [&] { labels->labels[0].text = "FPS:31"; }},
      {"new object", [&] { Box("more", root(), 0, 0, 10, 10)->AddComponent<Image>(); }},
  };
  for (const auto& [what, edit] : edits) {
    edit();
    EXPECT_TRUE(changed()) << what;
    EXPECT_FALSE(changed()) << what << ", the frame after";
  }
  // A component that draws nothing changes nothing.
  SceneObject::Create("plain");
  EXPECT_FALSE(changed());
}

}  // namespace
