// A root canvas that follows the screen: the scale modes, drawing and input through a scaled
// canvas, glyphs rasterised at the screen's pixel size, designer content and script code setting
// the scaler, and the safe area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeAreaFitter.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiTypes.h"
#include "script/bindings/BindingTable.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/UITestSupport.h"

using namespace render_test;

namespace {

// Puts the screen's size and safe area back after each test: both are process-wide.
class ScreenScope {
 public:
  // The old size is read in the initialiser list, before the body overwrites it; the destructor
  // has no other source for it.
  ScreenScope(int w, int h) : width_(Screen::width()), height_(Screen::height()) { Screen::SetSize(w, h); }
  ~ScreenScope() {
    Screen::SetSize(width_, height_);
    // The insets go back to zero, not to earlier values, because the constructor saves only the
    // size.
    Screen::SetSafeInsets(0, 0, 0, 0);
  }
  // A copy would restore the screen a second time, at whatever moment the copy died.
  ScreenScope(const ScreenScope&) = delete;
  ScreenScope& operator=(const ScreenScope&) = delete;

 private:
  int width_, height_;
};

// One row of the scale table. The loop sets the same 1280x720 reference for every row, so the
// scale depends only on the mode, the match settings and the screen size.
struct ScaleCase {
  const char* what;
  CanvasScaleMode mode;
  ScreenMatchMode match;
  // Blends the two ratios: 0 takes the width's, 1 the height's, and 0.5 the square root of their
  // product.
  float matchValue;
  int screenW, screenH;
  float scale;  // expected, worked out by hand
};

TEST(CanvasScaler, EveryModeGivesTheScaleAndTheCanvasSizeOfTheScreen) {
  TestEngine t;
  // Each scale comes from the screen's width over 1280 and its height over 720. At 2400x1080 the
  // ratios are 1.875 and 1.5: Expand takes the smaller, so the whole design fits, and Shrink takes
  // the larger. At 2048x1536 they are 1.6 and 2.1333, so Expand gives 1.6.
  const ScaleCase cases[] = {
      {"constant pixel size", CanvasScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 3840, 2160, 1},
      {"match width at 4K", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 3840, 2160, 3},
      {"match height, upright", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 720, 1280,
       1.7777778f},
      // sqrt(0.5625 x 1.7777) = 1
      {"half way, upright", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 720, 1280, 1},
      // sqrt(0.375 x 0.4444) = 0.4082
      {"half way, smallest", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 480, 320,
       0.4082483f},
      {"expand, tall phone", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 2400, 1080, 1.5f},
      {"shrink, tall phone", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 2400, 1080, 1.875f},
      {"expand, tablet", CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 2048, 1536, 1.6f},
  };
  for (const ScaleCase& c : cases) {
    ScreenScope screen(c.screenW, c.screenH);
    SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
    Canvas* canvas = object->AddComponent<Canvas>();
    auto* scaler = object->AddComponent<CanvasScaler>();
    scaler->SetReferenceResolution({1280, 720});
    scaler->SetScreenMatchMode(c.match);
    scaler->SetMatchWidthOrHeight(c.matchValue);
    scaler->SetUiScaleMode(c.mode);
    // No frame runs between the setters and these checks, so the setters themselves must bring the
    // canvas up to date.
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.what;
    // The canvas size is the screen divided by the scale. The tall phone with Expand gets 2400 /
    // 1.5 = 1600 by 1080 / 1.5 = 720, wider than the design but just as high.
    EXPECT_NEAR(canvas->referenceResolution().x, static_cast<float>(c.screenW) / c.scale, 0.05f) << c.what;
    EXPECT_NEAR(canvas->referenceResolution().y, static_cast<float>(c.screenH) / c.scale, 0.05f) << c.what;
    const Rect r = static_cast<RectTransform&>(object->transform()).rect();
    EXPECT_NEAR(r.width * c.scale, static_cast<float>(c.screenW), 0.1f) << c.what << ": the root rect covers the screen";
    t.engine->Destroy(object);
    t.Step();
  }
}

TEST(CanvasScaler, BadValuesAreRefusedAndTheCanvasFollowsAScreenChangeInTheNextFrame) {
  TestEngine t;
  ScreenScope screen(1280, 720);
  SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
  Canvas* canvas = object->AddComponent<Canvas>();
  auto* scaler = object->AddComponent<CanvasScaler>();
  scaler->SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
  EXPECT_THROW(scaler->SetScaleFactor(0), ArgumentOutOfRangeError);
  EXPECT_THROW(scaler->SetReferenceResolution({0, 720}), ArgumentOutOfRangeError);
  EXPECT_THROW(scaler->SetMatchWidthOrHeight(NAN), ArgumentOutOfRangeError);
  // A finite match value outside 0 to 1 is clamped instead of refused, so 7 reads back as 1, which
  // means follow the height.
  scaler->SetMatchWidthOrHeight(7);
  EXPECT_EQ(scaler->matchWidthOrHeight(), 1.0f);
  // No reference resolution was accepted above, so the default still holds. Scale 1 at 1280x720
  // and scale 2 at 2560x1440 fit a default of 1280x720.
  EXPECT_EQ(canvas->scaleFactor(), 1.0f);
  Screen::SetSize(2560, 1440);
  t.Step();
  EXPECT_EQ(canvas->scaleFactor(), 2.0f);
  EXPECT_EQ(canvas->referenceResolution(), (Vector2{1280, 720}));
}

// A scaled canvas on a 960x540 screen (scale 3 over a 320x180 design): what is drawn at canvas
// (x, y) is on screen at (3x, 539 - 3y), and the pointer arrives in canvas pixels.
TEST(CanvasScaler, AScaledCanvasDrawsAndTakesThePointerWithOneScaleOnBothAxes) {
  TestEngine t;
  ScreenScope screen(960, 540);
  // The journal is static and shared between tests, so events left by an earlier one must go
  // before this one records its own.
  UIProbe::Journal().clear();
  SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
  object->AddComponent<Canvas>();
  auto* scaler = object->AddComponent<CanvasScaler>();
  scaler->SetReferenceResolution({320, 180});
  scaler->SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
  SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
  SceneObject* box = test_support::Box("box", object->transform(), 20, 30, 40, 40);
  box->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  box->AddComponent<UIProbe>()->label = "box";
  auto renderer = Renderer::CreateOffscreen(960, 540);
  renderer->SetBackground({255, 255, 255, 255});
  t.Step();
  renderer->DrawFrame();
  const auto picture = renderer->Capture();
  // The box covers canvas x 20 to 60 and y 30 to 70, which is screen x 60 to 180 and, counted from
  // the bottom, y 90 to 210. The samples at 61 and 178 lie just inside the sides, those at 58 and
  // 182 just outside.
  EXPECT_EQ(At(*picture, 61, 539 - 91), Rgba(255, 0, 0)) << "the box's bottom-left corner";
  EXPECT_EQ(At(*picture, 178, 539 - 208), Rgba(255, 0, 0)) << "the box's top-right corner";
  EXPECT_EQ(At(*picture, 182, 539 - 150), Rgba(255, 255, 255)) << "right of the box";
  EXPECT_EQ(At(*picture, 58, 539 - 150), Rgba(255, 255, 255)) << "left of the box";
  // ScreenToCanvas takes y from the top and returns it from the bottom. The point is 150 pixels
  // from the left and from the bottom, so it becomes 150 / 3 = 50 on both axes, inside the box.
  const Vector2 atBox = renderer->ScreenToCanvas(150, 539 - 150);
  EXPECT_NEAR(atBox.x, 50, 0.5f);
  EXPECT_NEAR(atBox.y, 50, 0.5f);
  // Click works in canvas pixels, so it gets the converted point; the raw 150 would lie well past
  // the box's right edge at 60.
  EventSystem::Current()->Click(atBox.x, atBox.y);
  t.Step();
  const auto events = UIProbe::Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "box:click"), events.end());
}

