// The scene-tree helpers: creating, destroying, activation, layers, searches, calls by name, the
// key captions and the small value helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Image.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/UGUITools.h"
#include "ui/TweenScale.h"
#include "ui/UIImage.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// GoogleTest builds a new fixture for each test, so `frames` gives every TEST_F its own engine and
// is in place before SetUp runs. Objects made in one test are therefore not shared with the next.
class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    UIWidgetTypes::RegisterAll();
    // The returned types are dropped: these two calls are made for their effect, before any test
    // looks the probes up by type or by name.
    MessageProbe::StaticType();
    DerivedProbe::StaticType();
    // The journal is reached through a static function and outlives a single test. Clearing it
    // lets the first Take() of a test return that test's own calls and nothing left over.
    MessageProbe::Journal().clear();
  }
  TestEngine frames;
};

TEST(ToolsKeys, TheKeyListAndTheCaptionTable) {
  const std::vector<KeyCode>& keys = UGUITools::keys();
  ASSERT_EQ(keys.size(), 145u);
  EXPECT_EQ(keys.front(), KeyCode::Backspace);
  EXPECT_EQ(keys.back(), KeyCode::JoystickButton19);
  // Compares the enum values by number, so the list has to stay in ascending key code order, from
  // Backspace at the front to JoystickButton19 at the back.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // The key list and the caption table are separate. Code 323 is left out of the list here, yet
  // the table below still expects the caption "M0" for it.
  for (int mouse : {323, 324, 325}) EXPECT_EQ(std::count(keys.begin(), keys.end(), static_cast<KeyCode>(mouse)), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyCode::Mouse6), 1);

  // Long runs are checked at their two ends, such as 97 "A" with 122 "Z" and 282 "F1" with 296
  // "F15". Several codes may share a caption: 13 and 271 both give "NT", 42 and 268 both give "*".
  // Digits are the exception, since 48 gives "0" but 256 gives "K0", so a caption does not always
  // lead back to one key.
  const std::pair<int, const char*> captions[] = {
      {8, "BS"},    {9, "Tab"},   {12, "Clr"},  {13, "NT"},     {271, "NT"},   {19, "PS"},    {27, "Esc"},
      {32, "SP"},   {33, "!"},    {34, "\""},   {35, "#"},      {36, "$"},     {38, "&"},     {39, "'"},
      {40, "("},    {41, ")"},    {44, ","},    {58, ":"},      {59, ";"},     {60, "<"},     {62, ">"},
      {63, "?"},    {64, "@"},    {91, "["},    {92, "\\"},     {93, "]"},     {94, "^"},     {95, "_"},
      {96, "`"},    {42, "*"},    {268, "*"},   {43, "+"},      {270, "+"},    {45, "-"},     {269, "-"},
      {46, "."},    {266, "."},   {47, "/"},    {267, "/"},     {61, "="},     {272, "="},    {48, "0"},
      {57, "9"},    {97, "A"},    {122, "Z"},   {127, "Del"},   {256, "K0"},   {265, "K9"},   {273, "UP"},
      {274, "DN"},  {275, "RT"},  {276, "LT"},  {277, "Ins"},   {278, "Home"}, {279, "End"},  {280, "PU"},
      {281, "PD"},  {282, "F1"},  {296, "F15"}, {300, "Num"},   {301, "Cap"},  {302, "Scr"},  {303, "RS"},
      {304, "LS"},  {305, "RC"},  {306, "LC"},  {307, "RA"},    {308, "LA"},   {323, "M0"},   {329, "M6"},
      {330, "(A)"}, {331, "(B)"}, {332, "(X)"}, {333, "(Y)"},   {334, "(RB)"}, {335, "(LB)"}, {336, "(Back)"},
      {337, "(Start)"}, {338, "(LS)"}, {339, "(RS)"}, {340, "J10"}, {349, "J19"},
  };
  for (const auto& [code, caption] : captions) {
    // The caption is wrapped in an optional string so that the text is compared, not the pointer.
    // The streamed code number tells which row failed.
    EXPECT_EQ(UGUITools::KeyToCaption(static_cast<KeyCode>(code)), std::optional<std::string>(caption)) << code;
  }
  // Mostly the neighbours of captioned codes: 123 follows 122, 255 precedes 256, 297 follows 296,
  // 350 follows 349. A code without a caption gives nullopt, not an empty string, so callers can
  // tell the two apart.
  for (int none : {0, 37, 65, 90, 123, 128, 255, 297, 299, 309, 322, 350, -1}) {
    EXPECT_EQ(UGUITools::KeyToCaption(static_cast<KeyCode>(none)), std::nullopt) << none;
  }
  EXPECT_EQ(UGUITools::WAIT_TIME, 3.0f);
  EXPECT_EQ(UGUITools::RECONNECT_NUM, 3);
  EXPECT_EQ(UGUITools::DISCONNECT_CHECK, 118);
}

