// What the software renderer draws: order, colour, textures, clipping, the canvas on the screen.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/IClipper.h"
#include "platform/ui/Image.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/UiBox.h"

using namespace render_test;

// The smallest clipping component: its rect transform's canvas bounds.
class BoxClipper : public Component, public IClipper {
  SHELL_OBJECT_TYPE(BoxClipper)

 public:
  // Corner 0 serves as the origin and corner 2, the opposite one, gives the extent: corners (20,
  // 20) and (120, 80) become a rect at (20, 20) of 100 x 60. Two corners describe the box only
  // while it is not rotated, so keep clippers in these tests axis-aligned.
  Rect CanvasClipRect() const override {
    const auto corners = static_cast<const RectTransform&>(transform()).GetWorldCorners();
    return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
  }
};
const TypeInfo& BoxClipper::StaticType() {
  // The type is defined once, on the first call; later calls return the same reference, so its
  // address can serve as the type's identity.
  static const TypeInfo& type = TypeRegistry::Instance().Define<BoxClipper, Component>("BoxClipper").Done();
  return type;
}

namespace {

// A 200x100 canvas drawn on a 200x100 screen: canvas (x, y) is screen (x, 99 - y).
struct Scene {
  // Declared first so that the engine exists before the constructor body creates scene objects,
  // and is destroyed only after the renderer.
  TestEngine t;
  SceneObject* canvasObject;
  Canvas* canvas;
  std::unique_ptr<Renderer> renderer;
  // `w` and `h` size the screen only; the canvas keeps its 200x100 reference. With the defaults
  // one canvas unit is one pixel, so tests can read sample points straight off the box
  // coordinates.
  explicit Scene(int w = 200, int h = 100) {
    canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetReferenceResolution({200, 100});
    renderer = Renderer::CreateOffscreen(w, h);
    // White makes a pixel that nothing covered read as exactly 255, 255, 255, and gives the
    // blending test a known colour underneath.
    renderer->SetBackground({255, 255, 255, 255});
  }
  static SceneObject* Box(const std::string& name, Transform& parent, float x, float y, float w, float h) {
    return test_support::Box(name, parent, x, y, w, h);
  }
  Image* Fill(const std::string& name, Transform& parent, float x, float y, float w, float h, Color c) {
    Image* image = Box(name, parent, x, y, w, h)->AddComponent<Image>();
    image->SetColor(c);
    return image;
  }
  Transform& root() { return canvasObject->transform(); }
  // The engine steps before the frame is drawn, so changes made since the last call go through an
  // update first. Each call advances the scene by one more step and hands the caller its own
  // captured picture.
  std::unique_ptr<Texture> Draw() {
    t.Step();
    renderer->DrawFrame();
    return renderer->Capture();
  }
};

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

TEST(Renderer, LaterSiblingsAndChildrenDrawOverEarlierOnes) {
  Scene s;
  s.Fill("a", s.root(), 0, 0, 100, 100, kRed);
  // Covers x 50 to 150, so x 75 lies in both boxes while x 25 belongs to "a" alone. The child
  // starts at 50 + 50 = 100 and is 20 wide and high, so screen (110, 90), which is canvas (110,
  // 9), falls inside it.
  Image* b = s.Fill("b", s.root(), 50, 0, 100, 100, kBlue);
  s.Fill("child", b->transform(), 50, 0, 20, 20, kGreen);
  const auto p = s.Draw();
  EXPECT_EQ(At(*p, 25, 50), Rgba(255, 0, 0));
  EXPECT_EQ(At(*p, 75, 50), Rgba(0, 0, 255)) << "the later sibling is on top";
  EXPECT_EQ(At(*p, 110, 90), Rgba(0, 255, 0)) << "a child is drawn over its parent";
  EXPECT_EQ(At(*p, 175, 50), Rgba(255, 255, 255));
  EXPECT_EQ(s.renderer->graphicsDrawn(), 3);
}

TEST(Renderer, InactiveObjectsDisabledGraphicsAndLowerCanvasesFollowTheRules) {
  Scene s;
  Image* hidden = s.Fill("hidden", s.root(), 0, 0, 50, 100, kRed);
  // Two separate switches are tried: here the whole object is inactive, below only the graphic
  // component is disabled. Either one must leave the white background showing.
  hidden->sceneObject().SetActive(false);
  Image* off = s.Fill("off", s.root(), 50, 0, 50, 100, kRed);
  off->SetEnabled(false);
  // A second root canvas with a higher order draws over the first, though it comes first.
  SceneObject* top = SceneObject::CreateWith<RectTransform>("Top");
  top->AddComponent<Canvas>()->SetReferenceResolution({200, 100});
  top->GetComponent<Canvas>()->SetSortingOrder(5);
  s.Fill("over", top->transform(), 100, 0, 50, 100, kGreen);
  // Spans x 100 to 200 while "over" stops at 150. The sample at 125 tests the overlap, and the one
  // at 175 shows that the lower canvas is drawn too.
  s.Fill("under", s.root(), 100, 0, 100, 100, kBlue);
  const auto p = s.Draw();
  EXPECT_EQ(At(*p, 25, 50), Rgba(255, 255, 255));
  EXPECT_EQ(At(*p, 75, 50), Rgba(255, 255, 255));
  EXPECT_EQ(At(*p, 125, 50), Rgba(0, 255, 0));
  EXPECT_EQ(At(*p, 175, 50), Rgba(0, 0, 255));
}

TEST(Renderer, VertexColourAndTintBlendOverWhatIsBelow) {
  Scene s;
  // Red at half alpha over white leaves green and blue at 255 * 0.5, about 128. The tinted box
  // keeps a colour alpha of 1, and its fade to 0.25 gives red and green 255 * 0.75, about 191.
  // Near absorbs the rounding.
  s.Fill("half", s.root(), 0, 0, 100, 100, {1, 0, 0, 0.5f});
  Image* tinted = s.Fill("tinted", s.root(), 100, 0, 100, 100, kBlue);
  tinted->CrossFadeAlpha(0.25f, 0, true);  // the tint, at once
  const auto p = s.Draw();
  EXPECT_TRUE(Near(At(*p, 50, 50), Rgba(255, 128, 128))) << std::hex << At(*p, 50, 50);
  EXPECT_TRUE(Near(At(*p, 150, 50), Rgba(191, 191, 255))) << std::hex << At(*p, 150, 50);
}

TEST(Renderer, TexturesAreSampledTheRightWayUp) {
  Scene s;
  // Four quadrants: top red, green; bottom blue, white (texture rows run top to bottom).
  constexpr int kSide = 8;
  std::vector<std::uint8_t> px;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool top = y < kSide / 2, left = x < kSide / 2;
      const std::uint32_t c = top ? (left ? Rgba(255, 0, 0) : Rgba(0, 255, 0)) : (left ? Rgba(0, 0, 255) : Rgba(255, 255, 255));
      // Channel 0 is the top byte of the packed colour, so the bytes go out in R, G, B, A order.
      for (int k = 0; k < 4; ++k) px.push_back(static_cast<std::uint8_t>(Channel(c, k)));
    }
  }
  Texture texture(kSide, kSide, px);
  auto sprite = Sprite::Create(texture);
  Image* image = s.Fill("pic", s.root(), 0, 0, 100, 100, Color::White());
  image->SetSprite(Handle<Sprite>(sprite.get()));
  s.Fill("dim", s.root(), 100, 0, 100, 100, Color::White())->SetSprite(Handle<Sprite>(sprite.get()));
  // Looked up by name because the chained call above did not keep the image. Its sample at (175,
  // 75) falls in the white quadrant, where the result is the tint alone: 0.5 * 255, about 128.
  s.canvasObject->transform().Find("dim")->sceneObject().GetComponent<Image>()->SetColor({0.5f, 0.5f, 0.5f, 1});
  const auto p = s.Draw();
  EXPECT_EQ(At(*p, 25, 25), Rgba(255, 0, 0)) << "top left";
  EXPECT_EQ(At(*p, 75, 25), Rgba(0, 255, 0)) << "top right";
  EXPECT_EQ(At(*p, 25, 75), Rgba(0, 0, 255)) << "bottom left";
  EXPECT_EQ(At(*p, 75, 75), Rgba(255, 255, 255)) << "bottom right";
  EXPECT_TRUE(Near(At(*p, 175, 75), Rgba(128, 128, 128))) << "the vertex colour tints the texture";
  // The counter is read after the first draw, so the checks below depend only on the difference
  // and not on how many uploads the first frame needed.
  const std::uint64_t uploads = s.renderer->textureUploads();
  s.Draw();
  EXPECT_EQ(s.renderer->textureUploads(), uploads) << "unchanged pixels are not uploaded again";
  const std::uint8_t black[4] = {0, 0, 0, 255};
  // Changes only the top-left texel. Eight texels over 100 pixels make each 12.5 wide, so (3, 3)
  // lies in the black one, while (25, 25) is in the third column and row, too far away for
  // filtering to mix black in.
  texture.WritePixels(0, 0, 1, 1, black);
  const auto again = s.Draw();
  EXPECT_EQ(s.renderer->textureUploads(), uploads + 1);
  EXPECT_EQ(At(*again, 3, 3), Rgba(0, 0, 0));
  EXPECT_EQ(At(*again, 25, 25), Rgba(255, 0, 0));
}

