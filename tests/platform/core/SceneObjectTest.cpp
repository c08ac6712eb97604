/*
 * Builds small object trees inside a TestEngine and checks what follows from their structure:
 * active state, sibling order, world positions, cloning, messages and component queries. Recorder
 * components write their lifecycle steps to the engine's journal, and TakeJournal returns the
 * entries and empties it. Tests therefore call it once to discard the setup steps and again to
 * compare what a single action caused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/EngineTestSupport.h"

using ::testing::ElementsAre;

namespace {

TEST(SceneObjectTree, ActiveStateIsDerivedFromAncestors) {
  TestEngine t;
  SceneObject* root = SceneObject::Create("root");
  SceneObject* mid = SceneObject::Create("mid", &root->transform());
  SceneObject* leaf = SceneObject::Create("leaf", &mid->transform());
  EXPECT_TRUE(leaf->ActiveInHierarchy());
  root->SetActive(false);
  EXPECT_TRUE(leaf->activeSelf());
  EXPECT_FALSE(leaf->ActiveInHierarchy());
  EXPECT_EQ(SceneObject::Find("leaf"), nullptr) << "Find sees active objects only";
  root->SetActive(true);
  // The leaf's own flag stays true throughout; one inactive ancestor at any height is enough to
  // make it inactive in the hierarchy.
  mid->SetActive(false);
  EXPECT_TRUE(root->ActiveInHierarchy());
  EXPECT_FALSE(leaf->ActiveInHierarchy());
  mid->SetActive(true);
  EXPECT_EQ(SceneObject::Find("leaf"), leaf);
  // The path starts below the transform it is called on, so "root" is not part of it, and a
  // missing step gives null instead of an error.
  EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
  EXPECT_EQ(root->transform().Find("mid/none"), nullptr);
  // The root has one child, so index 1 is the first one past the end.
  EXPECT_THROW(root->transform().GetChild(1), IndexOutOfRangeError);
  // The leaf is a descendant of the root, so this move would close a cycle and is refused.
  EXPECT_THROW(root->transform().SetParent(&leaf->transform()), ArgumentOutOfRangeError);
}

TEST(SceneObjectTree, ReparentingRunsActivationStepsAndKeepsSiblingOrder) {
  TestEngine t;
  SceneObject* off = SceneObject::Create("off");
  off->SetActive(false);
  SceneObject* a = SceneObject::Create("a");
  a->SetActive(false);
  AddRecorder(a, "a");
  a->SetActive(true);
  t.TakeJournal();
  // The object's own flag does not change; only the inactive new parent does, and that alone
  // disables the component. Moving it out again gives Enabled without a second Created.
  a->transform().SetParent(&off->transform());
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Disabled"));
  a->transform().SetParent(nullptr);
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Enabled"));

  SceneObject* list = SceneObject::Create("list");
  for (const char* n : {"x", "y", "z"}) SceneObject::Create(n, &list->transform());
  // Moving z to the front shifts the others by one and keeps their order: x, y, z becomes z, x, y.
  list->transform().GetChild(2)->SetAsFirstSibling();
  std::vector<std::string> names;
  for (int i = 0; i < list->ChildCount(); ++i) names.push_back(list->Child(i)->name());
  EXPECT_THAT(names, ElementsAre("z", "x", "y"));
  EXPECT_EQ(list->Child(1)->SiblingIndex(), 1);
}

TEST(SceneObjectTree, WorldPositionFollowsParents) {
  TestEngine t;
  SceneObject* parent = SceneObject::Create("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  parent->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  SceneObject* child = SceneObject::Create("child", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  // Scale applies first, then rotation, then translation: (1,0,0) becomes (2,0,0), a quarter turn
  // about z makes it (0,2,0), and adding (10,0,0) gives (10,2,0).
  const Vector3 p = child->transform().Position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // The same steps in reverse: (10,4,0) less (10,0,0) is (0,4,0), turned back it is (4,0,0), and
  // halved it is (2,0,0).
  child->transform().SetPosition({10, 4, 0});
  EXPECT_NEAR(child->transform().LocalPosition().x, 2, 1e-5);
  EXPECT_NEAR(child->transform().LocalPosition().y, 0, 1e-5);
  SceneObject* other = SceneObject::Create("other");
  child->transform().SetParent(&other->transform(), true);
  EXPECT_NEAR(child->transform().Position().y, 4, 1e-5) << "keepWorldPosition keeps the world position";
}

TEST(SceneObjectClone, CopiesDesignerFieldsAndRemapsInnerReferences) {
  TestEngine t;
  SceneObject* outside = SceneObject::Create("outside");
  SceneObject* root = SceneObject::Create("panel");
  root->SetActive(false);
  SceneObject* button = SceneObject::Create("button", &root->transform());
  SceneObject* hidden = SceneObject::Create("hidden", &root->transform());
  hidden->SetActive(false);
  Recorder* r = AddRecorder(root, "original");
  r->target = Handle<SceneObject>(button);
  r->answer = 7;
  Recorder* r2 = AddRecorder(button, "outer-ref");
  r2->target = Handle<SceneObject>(outside);
  // Disabled so that the copy shows the flag is cloned: its component gets Created but no Enabled.
  r2->SetEnabled(false);
  root->transform().SetLocalPosition({3, 4, 5});
  root->SetLayer(5);
  t.TakeJournal();

  root->SetActive(true);
  // Discards the steps of the originals. The copies carry the same labels, so entries left over
  // here could not be told apart from theirs.
  t.TakeJournal();
  SceneObject* copy = root->Clone(&outside->transform());
  // The copy's components see their copied fields already in Created.
  EXPECT_THAT(t.TakeJournal(), ElementsAre("original:Created", "original:Enabled", "outer-ref:Created"));
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->name(), "panel");
  EXPECT_EQ(copy->Parent(), outside);
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->transform().LocalPosition(), (Vector3{3, 4, 5}));
  ASSERT_EQ(copy->ChildCount(), 2);
  // The child keeps its own inactive flag even though its new parents are active.
  EXPECT_FALSE(copy->Child(1)->activeSelf());
  Recorder* rc = copy->GetComponent<Recorder>();
  ASSERT_NE(rc, r);
  EXPECT_EQ(rc->answer, 7);
  EXPECT_EQ(rc->target.get(), copy->Child(0)) << "a reference into the subtree points at the copy";
  Recorder* r2c = copy->Child(0)->GetComponent<Recorder>();
  EXPECT_EQ(r2c->target.get(), outside) << "a reference outside the subtree is kept";
  EXPECT_FALSE(r2c->IsEnabled());
}

TEST(SceneObjectMessages, ByNameThroughTheTypeRegistry) {
  TestEngine t;
  SceneObject* o = SceneObject::Create("o");
  Recorder* r = AddRecorder(o, "m");
  r->answer = 100;
  t.TakeJournal();
  const std::vector<Value> args{Value("hello")};
  EXPECT_TRUE(o->SendMessage("Poke", args));
  EXPECT_THAT(t.TakeJournal(), ElementsAre("m:poke hello"));
  EXPECT_FALSE(o->SendMessage("Poke")) << "the parameter count is part of the match";
  EXPECT_FALSE(o->SendMessage("Missing", args));
  const MethodInfo* add = Recorder::StaticType().FindMethod("Add", 2);
  ASSERT_NE(add, nullptr);
  const std::vector<Value> numbers{Value(1), Value(2)};
  // The method adds both arguments to the answer field: 100 + 1 + 2 = 103.
  EXPECT_EQ(add->invoke(*r, numbers).AsInteger(), 103);
  const std::vector<Value> wrong{Value("x"), Value(2)};
  // FindMethod matched name and count only; the argument types are checked when the method is
  // invoked.
  EXPECT_THROW(add->invoke(*r, wrong), InvalidCastError);
  EXPECT_TRUE(Recorder::StaticType().IsA(Component::StaticType()));
  EXPECT_EQ(TypeRegistry::Instance().Find("Recorder"), &Recorder::StaticType());
}

TEST(SceneObjectQueries, ComponentsInTreeRespectInactiveObjects) {
  TestEngine t;
  SceneObject* root = SceneObject::Create("root");
  AddRecorder(root, "r");
  SceneObject* off = SceneObject::Create("off", &root->transform());
  AddRecorder(off, "o");
  off->SetActive(false);
  EXPECT_EQ(root->GetComponentsInTree<Recorder>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInTree<Recorder>(true).size(), 2u);
  // An inactive object is skipped even when it is the one the search starts from, unless inactive
  // objects are asked for.
  EXPECT_EQ(off->GetComponentInTree<Recorder>(), nullptr);
  EXPECT_NE(off->GetComponentInTree<Recorder>(true), nullptr);
  EXPECT_EQ(root->GetComponent<Transform>(), &root->transform());
}

}  // namespace
