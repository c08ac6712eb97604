// A recycling list of 1,000 numbered cells, flicked with synthetic input and jumped to entry 500:
// in every frame each graphic that is drawn carries the mesh of its current content, and the
// picture equals a picture drawn after rebuilding everything from scratch.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/UiBox.h"
#include "ui/LoopScrollView.h"

using namespace render_test;
using test_support::Box;

namespace {


std::string Label(std::int32_t index) { return "第 " + std::to_string(index + 1) + " 项"; }

class RecycledCells : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = RequireFont();
    ASSERT_NE(font_, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
    installed_.emplace(font_.get());
    canvasObject_ = SceneObject::CreateWith<RectTransform>("Canvas");
    canvas_ = canvasObject_->AddComponent<Canvas>();
    events_ = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    Transform& root = canvasObject_->transform();
    Box("back", root, 0, 0, 1280, 720)->AddComponent<Image>()->SetColor({0.1f, 0.1f, 0.12f, 1});
    // The list's rect is canvas (340..940, 110..610); its viewport is 20 pixels inside.
    SceneObject* list = Box("list", root, 340, 110, 600, 500);
    list->AddComponent<Image>()->SetColor({0.25f, 0.25f, 0.3f, 1});
    scroll_ = list->AddComponent<ScrollRect>();
    scroll_->SetHorizontal(false);
    SceneObject* viewport = SceneObject::CreateWith<RectTransform>("Viewport", &list->transform());
    auto& vrt = static_cast<RectTransform&>(viewport->transform());
    vrt.SetAnchorMin({0, 0});
    vrt.SetAnchorMax({1, 1});
    vrt.SetSizeDelta({-40, -40});
    viewport->AddComponent<RectMask>();
    scroll_->SetViewport(&vrt);
    SceneObject* content = SceneObject::CreateWith<RectTransform>("Content", &viewport->transform());
    content_ = static_cast<RectTransform*>(&content->transform());
    content_->SetPivot({0, 1});
    scroll_->SetContent(content_);

    SceneObject* prefab = LabelledCellPrefab(root, 32);

    view_ = list->AddComponent<LoopScrollView>();
    view_->prefabGo = Handle<SceneObject>(prefab);
    view_->cellSize = {520, 80};
    view_->cellPadding = {0, 20};
    view_->rowCount = 1;
    view_->Show(1000, [](SceneObject* cell, std::int32_t index, const std::vector<Value>*) {
      cell->transform().Find("label")->sceneObject().GetComponent<Text>()->SetText(Label(index));
    }, std::nullopt, true);
    renderer_ = Renderer::CreateOffscreen(1280, 720);
  }

  // The graphics of the canvas that the renderer draws this frame.
  std::vector<Graphic*> Drawn() const {
    std::vector<Graphic*> drawn;
    for (Graphic* g : canvasObject_->GetComponentsInTree<Graphic>()) {
      if (g->IsActiveAndEnabled() && !g->culled()) drawn.push_back(g);
    }
    return drawn;
  }

  // Runs one frame, then checks what it draws: every drawn graphic's mesh is the one its content
  // builds now, each visible cell's label reads its own entry, and the picture equals one drawn
  // after every graphic was rebuilt. Returns the entries whose cells overlap the viewport.
  std::set<std::int32_t> StepAndCheck(const std::string& what) {
    t_.Step(1.0 / 60);
    renderer_->DrawFrame();
    const std::unique_ptr<Texture> shown = renderer_->Capture();
    std::set<std::int32_t> visible;
    for (Graphic* g : Drawn()) {
      EXPECT_FALSE(g->IsVerticesDirty()) << what << ": '" << g->sceneObject().name() << "' is drawn with a stale mesh";
      VertexHelper fresh;
      g->OnPopulateMesh(fresh);
      EXPECT_TRUE(fresh.Vertices() == g->mesh().Vertices() && fresh.Indices() == g->mesh().Indices())
          << what << ": '" << g->sceneObject().name() << "' is drawn with the mesh of earlier content";
      if (auto* text = dynamic_cast<Text*>(g)) {
        const std::optional<std::int32_t> index = view_->IndexOf(g->sceneObject().Parent());
        if (!index) continue;
        EXPECT_EQ(text->text(), Label(*index)) << what;
        visible.insert(*index);
      }
    }
    for (Graphic* g : canvasObject_->GetComponentsInTree<Graphic>()) g->SetAllDirty();
    canvas_->RebuildGraphics();
    renderer_->DrawFrame();
    const std::unique_ptr<Texture> rebuilt = renderer_->Capture();
    const PictureDiff d = Compare(*shown, *rebuilt, 0);
    EXPECT_EQ(d.over, 0) << what << ": the frame differs from the same screen rebuilt from scratch";
    return visible;
  }

  TestEngine t_;
  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> installed_;
  SceneObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
  EventSystem* events_ = nullptr;
  ScrollRect* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
  LoopScrollView* view_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// A drag upwards and a release: the list keeps moving on its inertia and cells scroll in at the
// bottom, taken from the free-cell queue and refilled, each drawn with its new label at once.
TEST_F(RecycledCells, AFlickDrawsEveryCellThatScrollsInWithItsOwnLabel) {
  StepAndCheck("before the flick");
  events_->Press(640, 200);
  std::set<std::int32_t> seen;
  float y = 200;
  for (int i = 0; i < 6; ++i) {
    y += 60;
    events_->Move(640, y);
    const auto visible = StepAndCheck("drag step " + std::to_string(i));
    seen.insert(visible.begin(), visible.end());
  }
  events_->Release(640, y);
  for (int i = 0; i < 90; ++i) {
    const auto visible = StepAndCheck("inertia frame " + std::to_string(i));
    seen.insert(visible.begin(), visible.end());
  }
  // The flick went well past the first cells, so recycled cells showed new entries.
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(*seen.rbegin(), 12) << "the flick scrolled far enough to recycle cells";
  EXPECT_LE(view_->GoList().size(), 9u) << "the list kept its small pool";
}

// Moving the content straight to entry 500: every cell is refilled and each shows its own entry in
// the first frame after the jump, and again after the list settles.
TEST_F(RecycledCells, AJumpToEntry500DrawsEveryCellWithItsNewLabel) {
  StepAndCheck("before the jump");
  // Half way down and back a little, so that the cells have been culled at the edges before.
  content_->SetAnchoredPosition({0, 250});
  StepAndCheck("part way");
  content_->SetAnchoredPosition({0, 500 * 100.0f});
  const auto visible = StepAndCheck("the frame of the jump");
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(*visible.begin(), 500);
  for (int i = 0; i < 5; ++i) StepAndCheck("after the jump " + std::to_string(i));
  content_->SetAnchoredPosition({0, 3 * 100.0f + 30});
  const auto back = StepAndCheck("the jump back");
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(*back.begin(), 3);
}

}  // namespace