TEST(Renderer, ClippersCutTheGraphicsBelowThemAndNest) {
  Scene s;
  SceneObject* viewport = Scene::Box("viewport", s.root(), 20, 20, 100, 60);
  viewport->AddComponent<BoxClipper>();
  // The offset of -20 cancels the viewport's position, so the content covers the whole canvas and
  // each white sample is the clipper's doing.
  s.Fill("content", viewport->transform(), -20, -20, 200, 100, kRed);
  // On the canvas this spans x 70 to 100 and y -80 to 220, taller than the viewport. Nested
  // clipping must therefore leave the intersection, x 70 to 100 by y 20 to 80, for the oversized
  // blue box inside.
  SceneObject* inner = Scene::Box("inner", viewport->transform(), 50, -100, 30, 300);
  inner->AddComponent<BoxClipper>();
  s.Fill("deep", inner->transform(), -100, 0, 300, 300, kBlue);
  // Sits at canvas (0, 0) to (10, 10), wholly outside the viewport's clip, so it can appear only
  // if clipping skips it.
  Image* free = s.Fill("free", viewport->transform(), -20, -20, 10, 10, kGreen);
  free->SetMaskable(false);
  const auto p = s.Draw();
  EXPECT_EQ(At(*p, 30, 50), Rgba(255, 0, 0)) << "inside the viewport";
  EXPECT_EQ(At(*p, 10, 50), Rgba(255, 255, 255)) << "left of the viewport";
  EXPECT_EQ(At(*p, 150, 50), Rgba(255, 255, 255)) << "right of the viewport";
  EXPECT_EQ(At(*p, 30, 10), Rgba(255, 255, 255)) << "above the viewport";
  EXPECT_EQ(At(*p, 80, 50), Rgba(0, 0, 255)) << "inside both clippers";
  EXPECT_EQ(At(*p, 110, 50), Rgba(255, 0, 0)) << "outside the inner clipper";
  EXPECT_EQ(At(*p, 5, 95), Rgba(0, 255, 0)) << "a graphic that is not maskable is not clipped";
}