// The widest run of partly covered pixels across the left edge of the glyph's vertical stroke,
// on the row through the middle of the drawn ink: white glyphs on black.
int EdgeWidth(const Texture& picture) {
  // First and last rows holding a pixel with red above 200. The limit keeps faint edge pixels from
  // stretching the ink's extent, and one such pixel settles a row, hence the break.
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if ((At(picture, x, y) >> 24) > 200) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  // A picture without ink gives -1, which the caller's check for a value above 0 reports as no
  // glyph drawn.
  if (top < 0) return -1;
  const int row = (top + bottom) / 2;
  int widest = 0, run = 0;
  for (int x = 0; x < picture.width(); ++x) {
    const std::uint32_t red = At(picture, x, row) >> 24;
    // Strictly between 0 and 255 means partly covered. This holds only for pure white on pure
    // black, which EdgeWidthAt sets up.
    if (red > 0 && red < 255) {
      ++run;
    } else {
      // Returning at the first solid pixel limits the measure to the left edge. A row of 0, 90,
      // 200, 255 gives 2.
      if (red == 255) return std::max(widest, run);  // reached the stroke's solid middle
      widest = std::max(widest, run);
      run = 0;
    }
  }
  // Reached when no pixel in the row is fully covered; the widest run seen is then the answer.
  return std::max(widest, run);
}

