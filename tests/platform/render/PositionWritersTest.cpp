// Every way of writing a UI object's local position places it: the position reads back, the
// object is drawn there, a click there reaches it, and the place survives a resize of its parent
// and of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "script/bindings/BindingTable.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/UITestSupport.h"
#include "ui/TweenPosition.h"
#include "ui/UGUITools.h"
#include "ui/UIGridContainer.h"
#include "ui/UIWidgetTypes.h"

using namespace render_test;

namespace {

// A 1280x720 canvas on a 1280x720 screen with a 600x400 panel centred on it: the panel's local
// origin is canvas (640, 360).
class PositionWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    UIWidgetTypes::RegisterAll();
    UIProbe::Journal().clear();
    canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
    canvasObject->AddComponent<Canvas>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    panel = SceneObject::CreateWith<RectTransform>("Panel", &canvasObject->transform());
    PanelRect().SetSizeDelta({600, 400});
    renderer = Renderer::CreateOffscreen(1280, 720);
    renderer->SetBackground({255, 255, 255, 255});
  }

  RectTransform& PanelRect() { return static_cast<RectTransform&>(panel->transform()); }

  // A 100x100 red square with a click probe, centred anchors and pivot, made under `parent`.
  static SceneObject* Square(const std::string& name, Transform& parent) {
    SceneObject* o = SceneObject::CreateWith<RectTransform>(name, &parent);
    o->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    o->AddComponent<UIProbe>()->label = name;
    return o;
  }

  std::unique_ptr<Texture> Draw() {
    t.Step(0.02);
    renderer->DrawFrame();
    return renderer->Capture();
  }

  // Whether the canvas point (x, y up) is drawn red.
  static bool RedAt(const Texture& picture, float x, float y) {
    return At(picture, static_cast<int>(x), static_cast<int>(719 - y)) == Rgba(255, 0, 0);
  }

  // The square's centre in the canvas must be `centre`: drawn there, clicked there, and not drawn
  // 60 pixels beside it on either axis (the square is 100 wide).
  void ExpectAt(SceneObject* square, Vector2 centre, const std::string& what) {
    const auto picture = Draw();
    EXPECT_TRUE(RedAt(*picture, centre.x, centre.y)) << what << ": not drawn at its centre";
    EXPECT_TRUE(RedAt(*picture, centre.x - 45, centre.y + 45)) << what << ": top-left corner missing";
    EXPECT_FALSE(RedAt(*picture, centre.x - 60, centre.y)) << what << ": drawn left of its place";
    EXPECT_FALSE(RedAt(*picture, centre.x + 60, centre.y)) << what << ": drawn right of its place";
    EXPECT_FALSE(RedAt(*picture, centre.x, centre.y + 60)) << what << ": drawn above its place";
    EXPECT_FALSE(RedAt(*picture, centre.x, centre.y - 60)) << what << ": drawn below its place";
    UIProbe::Journal().clear();
    EventSystem::Current()->Click(centre.x + 40, centre.y - 40);
    t.Step(0.02);
    const auto events = UIProbe::Take();
    EXPECT_NE(std::find(events.begin(), events.end(), square->name() + ":click"), events.end())
        << what << ": a click at its place missed it";
  }

  // Public for the writers of the table below.
 public:
  TestEngine t;
  SceneObject* canvasObject = nullptr;
  SceneObject* panel = nullptr;
  std::unique_ptr<Renderer> renderer;
};

struct WriterCase {
  const char* name;
  Vector3 expected;  // the local position in the panel the writer leaves
  // Writes the position of a square; returns the square that was placed (a writer may make it).
  std::function<SceneObject*(PositionWriters& f, SceneObject* square)> write;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class PositionWriter : public PositionWriters, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(PositionWriter, PlacesTheObjectWhereItWasToldAndKeepsItThere) {
  const WriterCase& c = GetParam();
  // Made elsewhere first (under the canvas, 300 pixels left of its centre), so that a writer that
  // changes nothing but the read-back value is caught by the picture and the click.
  SceneObject* square = Square("sq", canvasObject->transform());
  static_cast<RectTransform&>(square->transform()).SetAnchoredPosition({-300, 200});
  if (std::string(c.name) != "tree tools SetParent" && std::string(c.name) != "tree tools AddChild") {
    static_cast<RectTransform&>(square->transform()).SetParent(&panel->transform(), true);
  }
  SceneObject* placed = c.write(*this, square);
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->transform().Parent(), &panel->transform());
  const Vector2 centre{640 + c.expected.x, 360 + c.expected.y};