TEST(Renderer, AGraphicsOwnClipRectClipsIt) {
  Scene s;
  Image* image = s.Fill("clipped", s.root(), 0, 0, 200, 100, kRed);
  // The image has no clipper above it, so this rect alone has to cut away the right half.
  image->SetClipRect(Rect{0, 0, 100, 100}, true);
  const auto p = s.Draw();
  EXPECT_EQ(At(*p, 50, 50), Rgba(255, 0, 0));
  EXPECT_EQ(At(*p, 150, 50), Rgba(255, 255, 255));
}

TEST(Renderer, TheCanvasIsStretchedOverTheScreenWithYUp) {
  // Both axes are stretched separately: x by 400 / 200 = 2 and y by 300 / 100 = 3. The 100 x 50
  // box therefore fills screen x 0 to 200 and y 150 to 300, and the samples sit 10 pixels either
  // side of its right and top edges.
  Scene s(400, 300);
  s.Fill("bottomLeft", s.root(), 0, 0, 100, 50, kRed);
  const auto p = s.Draw();
  ASSERT_EQ(p->width(), 400);
  ASSERT_EQ(p->height(), 300);
  EXPECT_EQ(At(*p, 10, 290), Rgba(255, 0, 0)) << "canvas bottom-left is the screen's bottom-left";
  EXPECT_EQ(At(*p, 190, 160), Rgba(255, 0, 0));
  EXPECT_EQ(At(*p, 210, 160), Rgba(255, 255, 255));
  EXPECT_EQ(At(*p, 190, 140), Rgba(255, 255, 255));
  // The inverse mapping: x is 200 / 2 = 100, and y is flipped before scaling, (300 - 150) / 3 =
  // 50.
  const Vector2 c = s.renderer->ScreenToCanvas(200, 150);
  EXPECT_FLOAT_EQ(c.x, 100);
  EXPECT_FLOAT_EQ(c.y, 50);
}

