// Many objects destroyed in one frame are freed together: the survivors keep their sibling order,
// components go from their objects, and children go with their parents.
#include <gtest/gtest.h>

#include "tests/support/EngineTestSupport.h"

TEST(BatchDestroy, ManyObjectsAndComponentsGoInOneFrameAndTheSurvivorsKeepTheirOrder) {
  TestEngine test;
  SceneObject* parent = SceneObject::Create("parent");
  std::vector<SceneObject*> children;
  std::vector<Handle<SceneObject>> handles;
  for (int i = 0; i < 300; ++i) {
    children.push_back(SceneObject::Create("c" + std::to_string(i), &parent->transform()));
    handles.emplace_back(children.back());
    SceneObject::Create("grandchild", &children.back()->transform());
  }
  std::vector<Recorder*> recorders;
  for (int i = 0; i < 10; ++i) recorders.push_back(AddRecorder(parent, "r" + std::to_string(i)));
  SceneObject* doomedRoot = SceneObject::Create("doomed root");
  SceneObject::Create("under the doomed root", &doomedRoot->transform());
  test.Step();
  for (int i = 0; i < 300; ++i) {
    if (i % 3 != 1) test.engine->Destroy(children[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 10; i += 2) test.engine->Destroy(recorders[static_cast<std::size_t>(i)]);
  test.engine->Destroy(doomedRoot);
  test.Step();
  ASSERT_EQ(parent->ChildCount(), 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(parent->Child(i)->name(), "c" + std::to_string(3 * i + 1));
    EXPECT_EQ(parent->Child(i)->ChildCount(), 1);
  }
  for (int i = 0; i < 300; ++i) EXPECT_EQ(handles[static_cast<std::size_t>(i)].get() != nullptr, i % 3 == 1) << i;
  std::vector<std::string> labels;
  for (Recorder* r : parent->GetComponents<Recorder>()) labels.push_back(r->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"r1", "r3", "r5", "r7", "r9"}));
  EXPECT_EQ(SceneObject::Find("doomed root"), nullptr);
  EXPECT_EQ(SceneObject::Find("under the doomed root"), nullptr);
}