TEST(ToolsValues, NamesSplittingRoundingAndCorners) {
  // This test runs without the fixture, so it has to register the widget types itself before it
  // asks for their names.
  UIWidgetTypes::RegisterAll();
  EXPECT_EQ(UGUITools::GetTypeName<UIImage>(), "Image");
  // UIImage and Image both answer "Image", so the name alone does not tell the two types apart.
  EXPECT_EQ(UGUITools::GetTypeName<Image>(), "Image");
  EXPECT_EQ(UGUITools::GetTypeName<Transform>(), "Transform");
  // The cast gives the null a pointer type, which selects the overload taking an object. The two
  // helpers spell a missing object differently: "Null" here and "<null>" from GetFuncName.
  EXPECT_EQ(UGUITools::GetTypeName(static_cast<const Object*>(nullptr)), "Null");
  EXPECT_EQ(UGUITools::GetFuncName(nullptr, "Run"), "<null>");

  // Empty pieces are kept, so n separators give n + 1 pieces: the three underscores in "a__b_c"
  // give four, the second one empty. Empty or absent input gives nullopt instead of a list holding
  // one empty string.
  EXPECT_EQ(UGUITools::SplitString("a__b_c"), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(UGUITools::SplitString("_"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(UGUITools::SplitString(""), std::nullopt);
  EXPECT_EQ(UGUITools::SplitString(std::nullopt), std::nullopt);

  // Ties go to the even neighbour: 0.5 becomes 0, 1.5 becomes 2 and 2.5 becomes 2. Rounding halves
  // away from zero, as std::round does, would give 1 and 3 for the first and last of these and
  // fail here.
  EXPECT_EQ(UGUITools::Round({0.5f, 1.5f, -1.5f}), (Vector3{0, 2, -2}));
  EXPECT_EQ(UGUITools::Round({2.5f, 3.5f, -2.5f}), (Vector3{2, 4, -2}));
  EXPECT_EQ(UGUITools::Round({0.49f, -0.51f, 7}), (Vector3{0, -1, 7}));
  const auto corners = UGUITools::Coords(2, 3);
  // The first argument is the extent along y and the second the extent along x. Coords(2, 3)
  // starts at the origin, goes up to y = 2, across to x = 3 and back down to y = 0, with z at 1
  // throughout. The order matters, because ElementsAre compares position by position.
  EXPECT_THAT(corners, ElementsAre(Vector3{0, 0, 1}, Vector3{0, 2, 1}, Vector3{3, 2, 1}, Vector3{3, 0, 1}));
  EXPECT_EQ(UGUITools::screenSize(), (Vector2{1280, 720}));
}

TEST_F(Tools, FuncNamesOfLiveObjects) {
  auto* probe = SceneObject::Create("P")->AddComponent<MessageProbe>();
  EXPECT_EQ(UGUITools::GetFuncName(probe, ""), "MessageProbe");
  // An empty and an absent method name are treated alike: the type name comes back without a
  // trailing slash.
  EXPECT_EQ(UGUITools::GetFuncName(probe, std::nullopt), "MessageProbe");
  EXPECT_EQ(UGUITools::GetFuncName(probe, "Ping"), "MessageProbe/Ping");
  EXPECT_EQ(UGUITools::GetTypeName(probe), "MessageProbe");
  // The engine's own Destroy shows its effect at once, with no Step() in between.
  // UGUITools::Destroy, tested further down, leaves the object live until the frame ends.
  Engine::Current().Destroy(probe);
  EXPECT_EQ(UGUITools::GetTypeName(probe), "Null") << "destroyed counts as missing";
}

TEST_F(Tools, AddChildResetsThePlacementAndTakesTheParentsLayer) {
  SceneObject* parent = SceneObject::Create("Parent");
  // The parent gets a layer, position and scale that differ from the defaults, so the checks can
  // tell what the child inherits (the layer) from what is reset (position, rotation and scale).
  parent->SetLayer(5);
  parent->transform().SetLocalPosition({10, 10, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  SceneObject* child = UGUITools::AddChild(parent);
  EXPECT_EQ(child->Parent(), parent);
  EXPECT_EQ(child->layer(), 5);
  EXPECT_EQ(child->transform().LocalPosition(), (Vector3{0, 0, 0}));
  EXPECT_EQ(child->transform().LocalScale(), Vector3::One());
  EXPECT_EQ(child->transform().LocalRotation(), Quaternion::Identity());
  // A null parent is accepted and gives an object at the top of the tree.
  EXPECT_EQ(UGUITools::AddChild(nullptr)->Parent(), nullptr);

  // The typed form names the new object after the component type and returns the component, not
  // the object.
  MessageProbe* typed = UGUITools::AddChild<MessageProbe>(parent);
  EXPECT_EQ(typed->sceneObject().name(), "MessageProbe");
  EXPECT_EQ(typed->sceneObject().Parent(), parent);

  SceneObject* prefab = SceneObject::Create("Prefab");
  // A position other than zero shows that the clone's placement is reset and not copied from the
  // prefab, while its components do come along.
  prefab->transform().SetLocalPosition({4, 4, 4});
  AddRecorder(prefab, "clone");
  SceneObject* clone = UGUITools::AddChild(parent, prefab);
  EXPECT_EQ(clone->Parent(), parent);
  EXPECT_EQ(clone->transform().LocalPosition(), (Vector3{0, 0, 0}));
  EXPECT_NE(clone->GetComponent<Recorder>(), nullptr);
}

TEST_F(Tools, SetParentFormsKeepOrResetThePosition) {
  SceneObject* p = SceneObject::Create("P");
  p->transform().SetLocalPosition({5, 0, 0});
  SceneObject* c = SceneObject::Create("C");
  c->transform().SetLocalPosition({7, 0, 0});
  c->transform().SetLocalScale({3, 3, 3});
  // The child stood at x = 7 in the world and the parent stands at x = 5, so keeping the world
  // position leaves a local x of 7 - 5 = 2. The scale is not kept: it goes from 3 back to 1.
  UGUITools::SetPTransformParent(&p->transform(), &c->transform());
  EXPECT_EQ(c->Parent(), p);
  EXPECT_EQ(c->transform().LocalPosition(), (Vector3{2, 0, 0})) << "the world placement is kept";
  EXPECT_EQ(c->transform().LocalScale(), Vector3::One());
  SceneObject* d = SceneObject::Create("D");
  d->transform().SetLocalPosition({7, 0, 0});
  // This form zeroes the local position, so D moves from x = 7 onto its parent instead of staying
  // where it was.
  UGUITools::SetParent(&p->transform(), d);
  EXPECT_EQ(d->transform().LocalPosition(), (Vector3{0, 0, 0}));
}

TEST_F(Tools, DestroyingLeavesTheParentAtOnceAndFreesAtTheEndOfTheFrame) {
  SceneObject* parent = SceneObject::Create("Parent");
  std::vector<Handle<SceneObject>> children;
  // Handles are kept instead of raw pointers because the children are asked about again after
  // Step() has freed them, and a handle can still answer IsMissing() then.
  for (int i = 0; i < 3; ++i) children.emplace_back(SceneObject::Create("c" + std::to_string(i), &parent->transform()));
  UGUITools::DestroyChildren(&parent->transform());
  EXPECT_EQ(parent->ChildCount(), 0);
  for (int i = 0; i < 3; ++i) {
    // Out of the parent, but live until the end of the frame.
    ASSERT_FALSE(children[static_cast<std::size_t>(i)].IsMissing());
    EXPECT_EQ(children[static_cast<std::size_t>(i)]->name(), "c" + std::to_string(i));
    EXPECT_EQ(children[static_cast<std::size_t>(i)]->Parent(), nullptr);
  }
  frames.Step();
  EXPECT_EQ(parent->ChildCount(), 0);
  for (const auto& c : children) EXPECT_TRUE(c.IsMissing());

  SceneObject* one = SceneObject::Create("one", &parent->transform());
  UGUITools::Destroy(&one->transform());  // a transform destroys its whole object
  EXPECT_EQ(parent->ChildCount(), 0);
  auto* probe = parent->AddComponent<MessageProbe>();
  UGUITools::Destroy(probe);  // a component goes by itself
  EXPECT_TRUE(parent->IsAlive());
  EXPECT_EQ(parent->GetComponent<MessageProbe>(), probe) << "until the end of the frame";
  // All three forms accept null and do nothing, so callers need no check of their own.
  UGUITools::Destroy(nullptr);
  UGUITools::DestroyImmediate(nullptr);
  UGUITools::DestroyChildren(nullptr);
  // Taken before the destruction, so that the object's end can still be observed once the raw
  // pointer is no longer usable.
  Handle<SceneObject> held(parent);
  UGUITools::DestroyImmediate(parent);
  EXPECT_TRUE(parent->IsAlive()) << "this is never the editor: the end of the frame";
  frames.Step();
  EXPECT_TRUE(held.IsMissing());
}

namespace {
// The Disabled and Destroying entries of a journal, in order.
std::vector<std::string> EndSteps(const std::vector<std::string>& journal) {
  std::vector<std::string> kept;
  for (const std::string& entry : journal) {
    // The colon belongs to the suffix, so the whole step name has to match whatever label stands
    // before it. Every other kind of entry is dropped.
    if (entry.ends_with(":Disabled") || entry.ends_with(":Destroying")) kept.push_back(entry);
  }
  return kept;
}

// Writes its steps into the recorder journal; its Destroying step destroys another object and
// destroys its own object again, which is already going.
class DestroyingChain : public Recorder {
 public:
  // In the test below two of these point at each other, so the target may already be going when
  // this object's Destroying step runs.
  Handle<Object> other;

 protected:
  void Destroying() override {
    // The base runs first so that this object's own entry reaches the journal before the
    // destruction it sets off: "first:Destroying" has to stand ahead of "second:Disabled".
    Recorder::Destroying();
    UGUITools::Destroy(other.get());
    UGUITools::Destroy(&sceneObject());
    UGUITools::DestroyImmediate(this);
  }
};
}  // namespace

TEST_F(Tools, ADestroyedObjectStaysLiveUntilTheEndOfTheFrameThenGoesOnce) {
  // Parent P holds child C (recorder "c") and C holds grandchild G (recorder "g"); P has recorder "p".
  struct Tree {
    // These raw pointers serve only to build the tree and start the destruction. After the frame
    // ends, the checks on C and G go through handles.
    SceneObject* p;
    SceneObject* c;
    SceneObject* g;
    Recorder* cRecorder;
  };
  const struct {
    const char* name;
    // Returning a handle to the base type lets one loop check cases that destroy an object and the
    // case that destroys a component.
    std::function<Handle<Object>(const Tree&)> destroy;  // answers the object destroyed
    int parentChildrenAfter;                             // P's children in the same frame
    int parentChildrenAtTheEnd;                          // and after it
    std::vector<std::string> steps;                      // Disabled/Destroying at the end of the frame
  } cases[] = {
      {"an object", [](const Tree& t) { UGUITools::Destroy(t.c); return Handle<Object>(t.c); }, 0, 0,
       {"c:Disabled", "g:Disabled", "c:Destroying", "g:Destroying"}},
      {"an object through its transform",
       [](const Tree& t) { UGUITools::Destroy(&t.c->transform()); return Handle<Object>(t.c); }, 0, 0,
       {"c:Disabled", "g:Disabled", "c:Destroying", "g:Destroying"}},
      {"an object twice",
       [](const Tree& t) {
         // Repeated requests collapse into one: the expected steps are the same as for a single
         // call, with no entry doubled.
         UGUITools::Destroy(t.c);
         UGUITools::Destroy(t.c);
         UGUITools::DestroyImmediate(t.c);
         return Handle<Object>(t.c);
       },
       0, 0, {"c:Disabled", "g:Disabled", "c:Destroying", "g:Destroying"}},
      {"the child, then its parent",
       [](const Tree& t) {
         // G leaves C at once, so at the end of the frame it is no longer part of C's subtree.
         // Each object finishes both of its steps alone, in the order of the calls.
         UGUITools::Destroy(t.g);
         UGUITools::Destroy(t.c);
         return Handle<Object>(t.c);
       },
       0, 0, {"g:Disabled", "g:Destroying", "c:Disabled", "c:Destroying"}},
      {"the parent, then its child",
       [](const Tree& t) {
         // Even after C has been destroyed, the second call still takes G out of it. That changes
         // the order from c, g, c, g to both steps of c followed by both steps of g.
         UGUITools::Destroy(t.c);
         UGUITools::Destroy(t.g);
         return Handle<Object>(t.c);
       },
       0, 0, {"c:Disabled", "c:Destroying", "g:Disabled", "g:Destroying"}},
      {"DestroyImmediate, which leaves it in place",
       [](const Tree& t) { UGUITools::DestroyImmediate(t.c); return Handle<Object>(t.c); }, 1, 0,
       {"c:Disabled", "g:Disabled", "c:Destroying", "g:Destroying"}},
      {"a component by itself",
       [](const Tree& t) { UGUITools::Destroy(t.cRecorder); return Handle<Object>(t.cRecorder); }, 1, 1,
       {"c:Disabled", "c:Destroying"}},
      {"SceneObject.Destroy's engine path",
       [](const Tree& t) { Engine::Current().DestroyAtEndOfFrame(t.c); return Handle<Object>(t.c); }, 1, 0,
       {"c:Disabled", "g:Disabled", "c:Destroying", "g:Destroying"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Tree t{};
    t.p = SceneObject::Create("P");
    AddRecorder(t.p, "p");
    t.c = SceneObject::Create("C", &t.p->transform());
    t.cRecorder = AddRecorder(t.c, "c");
    t.g = SceneObject::Create("G", &t.c->transform());
    AddRecorder(t.g, "g");
    // Lets the steps that follow creation run, then empties the journal, so that what is read
    // later comes from the destruction alone.
    frames.Step();
    frames.TakeJournal();
    const Handle<SceneObject> c(t.c), g(t.g);
    const Handle<Recorder> cRecorder(t.cRecorder);
    const Handle<Object> target = test.destroy(t);

    // The same frame: everything is still live and answers as before.
    ASSERT_FALSE(target.IsMissing());
    ASSERT_FALSE(c.IsMissing());
    ASSERT_FALSE(g.IsMissing());
    EXPECT_EQ(c->name(), "C");
    EXPECT_EQ(cRecorder->label, "c");
    // Destruction that is still pending does not count as inactive: until the frame ends, code
    // that asks sees an enabled component on an active object.
    EXPECT_TRUE(UGUITools::IsActive(cRecorder.get()));
    EXPECT_TRUE(UGUITools::GetActive(c.get()));
    EXPECT_EQ(t.p->ChildCount(), test.parentChildrenAfter);
    EXPECT_THAT(frames.TakeJournal(), ElementsAre()) << "no step runs before the end of the frame";

    frames.Step();
    EXPECT_TRUE(target.IsMissing());
    EXPECT_THAT(EndSteps(frames.TakeJournal()), ::testing::ElementsAreArray(test.steps));
    EXPECT_EQ(t.p->ChildCount(), test.parentChildrenAtTheEnd);
    // P outlives every case, so it is removed here and its own "p" steps are thrown away.
    // Otherwise they would show up in the next case's journal.
    UGUITools::Destroy(t.p);
    frames.Step();
    frames.TakeJournal();
  }
}

TEST_F(Tools, DestroyingStepsThatDestroyOthersAndThemselvesAgainFinishInTheSameFrame) {
  SceneObject* first = SceneObject::Create("first");
  auto* chain = first->AddComponent<DestroyingChain>();
  chain->label = "first";
  SceneObject* second = SceneObject::Create("second");
  auto* next = second->AddComponent<DestroyingChain>();
  next->label = "second";
  SceneObject* third = SceneObject::Create("third", &second->transform());
  AddRecorder(third, "third");
  // The two chains form a circle: first destroys second, and second in turn asks for first, which
  // is already being destroyed.
  chain->other = Handle<Object>(second);
  next->other = Handle<Object>(first);  // already going: nothing more
  frames.Step();
  frames.TakeJournal();
  const Handle<SceneObject> a(first), b(second), c(third);
  UGUITools::Destroy(first);
  EXPECT_FALSE(a.IsMissing());
  frames.Step();
  EXPECT_TRUE(a.IsMissing());
  EXPECT_TRUE(b.IsMissing()) << "destroyed by a Destroying step: gone in the same frame";
  EXPECT_TRUE(c.IsMissing());
  // First finishes its own steps, and its Destroying step adds second to the same frame. Second
  // then takes third along in the usual two passes. The calls back to first, and those of each
  // object on itself, add no entries.
  EXPECT_THAT(EndSteps(frames.TakeJournal()),
              ElementsAre("first:Disabled", "first:Destroying", "second:Disabled", "third:Disabled", "second:Destroying",
                          "third:Destroying"));
  // One more frame shows that nothing was queued a second time or carried over.
  frames.Step();
  EXPECT_THAT(frames.TakeJournal(), ElementsAre());
}

TEST_F(Tools, ActivationAndLayers) {
  SceneObject* root = SceneObject::Create("Root");
  SceneObject* a = SceneObject::Create("A", &root->transform());
  SceneObject* b = SceneObject::Create("B", &root->transform());
  SceneObject* grandchild = SceneObject::Create("G", &a->transform());
  auto* probe = grandchild->AddComponent<MessageProbe>();

  // Sets the flag on direct children only. G keeps its own flag, yet counts as inactive because
  // its parent A is off.
  UGUITools::SetActiveChildren(root, false);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(grandchild->activeSelf()) << "grandchildren are not touched";
  EXPECT_FALSE(UGUITools::GetActive(grandchild));
  EXPECT_FALSE(UGUITools::IsActive(probe));
  // Turning A back on is enough to make G active again, since G's own flag was never changed.
  UGUITools::SetActiveSelf(a, true);
  EXPECT_TRUE(UGUITools::GetActive(grandchild));
  EXPECT_TRUE(UGUITools::IsActive(probe));
  // For a component, being active takes both an active object and its own enabled flag.
  probe->SetEnabled(false);
  EXPECT_FALSE(UGUITools::GetActive(probe));
  EXPECT_FALSE(UGUITools::GetActive(static_cast<SceneObject*>(nullptr)));
  EXPECT_FALSE(UGUITools::IsActive(nullptr));

  // Reaches every level below the root but leaves the root itself at layer 0. SetLayer below
  // includes the root.
  UGUITools::SetChildLayer(&root->transform(), 4);
  EXPECT_EQ(root->layer(), 0);
  EXPECT_EQ(a->layer(), 4);
  EXPECT_EQ(grandchild->layer(), 4);
  UGUITools::SetLayer(root, 9);
  EXPECT_EQ(root->layer(), 9);
  EXPECT_EQ(b->layer(), 9);
  EXPECT_EQ(grandchild->layer(), 9);
}

TEST_F(Tools, SearchingUpTheTree) {
  SceneObject* root = SceneObject::Create("Root");
  auto* top = root->AddComponent<MessageProbe>();
  SceneObject* mid = SceneObject::Create("Mid", &root->transform());
  SceneObject* leaf = SceneObject::Create("Leaf", &mid->transform());
  EXPECT_EQ(UGUITools::GetRoot(leaf), root);
  EXPECT_EQ(UGUITools::GetRoot(root), root);
  // The possible ancestor comes first and the object in question second. An object counts as its
  // own child, and a null second argument gives false.
  EXPECT_TRUE(UGUITools::IsChild(&leaf->transform(), &leaf->transform()));
  EXPECT_TRUE(UGUITools::IsChild(&root->transform(), &leaf->transform()));
  EXPECT_FALSE(UGUITools::IsChild(&leaf->transform(), &root->transform()));
  EXPECT_FALSE(UGUITools::IsChild(&leaf->transform(), nullptr));
  EXPECT_EQ(UGUITools::FindInParents<MessageProbe>(leaf), top);
  EXPECT_EQ(UGUITools::FindInParents<MessageProbe>(&leaf->transform()), top);
  auto* near = mid->AddComponent<DerivedProbe>();
  // Mid's probe hides the one on the root because the search stops at the first match on the way
  // up.
  EXPECT_EQ(UGUITools::FindInParents<MessageProbe>(leaf), near) << "the nearest, derived types included";
  EXPECT_EQ(UGUITools::FindInParents<Recorder>(leaf), nullptr);
  EXPECT_EQ(UGUITools::FindInParents<MessageProbe>(static_cast<SceneObject*>(nullptr)), nullptr);

  SceneObject* off = SceneObject::Create("Off");
  off->AddComponent<MessageProbe>();
  off->SetActive(false);
  // Of the three probes, one now sits on an inactive object and one is disabled itself. FindActive
  // leaves out both kinds, so only the root's remains.
  near->SetEnabled(false);
  EXPECT_THAT(UGUITools::FindActive<MessageProbe>(), ElementsAre(top));
}

TEST_F(Tools, CallsByNameAcrossTheTree) {
  SceneObject* root = SceneObject::Create("Root");
  auto* r = root->AddComponent<MessageProbe>();
  r->label = "root";
  SceneObject* child = SceneObject::Create("Child", &root->transform());
  auto* c = child->AddComponent<DerivedProbe>();
  c->label = "child";
  SceneObject* grandchild = SceneObject::Create("Grandchild", &child->transform());
  grandchild->AddComponent<MessageProbe>()->label = "grandchild";
  SceneObject* sibling = SceneObject::Create("Sibling", &root->transform());
  sibling->AddComponent<MessageProbe>()->label = "sibling";
  AddRecorder(sibling, "rec");  // a component of another type: never called

  UGUITools::ExecuteAll<MessageProbe>(root, "Ping");
  // The walk goes depth first, each object before its children, so the grandchild comes ahead of
  // the sibling. Asking for MessageProbe also finds the DerivedProbe, whose own Ping is the one
  // that runs.
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("root:Ping", "child:DerivedPing", "grandchild:Ping", "sibling:Ping"));
  UGUITools::Execute<MessageProbe>(child, "Absent");  // no such method: nothing
  EXPECT_TRUE(MessageProbe::Take().empty());

  try {
    // A name shared by several overloads is refused with an error, not resolved by guessing. The
    // empty journal checked below shows that neither failing call ran a method.
    UGUITools::Execute<MessageProbe>(root, "Twice");
    ADD_FAILURE() << "an overloaded name was called";
  } catch (const AmbiguousMatchError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'MessageProbe' has 2 methods named 'Twice'"));
  }
  try {
    UGUITools::Execute<MessageProbe>(root, "NeedsArgument");
    ADD_FAILURE() << "a method with a parameter was called without one";
  } catch (const TargetParameterCountError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'MessageProbe.NeedsArgument' takes 1 arguments"));
  }
  EXPECT_TRUE(MessageProbe::Take().empty());

  // Broadcast takes no root and covers the active objects, so switching the sibling off removes
  // its entry from both calls that follow.
  sibling->SetActive(false);
  UGUITools::Broadcast("Ping");
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("root:Ping", "child:DerivedPing", "grandchild:Ping"));
  // The form with a value hands it to the method as its argument. A name that no component has, as
  // in the last call, is passed over without an error.
  UGUITools::Broadcast("Echo", Value("hi"));
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("root:Echo hi", "child:Echo hi", "grandchild:Echo hi"));
  UGUITools::Broadcast("NobodyHasThis");
  EXPECT_TRUE(MessageProbe::Take().empty());
}

TEST_F(Tools, CallsByNameOnTheWidgets) {
  SceneObject* object = SceneObject::Create("Tweened");
  auto* tween = object->AddComponent<TweenScale>();
  tween->Setto({3, 3, 3});
  // With a duration of zero, PlayForward reaches the target scale within the call, so the last
  // check needs no Step().
  tween->Setduration(0);
  // The tween is disabled, yet Execute still finds it, here through its Tweener base, and calls
  // the method. Being enabled is not a condition for a call by name.
  tween->SetEnabled(false);
  EXPECT_THROW(UGUITools::Execute<Tweener>(object, "Play"), AmbiguousMatchError) << "Play() and Play(bool)";
  EXPECT_THROW(UGUITools::Execute<Tweener>(object, "Sample"), TargetParameterCountError);
  UGUITools::Execute<Tweener>(object, "PlayForward");
  EXPECT_EQ(object->transform().LocalScale(), (Vector3{3, 3, 3}));
}

}  // namespace