TEST(Renderer, RotatedAndScaledTransformsMoveTheMesh) {
  Scene s;
  // With zero size the object is a single point at canvas (100, 50), and its child bar is centred
  // on it, so the rotation turns the bar about its own middle.
  SceneObject* pivot = Scene::Box("pivot", s.root(), 100, 50, 0, 0);
  Image* bar = s.Fill("bar", pivot->transform(), -40, -5, 80, 10, kRed);
  pivot->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  static_cast<void>(bar);
  const auto p = s.Draw();
  // Canvas y 50 is screen row 49, so this point is 30 above the centre, reached only by the
  // upright bar. The next sample, 30 to the right, would be red if the bar were still lying flat.
  EXPECT_EQ(At(*p, 100, 49 - 30), Rgba(255, 0, 0)) << "the bar now stands upright";
  EXPECT_EQ(At(*p, 130, 49), Rgba(255, 255, 255));
}

}  // namespace

namespace {

// A 2 x 2 texture stretched over 100 x 100 pixels is filtered: between the texel centres the
// colours blend instead of jumping, and the corners keep their texel's colour.
TEST(Renderer, StretchedTexturesAreFilteredLinearly) {
  Scene s;
  std::vector<std::uint8_t> px = {0, 0, 0, 255, 255, 255, 255, 255,    // top: black, white
                                  255, 255, 255, 255, 0, 0, 0, 255};  // bottom: white, black
  Texture texture(2, 2, px);
  auto sprite = Sprite::Create(texture);
  s.Fill("pic", s.root(), 0, 0, 100, 100, Color::White())->SetSprite(Handle<Sprite>(sprite.get()));
  const auto p = s.Draw();
  // The texel centres fall at 25 and 75 pixels. Outside them there is no further texel to blend
  // with, so the corners stay close to pure black and white; the tolerance leaves room for small
  // filtering differences.
  EXPECT_TRUE(Near(At(*p, 2, 2), Rgba(0, 0, 0), 12)) << std::hex << At(*p, 2, 2);
  EXPECT_TRUE(Near(At(*p, 97, 2), Rgba(255, 255, 255), 12)) << std::hex << At(*p, 97, 2);
  // Halfway between the two top texels the grey is in the middle, and it climbs steadily.
  const int middle = Channel(At(*p, 50, 2), 0);
  EXPECT_NEAR(middle, 128, 40);
  // Below any channel value, so the first pixel passes the check and counts as one step. A hard
  // edge would then give just two steps, whereas a ramp of 255 over 50 pixels changes by about 5
  // at each pixel.
  int previous = -1;
  int steps = 0;
  for (int x = 25; x <= 75; ++x) {
    const int v = Channel(At(*p, x, 2), 0);
    EXPECT_GE(v, previous) << "x " << x;
    steps += v != previous ? 1 : 0;
    previous = v;
  }
  EXPECT_GT(steps, 20) << "a smooth ramp, not two blocks";
}

}  // namespace