// Draws an "I" of size 60 laid out for 1280x720 on a screen of w x h, scaled with the screen.
int EdgeWidthAt(FontService& font, int w, int h) {
  TestEngine t;
  ScreenScope screen(w, h);
  // Installed before the label exists, so all its measuring uses this font. Locals die in reverse
  // order, so the installation ends before the screen and the engine, while the font stays with
  // the caller.
  TextMeasurerInstallation installed(&font);
  SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
  object->AddComponent<Canvas>();
  auto* scaler = object->AddComponent<CanvasScaler>();
  // The default reference gives scale 1 at 1280x720 and 3 at 3840x2160, so the same label needs a
  // glyph of 60 or of 180 screen pixels.
  scaler->SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
  Text* label = test_support::Box("label", object->transform(), 100, 100, 200, 100)->AddComponent<Text>();
  label->SetFontSize(60);
  label->SetText("I");
  label->SetColor({1, 1, 1, 1});
  auto renderer = Renderer::CreateOffscreen(w, h);
  renderer->SetBackground({0, 0, 0, 255});
  t.Step();
  renderer->DrawFrame();
  const int width = EdgeWidth(*renderer->Capture());
  t.engine->Destroy(object);
  return width;
}

TEST(CanvasScaler, TextIsAsSharpAt2160pAsAt720p) {
  auto font = RequireFont();
  ASSERT_NE(font, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
  const int at720 = EdgeWidthAt(*font, 1280, 720);
  const int at2160 = EdgeWidthAt(*font, 3840, 2160);
  ASSERT_GT(at720, 0) << "no glyph drawn at 720p";
  ASSERT_GT(at2160, 0) << "no glyph drawn at 2160p";
  // This bound gives the next comparison its meaning: if the 720p edge were itself blurred, an
  // equally blurred 2160p edge would pass.
  EXPECT_LE(at720, 2);
  // A bitmap of the 720p glyph stretched three times would have edges about 3 pixels wide.
  EXPECT_LE(at2160, at720) << "edges at 2160p " << at2160 << " px, at 720p " << at720 << " px";
}

TEST(CanvasScaler, DesignerContentSetsTheScaler) {
  TestEngine t;
  UiTypes::RegisterAll();
  ScreenScope screen(720, 1280);
  // The template stores enums as numbers and the resolution as one comma-separated string, so this
  // also covers how those fields are read.
  const auto made = SceneTemplate::FromJson(R"({"format": 1, "root": {"name": "Screen", "components": [
      {"type": "Canvas"},
      {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": "720,1280",
                                          "screenMatchMode": 0, "matchWidthOrHeight": 0.5}}]}})",
                                            "screen.template.json", nullptr);
  SceneObject* object = made->Instantiate();
  t.Step();
  const Canvas* canvas = object->GetComponent<Canvas>();
  // Screen and reference are equal here, so a constant pixel size would give 1 as well. Only the 2
  // after the screen doubles shows that the scale mode was read from the template.
  EXPECT_EQ(canvas->scaleFactor(), 1.0f);
  EXPECT_EQ(canvas->referenceResolution(), (Vector2{720, 1280}));
  Screen::SetSize(1440, 2560);
  t.Step();
  EXPECT_EQ(canvas->scaleFactor(), 2.0f);
  EXPECT_EQ(canvas->referenceResolution(), (Vector2{720, 1280}));
}

TEST(CanvasScaler, ScriptCodeSetsTheScalerAndReadsTheSafeArea) {
  TestEngine t;
  ScreenScope screen(2400, 1080);
  // The order is left, top, right, bottom. With 88 on the left and 30 at the bottom, the safe area
  // starts at (88, 30) and measures 2400 - 88 = 2312 by 1080 - 30 = 1050.
  Screen::SetSafeInsets(88, 0, 0, 30);
  RegisterBindingTable();
  auto domain = NewDomain();
  // Expand takes the smaller of 1.875 and 1.5, so the canvas is 1600 by 720. Lua prints floats
  // with a decimal part, hence 1600.0, while Screen.width arrives as an integer and prints as
  // 2400.
  EXPECT_EQ(Eval(*domain, R"(
    local o = SceneObject.NewUI('Lobby')
    local canvas = o:AddComponent(Canvas)
    local scaler = o:AddComponent(CanvasScaler)
    scaler.referenceResolution = Vector2.new(1280, 720)
    scaler.screenMatchMode = ScreenMatchMode.Expand
    scaler.uiScaleMode = CanvasScaleMode.ScaleWithScreenSize
    local safe = Screen.safeArea
    result = canvas.scaleFactor .. ' ' .. canvas.referenceResolution.x .. ' ' .. canvas.referenceResolution.y .. ' ' ..
             safe.x .. ' ' .. safe.y .. ' ' .. safe.width .. ' ' .. safe.height .. ' ' .. Screen.width)"),
            "1.5 1600.0 720.0 88.0 30.0 2312.0 1050.0 2400");
  // Only part of the error is matched, so whatever text the script side puts around the message
  // does not matter.
  EXPECT_NE(ErrorOf(*domain, "SceneObject.NewUI('x'):AddComponent(CanvasScaler).scaleFactor = -1")
                .find("a canvas scale factor must be positive and finite"),
            std::string::npos);
}

