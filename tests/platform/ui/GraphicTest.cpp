/*
 * Checks how graphics turn their settings into meshes, colours, hit tests and preferred sizes. A
 * setter marks layout, vertices or material dirty, and the canvas pass run by Frame() rebuilds
 * what is marked; several tests instead call OnPopulateMesh directly and read the vertices without
 * a frame. The displayed colour is the graphic's own colour multiplied by a renderer colour that
 * cross-fades drive, so the two are checked apart. Quads list their corners from bottom left
 * through top left and top right to bottom right, with y growing upwards, and the expected vertex
 * numbers rely on this.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIValueText.h"
#include "tests/support/UITestSupport.h"

namespace {

// A texture whose left half is transparent and right half opaque.
std::unique_ptr<Texture> HalfTransparent(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 255);
  for (int y = 0; y < h; ++y) {
    // Byte 3 of a pixel is its alpha: for x 1, y 2 in a texture 8 wide that is (2 * 8 + 1) * 4 + 3
    // = 71.
    for (int x = 0; x < w / 2; ++x) px[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = 0;
  }
  return std::make_unique<Texture>(w, h, std::move(px));
}

void ExpectColor(Color actual, Color expected, const char* what = "") {
  SCOPED_TRACE(what);
  const float tolerance = 1e-4f;
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST(GraphicDirtyMarks, ChangesMarkAndTheCanvasPassRebuilds) {
  UIScene s;
  SceneObject* o = UIScene::Box("o", s.root(), 0, 0, 40, 20);
  Graphic* g = o->AddComponent<Graphic>();
  EXPECT_TRUE(g->IsLayoutDirty() && g->IsVerticesDirty() && g->IsMaterialDirty()) << "enabling marks everything";
  s.Frame();
  EXPECT_FALSE(g->IsLayoutDirty() || g->IsVerticesDirty() || g->IsMaterialDirty());
  EXPECT_EQ(g->geometryUpdateCount(), 1u);
  ASSERT_EQ(g->mesh().CurrentVertCount(), 4);
  EXPECT_EQ(g->mesh().CurrentIndexCount(), 6);
  EXPECT_EQ(g->mesh().Vertex(2).position, (Vector3{40, 20, 0}));
  EXPECT_EQ(g->renderedMaterial().name, "UI/Default");

  const auto vertices = g->verticesDirtyCount();
  g->SetColor(Color::White());
  EXPECT_EQ(g->verticesDirtyCount(), vertices) << "the same colour marks nothing";
  g->SetColor({1, 0, 0, 1});
  EXPECT_TRUE(g->IsVerticesDirty());
  EXPECT_FALSE(g->IsMaterialDirty());
  g->SetMaterial(Material{"UI/Additive"});
  EXPECT_TRUE(g->IsMaterialDirty());
  s.Frame();
  EXPECT_EQ(g->mesh().Vertex(0).color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(g->renderedMaterial().name, "UI/Additive");
  // Colour and material both changed before the same frame, and the geometry was rebuilt once.
  EXPECT_EQ(g->geometryUpdateCount(), 2u);
  s.Frame();
  EXPECT_EQ(g->geometryUpdateCount(), 2u) << "nothing dirty, nothing rebuilt";
  g->SetMaterial(Material{});
  EXPECT_EQ(g->material().name, "UI/Default") << "an empty material falls back to the default";
}

// A row is one fade from white to clear. Two frames pass 0.04 s of unscaled time, or 0.02 s at
// half speed, which is 0.4 or 0.2 of the duration.
struct FadeCase {
  const char* name;
  bool ignoreTimeScale;
  float timeScale;
  float progressAfterTwoFrames;  // fade of 0.1 s, frames of 0.02 s
};

TEST(GraphicCrossFade, AdvancesPerFrameOnTheChosenClock) {
  const FadeCase cases[] = {
      {"scaled time at scale 1", false, 1, 0.4f},
      {"scaled time at half speed", false, 0.5f, 0.2f},
      {"unscaled time ignores the scale", true, 0.5f, 0.4f},
      {"unscaled time even when paused", true, 0, 0.4f},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    UIScene s;
    Graphic* g = UIScene::Box("o", s.root(), 0, 0, 10, 10)->AddComponent<Graphic>();
    s.Frame();
    Time::SetScale(c.timeScale);
    g->CrossFadeColor({0, 0, 0, 0}, 0.1f, c.ignoreTimeScale, true);
    EXPECT_TRUE(g->IsCrossFading());
    ExpectColor(g->rendererColor(), Color::White());
    s.Frame();
    s.Frame();
    const float left = 1 - c.progressAfterTwoFrames;
    ExpectColor(g->rendererColor(), {left, left, left, left});
    EXPECT_EQ(g->color(), Color::White()) << "the designer colour is kept";
    for (int i = 0; i < 20; ++i) s.Frame();
    if (c.progressAfterTwoFrames > 0.3f) {
      ExpectColor(g->rendererColor(), Color::Clear());
      EXPECT_FALSE(g->IsCrossFading());
    }
  }
}

TEST(GraphicCrossFade, ChannelsDurationsAndInactiveGraphics) {
  UIScene s;
  Graphic* g = UIScene::Box("o", s.root(), 0, 0, 10, 10)->AddComponent<Graphic>();
  s.Frame();
  // A duration of 0 applies the target in the call itself, so no frame is needed. The flags after
  // the duration are ignoreTimeScale, useAlpha and useRGB, the last being true when left out. The
  // alpha of 0.25 is ignored by this call and is the sole channel taken by the next one.
  g->CrossFadeColor({0.5f, 0.5f, 0.5f, 0.25f}, 0, true, false);
  ExpectColor(g->rendererColor(), {0.5f, 0.5f, 0.5f, 1}, "without useAlpha the alpha stays");
  g->CrossFadeColor({0, 0, 0, 0.25f}, 0, true, true, false);
  ExpectColor(g->rendererColor(), {0.5f, 0.5f, 0.5f, 0.25f}, "without useRGB the colour stays");
  g->CrossFadeColor({1, 1, 1, 1}, 0, true, false, false);
  ExpectColor(g->rendererColor(), {0.5f, 0.5f, 0.5f, 0.25f}, "with neither nothing happens");
  g->CrossFadeAlpha(1, 0, true);
  ExpectColor(g->rendererColor(), {0.5f, 0.5f, 0.5f, 1});
  g->SetColor({1, 0, 0, 1});
  ExpectColor(g->DisplayedColor(), {0.5f, 0, 0, 1});

  // This one-second fade is cut off by the deactivation and jumps to its target instead of
  // stopping part way. The five-second fade started afterwards behaves like one of duration 0.
  g->CrossFadeAlpha(0, 1, true);
  g->sceneObject().SetActive(false);
  ExpectColor(g->rendererColor(), {0.5f, 0.5f, 0.5f, 0}, "a disabled graphic finishes its fade");
  g->CrossFadeColor({1, 1, 1, 1}, 5, true, true);
  ExpectColor(g->rendererColor(), Color::White(), "a fade on an inactive graphic applies at once");
}

TEST(ImageMesh, SpriteTypesBuildTheirGeometry) {
  UIScene s;
  auto texture = std::make_unique<Texture>(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
  // The sprite is the left half of the texture, so its u runs from 0 to 0.5. The border is left
  // 10, bottom 20, right 30 and top 40.
  auto sprite = Sprite::Create(Handle<Texture>(texture.get()), Rect{0, 0, 100, 100}, {0.5f, 0.5f}, Vector4{10, 20, 30, 40});
  SceneObject* o = UIScene::Box("o", s.root(), 0, 0, 250, 100);
  Image* image = o->AddComponent<Image>();
  image->SetSprite(Handle<Sprite>(sprite.get()));
  EXPECT_EQ(image->mainTexture().get(), texture.get());

  VertexHelper vh;
  // The helper is reused throughout: OnPopulateMesh starts from an empty mesh, so the counts of 4,
  // 36 and 12 are not running totals.
  image->OnPopulateMesh(vh);
  ASSERT_EQ(vh.CurrentVertCount(), 4);
  EXPECT_EQ(vh.Vertex(2).uv0, (Vector2{0.5f, 1})) << "simple: the sprite's part of the texture";

  image->SetType(ImageType::Sliced);
  image->OnPopulateMesh(vh);
  EXPECT_EQ(vh.CurrentVertCount(), 36) << "nine slices";
  EXPECT_EQ(vh.Vertex(2).position, (Vector3{10, 20, 0})) << "the corner keeps its pixel size";

  image->SetType(ImageType::Tiled);
  image->OnPopulateMesh(vh);
  // 250 px holds two and a half tiles of 100 px, so the third quad is cut. Vertex 10 is its top
  // right corner, and half a tile ends at u 0.5 * 0.5 = 0.25.
  ASSERT_EQ(vh.CurrentVertCount(), 12) << "three tiles across, one up";
  EXPECT_NEAR(vh.Vertex(10).uv0.x, 0.25f, 1e-5) << "the last tile is cut at half";

  image->SetType(ImageType::Filled);
  image->SetFillAmount(0.5f);
  image->OnPopulateMesh(vh);
  ASSERT_EQ(vh.CurrentVertCount(), 4);
  EXPECT_EQ(vh.Vertex(2).position.x, 125);
  image->SetFillAmount(-3);
  EXPECT_EQ(image->fillAmount(), 0);
  image->OnPopulateMesh(vh);
  EXPECT_EQ(vh.CurrentVertCount(), 0);
  EXPECT_THROW(image->SetFillAmount(NAN), ArgumentOutOfRangeError);

  image->SetType(ImageType::Simple);
  image->SetPreserveAspect(true);
  EXPECT_EQ(image->DrawingRect(), (Rect{0, 0, 100, 100})) << "square sprite fitted, aligned by the pivot";

  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform()->rect().size(), (Vector2{100, 100}));
  EXPECT_EQ(image->preferredWidth(), 100);
  image->SetType(ImageType::Sliced);
  // The borders add up to 10 + 30 across and 20 + 40 up.
  EXPECT_EQ(image->preferredWidth(), 40) << "sliced: the borders";
  EXPECT_EQ(image->preferredHeight(), 60);

  // The image refers to its sprite through a handle and does not keep it or the texture alive.
  // Without the texture the quad is still built; without the sprite the preferred size is 0 and
  // the quad takes the full 0 to 1 texture range.
  texture.reset();
  image->SetType(ImageType::Simple);
  image->OnPopulateMesh(vh);
  EXPECT_EQ(vh.CurrentVertCount(), 4) << "a sprite whose texture is gone still draws";
  sprite.reset();
  EXPECT_EQ(image->preferredWidth(), 0);
  image->OnPopulateMesh(vh);
  EXPECT_EQ(vh.Vertex(2).uv0, (Vector2{1, 1}));
}

TEST(ImageRaycast, AlphaThresholdLetsThePointerThroughClearPixels) {
  UIScene s;
  auto texture = HalfTransparent(8, 8);
  auto sprite = Sprite::Create(*texture);
  SceneObject* o = UIScene::Box("o", s.root(), 0, 0, 80, 80);
  Image* image = o->AddComponent<Image>();
  image->SetSprite(Handle<Sprite>(sprite.get()));
  EXPECT_TRUE(image->Raycast({10, 40}, nullptr)) << "no threshold: the whole rect";
  // The 8 pixel texture is drawn over 80 px, 10 px per texel: x 10 falls in the clear left half, x
  // 70 in the opaque right half.
  image->SetAlphaHitTestMinimumThreshold(0.5f);
  EXPECT_FALSE(image->Raycast({10, 40}, nullptr));
  EXPECT_TRUE(image->Raycast({70, 40}, nullptr));
  EXPECT_FALSE(image->Raycast({90, 40}, nullptr)) << "outside the rect";
  image->SetAlphaHitTestMinimumThreshold(2);
  EXPECT_FALSE(image->Raycast({70, 40}, nullptr)) << "above 1 nothing passes";
}

TEST(MaskableGraphicClipping, ClipRectCullsAndLimitsHits) {
  UIScene s;
  SceneObject* o = UIScene::Box("o", s.root(), 100, 100, 100, 100);
  Image* image = o->AddComponent<Image>();
  s.Frame();
  image->SetClipRect(Rect{0, 0, 150, 1000}, true);
  EXPECT_TRUE(image->Raycast({120, 150}, nullptr));
  EXPECT_FALSE(image->Raycast({180, 150}, nullptr)) << "clipped away";
  // The cull rect does not overlap the image, which culls it, and hits are then refused even
  // inside the earlier clip rect. The colour change below stays marked until the image is visible
  // again and the next frame rebuilds it.
  image->Cull(Rect{500, 500, 10, 10}, true);
  EXPECT_TRUE(image->culled());
  EXPECT_FALSE(image->Raycast({120, 150}, nullptr));
  image->SetColor({0, 1, 0, 1});
  s.Frame();
  EXPECT_TRUE(image->IsVerticesDirty()) << "a culled graphic is not rebuilt";
  image->SetClipRect({}, false);
  EXPECT_FALSE(image->culled());
  EXPECT_TRUE(image->Raycast({180, 150}, nullptr));
  s.Frame();
  EXPECT_EQ(image->mesh().Vertex(0).color, (Color{0, 1, 0, 1}));
}

struct TextCase {
  const char* text;
  int fontSize;
  float width, height;
  int quads;
};

TEST(TextMetrics, PreferredSizeAndQuadsFollowTheFixedMetric) {
  // A character is half the font size wide and a line is as tall as the font size. "two\nlines!"
  // at size 10 is as wide as its longer line, 6 * 5 = 30, and 2 * 10 = 20 tall. Spaces and line
  // breaks take no quad, which leaves 3 + 6 = 9. An empty text still has the height of one line.
  const TextCase cases[] = {
      {"", 20, 0, 20, 0},
      {"Play", 20, 40, 20, 4},
      {"a b", 10, 15, 10, 2},
      {"two\nlines!", 10, 30, 20, 9},
      {"\xc3\xa9t\xc3\xa9", 10, 15, 10, 3},  // three characters in five bytes
  };
  UIScene s;
  Text* text = UIScene::Box("label", s.root(), 0, 0, 300, 100)->AddComponent<Text>();
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    text->SetText(c.text);
    text->SetFontSize(c.fontSize);
    EXPECT_FLOAT_EQ(text->preferredWidth(), c.width);
    EXPECT_FLOAT_EQ(text->preferredHeight(), c.height);
    VertexHelper vh;
    text->OnPopulateMesh(vh);
    EXPECT_EQ(vh.CurrentVertCount(), c.quads * 4);
  }
  EXPECT_THROW(text->SetFontSize(0), ArgumentOutOfRangeError);
  EXPECT_THROW(text->SetLineSpacing(NAN), ArgumentOutOfRangeError);
}

TEST(TextMetrics, AlignmentPlacesTheLinesAndSetTextMarksLayout) {
  UIScene s;
  Text* text = UIScene::Box("label", s.root(), 0, 0, 100, 50)->AddComponent<Text>();
  // This frame clears the marks left by enabling, so the check after SetText sees the marks of
  // that call.
  s.Frame();
  text->SetText("ab");  // 20 x 20 at size 20
  EXPECT_TRUE(text->IsLayoutDirty() && text->IsVerticesDirty());
  text->SetFontSize(20);
  VertexHelper vh;
  text->OnPopulateMesh(vh);
  EXPECT_EQ(vh.Vertex(1).position, (Vector3{0, 50, 0})) << "upper left: first glyph's top-left at the rect's";
  text->SetAlignment(TextAnchor::LowerRight);
  text->OnPopulateMesh(vh);
  EXPECT_EQ(vh.Vertex(7).position, (Vector3{100, 0, 0})) << "lower right: last glyph's bottom-right at the rect's";
  text->SetAlignment(TextAnchor::MiddleCenter);
  text->OnPopulateMesh(vh);
  EXPECT_EQ(vh.Vertex(0).position, (Vector3{40, 15, 0}));
  text->SetNativeSize();
  EXPECT_EQ(text->rectTransform()->rect().size(), (Vector2{20, 20}));
}

TEST(UIValueTypes, BoxedFormsRoundTripAndBadInputIsRefused) {
  UIScene s;
  Graphic* g = UIScene::Box("o", s.root(), 0, 0, 10, 10)->AddComponent<Graphic>();
  const FieldInfo* color = Graphic::StaticType().FindField("color");
  ASSERT_NE(color, nullptr);
  // The colour is set from text through its reflected field. Spaces around the numbers are
  // accepted on the way in and are not written back.
  color->set(*g, Value("0.25, 0.5,1,0"));
  EXPECT_EQ(g->color(), (Color{0.25f, 0.5f, 1, 0}));
  EXPECT_EQ(color->get(*g).AsString(), "0.25,0.5,1,0");
  // The rows cover too few and too many parts, text that is no number, nan and a trailing comma. A
  // boxed integer is refused for its type instead, with a different error.
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,x,3,4", "1,2,3,nan", "1,2,3,4,"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(color->set(*g, Value(bad)), FormatError);
  }
  EXPECT_THROW(color->set(*g, Value(3)), InvalidCastError);

  VertexHelper vh;
  vh.AddVert({0, 0, 0}, Color::White(), {});
  EXPECT_THROW(vh.AddTriangle(0, 0, 1), ArgumentOutOfRangeError);
  EXPECT_THROW(vh.Vertex(1), IndexOutOfRangeError);

  auto texture = std::make_unique<Texture>(4, 4, std::vector<std::uint8_t>(64, 255));
  const Handle<Texture> t(texture.get());
  EXPECT_THROW(Sprite::Create(t, Rect{0, 0, 0, 4}), ArgumentOutOfRangeError);
  EXPECT_THROW(Sprite::Create(t, Rect{2, 0, 4, 4}), ArgumentOutOfRangeError) << "leaves the texture";
  // Left and right borders of 3 need 6 px, more than the 4 px the sprite is wide.
  EXPECT_THROW(Sprite::Create(t, Rect{0, 0, 4, 4}, {0.5f, 0.5f}, Vector4{3, 0, 3, 0}), ArgumentOutOfRangeError);
}

}  // namespace