namespace {

// Mirrored uvs (a quad whose u runs right to left) still draw through the filtered copy, mirrored;
// a quad with a colour gradient keeps its vertex colours.
class MirroredImage : public Image {
  SHELL_OBJECT_TYPE(MirroredImage)

 public:
  // Replaces the mesh of Image altogether and does not call the base. Positions come from the
  // rect's own edges, so the quads fit wherever the pivot lies.
  void OnPopulateMesh(VertexHelper& vh) override {
    vh.Clear();
    const Rect r = rectTransform()->rect();
    const Color c = color();
    const Color dark{0, 0, 0, 1};
    // Left half: u falls from 1 at the left edge to 0 in the middle, which mirrors the sprite.
    vh.AddQuad({{{r.xMin(), r.yMin(), 0}, c, {1, 0}},
                {{r.xMin(), r.yMax(), 0}, c, {1, 1}},
                {{r.xMin() + r.width / 2, r.yMax(), 0}, c, {0, 1}},
                {{r.xMin() + r.width / 2, r.yMin(), 0}, c, {0, 0}}});
    // Right half: u runs the normal way, but the two right-hand vertices are black, so the image's
    // colour fades out towards that edge.
    vh.AddQuad({{{r.xMin() + r.width / 2, r.yMin(), 0}, c, {0, 0}},
                {{r.xMin() + r.width / 2, r.yMax(), 0}, c, {0, 1}},
                {{r.xMax(), r.yMax(), 0}, dark, {1, 1}},
                {{r.xMax(), r.yMin(), 0}, dark, {1, 0}}});
  }
};

}  // namespace

const TypeInfo& MirroredImage::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<MirroredImage, Image>("MirroredImage").Done();
  return type;
}

namespace {

TEST(Renderer, MirroredQuadsAndColourGradientsDrawAsBuilt) {
  Scene s;
  // Left half red, right half green, one row.
  std::vector<std::uint8_t> px;
  // With a single row, v has no influence and only the direction of u decides which colour appears
  // where.
  for (int x = 0; x < 8; ++x) {
    const std::uint32_t c = x < 4 ? Rgba(255, 0, 0) : Rgba(0, 255, 0);
    for (int k = 0; k < 4; ++k) px.push_back(static_cast<std::uint8_t>(Channel(c, k)));
  }
  Texture texture(8, 1, px);
  auto sprite = Sprite::Create(texture);
  auto* image = Scene::Box("pic", s.root(), 0, 0, 200, 100)->AddComponent<MirroredImage>();
  image->SetSprite(Handle<Sprite>(sprite.get()));
  const auto p = s.Draw();
  // Each quad is 100 pixels wide, so x 5 samples u near 0.95, the green end, and x 95 samples u
  // near 0.05, the red end.
  EXPECT_TRUE(Near(At(*p, 5, 50), Rgba(0, 255, 0), 8)) << "mirrored: green on the left " << std::hex << At(*p, 5, 50);
  EXPECT_TRUE(Near(At(*p, 95, 50), Rgba(255, 0, 0), 8)) << std::hex << At(*p, 95, 50);
  // The second quad darkens towards the right: red at its left edge, near black at its right.
  EXPECT_GT(Channel(At(*p, 102, 50), 0), 200) << std::hex << At(*p, 102, 50);
  // Green is the channel to test here because u is near 1. About 97% of the way across, the fade
  // leaves roughly 3% of 255, well under 40; without the gradient it would be close to 255.
  EXPECT_LT(Channel(At(*p, 197, 50), 1), 40) << std::hex << At(*p, 197, 50);
}

}  // namespace