  EXPECT_EQ(placed->transform().LocalPosition(), c.expected) << "read back";
  ExpectAt(placed, centre, "after the write");

  PanelRect().SetSizeDelta({800, 500});
  static_cast<RectTransform&>(placed->transform()).SetSizeDelta({110, 110});
  EXPECT_EQ(placed->transform().LocalPosition(), c.expected) << "read back after the resizes";
  ExpectAt(placed, centre, "after the resizes");
}

SceneObject* RunScript(SceneObject* square, const std::string& code) {
  RegisterBindingTable();
  auto domain = NewDomain();
  domain->Push(Value(Handle<Object>(square)));
  lua_setglobal(domain->State(), "square");
  domain->LoadModule(code, "writer");
  return square;
}

const WriterCase kWriters[] = {
    {"script localPosition", {150, -80, 0},
     [](PositionWriters&, SceneObject* sq) {
       return RunScript(sq, "square.transform.localPosition = Vector3.new(150, -80, 0)");
     }},
    {"script position", {150, -80, 0},
     [](PositionWriters&, SceneObject* sq) {
       return RunScript(sq, "square.transform.position = Vector3.new(790, 280, 0)");
     }},
    {"TweenPosition local", {150, -80, 0},
     [](PositionWriters& f, SceneObject* sq) {
       TweenPosition::Begin(sq, 0.1f, {150, -80, 0});
       for (int i = 0; i < 8; ++i) f.t.Step(0.02);
       return sq;
     }},
    {"TweenPosition world", {150, -80, 0},
     [](PositionWriters& f, SceneObject* sq) {
       TweenPosition::Begin(sq, 0.1f, {790, 280, 0}, true);
       for (int i = 0; i < 8; ++i) f.t.Step(0.02);
       return sq;
     }},
    {"tree tools SetParent", {0, 0, 0},
     [](PositionWriters& f, SceneObject* sq) {
       UGUITools::SetParent(&f.panel->transform(), sq);
       return sq;
     }},
    {"tree tools AddChild", {0, 0, 0},
     [](PositionWriters& f, SceneObject* sq) {
       SceneObject* clone = UGUITools::AddChild(f.panel, sq);
       f.t.engine->Destroy(sq);
       return clone;
     }},
    {"grid clone by localPosition", {150, -80, 0},
     [](PositionWriters& f, SceneObject* sq) {
       auto* grid = f.panel->AddComponent<UIGridContainer>();
       sq->SetActive(false);
       grid->tempObj = Handle<SceneObject>(sq);
       grid->SetMaxCount(2);
       SceneObject* clone = grid->controlList[1].get();
       clone->SetActive(true);
       clone->SetName("sq");
       clone->transform().SetLocalPosition({150, -80, 0});
       return clone;
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, PositionWriter, ::testing::ValuesIn(kWriters), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST_F(PositionWriters, PlainTransformsKeepTheWrittenValueAndZGoesToTheLocalPosition) {
  SceneObject* plain = SceneObject::Create("plain");
  plain->transform().SetLocalPosition({7, 8, 9});
  EXPECT_EQ(plain->transform().LocalPosition(), (Vector3{7, 8, 9}));
  SceneObject* square = Square("sq", panel->transform());
  square->transform().SetLocalPosition({10, 20, 5});
  EXPECT_EQ(square->transform().LocalPosition(), (Vector3{10, 20, 5}));
  EXPECT_EQ(static_cast<RectTransform&>(square->transform()).anchoredPosition(), (Vector2{10, 20}));
  // A root canvas covers the screen wherever it is told to go.
  canvasObject->transform().SetLocalPosition({50, 50, 0});
  EXPECT_EQ(canvasObject->transform().LocalPosition(), (Vector3{640, 360, 0}));
}

}  // namespace