TEST(SafeArea, TheInsetsAreClampedAndAFitterCoversTheSafeAreaAtAnyScale) {
  TestEngine t;
  ScreenScope screen(2400, 1080);
  // A negative inset counts as zero, so the safe area cannot start off the screen's left edge.
  Screen::SetSafeInsets(-5, 0, 0, 0);
  EXPECT_EQ(Screen::safeArea().x, 0.0f);
  // Insets wider and higher than the screen leave an area of size zero, not a negative one.
  Screen::SetSafeInsets(3000, 0, 0, 2000);
  EXPECT_EQ(Screen::safeArea().width, 0.0f);
  EXPECT_EQ(Screen::safeArea().height, 0.0f);
  Screen::SetSafeInsets(120, 0, 60, 40);  // a notch on the left, a rounded corner, a home bar
  SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
  object->AddComponent<Canvas>();
  auto* scaler = object->AddComponent<CanvasScaler>();
  scaler->SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
  scaler->SetScreenMatchMode(ScreenMatchMode::Expand);  // scale 1.5
  SceneObject* safe = SceneObject::CreateWith<RectTransform>("Safe", &object->transform());
  safe->AddComponent<SafeAreaFitter>();
  t.Step();
  // Corner 0 is the bottom left and corner 2 the top right. The right edge is 2400 - 60 = 2340,
  // and the top stays at 1080 because the top inset is 0.
  const auto corners = static_cast<RectTransform&>(safe->transform()).GetWorldCorners();
  // Canvas pixels are screen pixels / 1.5.
  EXPECT_NEAR(corners[0].x * 1.5f, 120, 0.01f);
  EXPECT_NEAR(corners[0].y * 1.5f, 40, 0.01f);
  EXPECT_NEAR(corners[2].x * 1.5f, 2340, 0.01f);
  EXPECT_NEAR(corners[2].y * 1.5f, 1080, 0.01f);
  // Clearing the insets shows that the fitter follows later changes and does not fit just once.
  Screen::SetSafeInsets(0, 0, 0, 0);
  t.Step();
  EXPECT_NEAR(static_cast<RectTransform&>(safe->transform()).GetWorldCorners()[0].x, 0, 0.01f);
}

}  // namespace

namespace {

// However large the scale, glyphs are rasterised at most at the atlas's side and measured by the
// size they have, so a label keeps its width in canvas pixels.
TEST(CanvasScaler, AHugeScaleRasterisesNoGlyphLargerThanTheAtlas) {
  auto font = RequireFont();
  ASSERT_NE(font, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
  // The device size is font size times scale: 60 x 3 = 180, while 60 x 100 = 6000 is cut to the
  // maximum. A NaN scale leaves the size as it is, and a result of zero is raised to 1.
  EXPECT_EQ(DevicePixelSize(60, 3), 180);
  EXPECT_EQ(DevicePixelSize(60, 100), kMaxDevicePixelSize);
  EXPECT_EQ(DevicePixelSize(60, NAN), 60);
  EXPECT_EQ(DevicePixelSize(0, 0.001f), 1);
  TestEngine t;
  ScreenScope screen(1280, 720);
  TextMeasurerInstallation installed(font.get());
  SceneObject* object = SceneObject::CreateWith<RectTransform>("Canvas");
  object->AddComponent<Canvas>();
  auto* scaler = object->AddComponent<CanvasScaler>();
  Text* label = test_support::Box("label", object->transform(), 0, 0, 400, 100)->AddComponent<Text>();
  label->SetFontSize(60);
  label->SetText("Hello 你好");
  // Measured before the scale is set, as the width to compare with.
  const float plain = label->preferredWidth();
  scaler->SetScaleFactor(100);
  const float huge = label->preferredWidth();
  // With the glyphs capped, advances must be converted back by the size really rasterised;
  // dividing them by 100 would make the label far too narrow. The 5 percent leaves room for
  // advances that differ slightly between pixel sizes.
  EXPECT_NEAR(huge, plain, plain * 0.05f);
  EXPECT_GT(huge, 0);
}

}  // namespace
