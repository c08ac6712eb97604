// The frame phases' kept snapshots and the cached active-in-hierarchy: changes made to the tree
// between frames and during a phase must show exactly as a fresh walk of the tree would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/core/Transform.h"
#include "tests/support/EngineTestSupport.h"

namespace {

// Runs `onTick` (once, then clears it) inside its Tick and journals the tick like Recorder.
class Actor : public Component {
 public:
  std::function<void()> onTick;

 protected:
  void Tick() override {
    Recorder::Journal().push_back("actor:Tick");
    // The function moves into a local before it runs, so it may set onTick again without
    // overwriting the code being executed.
    if (auto run = std::move(onTick)) run();
  }
};

// Sample classes for StepsOf: between them they override no step, a protected, a public and a
// private one, and inherit one.
struct NoSteps : Component {};
struct TicksOnly : Component {
 protected:
  void Tick() override {}
};
struct GuiPublic : Component {
  void GuiPass() override {}
};
// Overrides nothing itself, but must still report the tick step it gets from TicksOnly.
struct InheritsTick : TicksOnly {};
class FixedPrivate : public Component {
  void FixedTick() override {}
};

TEST(FrameSteps, OnlyTheStepsAClassOverridesAreRun) {
  // StepsOf receives a type and no object, so overrides must be found from the class alone,
  // whatever their access level.
  EXPECT_EQ(Component::StepsOf<NoSteps>(), 0);
  EXPECT_EQ(Component::StepsOf<Transform>(), 0);
  EXPECT_EQ(Component::StepsOf<TicksOnly>(), Component::kTickStep);
  EXPECT_EQ(Component::StepsOf<InheritsTick>(), Component::kTickStep);
  EXPECT_EQ(Component::StepsOf<GuiPublic>(), Component::kGuiPassStep);
  EXPECT_EQ(Component::StepsOf<FixedPrivate>(), Component::kFixedTickStep);
  EXPECT_EQ(Component::StepsOf<Recorder>(), Component::kAllSteps);
}

std::vector<std::string> Ticks(const std::vector<std::string>& journal) {
  std::vector<std::string> ticks;
  for (const std::string& line : journal) {
    // The colon belongs to the suffix, so a line such as "a:FixedTick" is left out. The length
    // test keeps size() - 5 from wrapping around on short lines: "a:Tick" has six characters and
    // passes.
    if (line.size() > 5 && line.compare(line.size() - 5, 5, ":Tick") == 0) ticks.push_back(line);
  }
  return ticks;
}

TEST(FrameSnapshot, ChangesBetweenFramesShowInTheNextFrame) {
  TestEngine t;
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = SceneObject::Create("b");
  SceneObject* c = SceneObject::Create("c", &b->transform());
  AddRecorder(a, "a");
  Recorder* rb = AddRecorder(b, "b");
  AddRecorder(c, "c");
  t.Step();
  EXPECT_EQ(Ticks(t.TakeJournal()), (std::vector<std::string>{"a:Tick", "b:Tick", "c:Tick"}));

  // Moving b to the front takes its child c along, so both tick before a.
  b->transform().SetSiblingIndex(0);
  t.Step();
  EXPECT_EQ(Ticks(t.TakeJournal()), (std::vector<std::string>{"b:Tick", "c:Tick", "a:Tick"}));

  // Only b's recorder is switched off, not its object. c now follows a because it has become a's
  // child.
  rb->SetEnabled(false);
  c->transform().SetParent(&a->transform());
  t.Step();
  EXPECT_EQ(Ticks(t.TakeJournal()), (std::vector<std::string>{"a:Tick", "c:Tick"}));

  // Deactivating a also silences its child c, which leaves b alone.
  rb->SetEnabled(true);
  a->SetActive(false);
  t.Step();
  EXPECT_EQ(Ticks(t.TakeJournal()), (std::vector<std::string>{"b:Tick"}));

  a->SetActive(true);
  // c was moved to a earlier, so destroying b does not take c with it.
  t.engine->DestroyImmediate(b);
  SceneObject* d = SceneObject::Create("d");
  AddRecorder(d, "d");
  t.Step();  // d starts in this frame and ticks right after
  EXPECT_EQ(Ticks(t.TakeJournal()), (std::vector<std::string>{"a:Tick", "c:Tick", "d:Tick"}));
}

// One object per case: the actor's Tick changes the tree, then the later objects' ticks show
// whether a fresh check at their turn sees the change.
TEST(FrameSnapshot, ChangesDuringTheTickPhaseAreSeenByLaterEntries) {
  struct Case {
    const char* name;
    std::function<void(SceneObject* later, SceneObject* holder)> change;
    // The ticks of the frame in which the change is made, and of the frame after it.
    std::vector<std::string> thisFrame, nextFrame;
  };
  const std::vector<Case> cases = {
      {"deactivated", [](SceneObject* later, SceneObject*) { later->SetActive(false); }, {"actor:Tick"}, {"actor:Tick"}},
      {"parent deactivated", [](SceneObject*, SceneObject* holder) { holder->SetActive(false); }, {"actor:Tick"},
       {"actor:Tick"}},
      {"destroyed", [](SceneObject* later, SceneObject*) { Engine::Current().Destroy(later); }, {"actor:Tick"},
       {"actor:Tick"}},
      {"destroyed now", [](SceneObject* later, SceneObject*) { Engine::Current().DestroyImmediate(later); },
       {"actor:Tick"}, {"actor:Tick"}},
      {"holder destroyed now", [](SceneObject*, SceneObject* holder) { Engine::Current().DestroyImmediate(holder); },
       {"actor:Tick"}, {"actor:Tick"}},
      {"moved under an inactive object",
       [](SceneObject* later, SceneObject*) {
         // The later object keeps its own active flag here; it falls silent only because its new
         // parent is inactive.
         SceneObject* off = SceneObject::Create("off");
         off->SetActive(false);
         later->transform().SetParent(&off->transform());
       },
       {"actor:Tick"}, {"actor:Tick"}},
      {"moved to the root", [](SceneObject* later, SceneObject*) { later->transform().SetParent(nullptr); },
       {"actor:Tick", "later:Tick"}, {"actor:Tick", "later:Tick"}},
      {"new object", [](SceneObject*, SceneObject*) { AddRecorder(SceneObject::Create("fresh"), "fresh"); },
       {"actor:Tick", "later:Tick"}, {"actor:Tick", "later:Tick", "fresh:Tick"}},
      {"replaced now",
       [](SceneObject* later, SceneObject* holder) {
         // The freed component's memory is likely reused by the new one.
         Engine::Current().DestroyImmediate(later);
         // The new recorder must wait for the next frame. An entry recognised by its address alone
         // could let it tick in this one, in place of the freed recorder.
         AddRecorder(SceneObject::Create("again", &holder->transform()), "again");
       },
       {"actor:Tick"}, {"actor:Tick", "again:Tick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine t;
    // The actor is created first so that it ticks before the later object. In the other order the
    // change would come too late to show in the same frame.
    auto* actor = SceneObject::Create("actor")->AddComponent<Actor>();
    SceneObject* holder = SceneObject::Create("holder");
    SceneObject* later = SceneObject::Create("later", &holder->transform());
    AddRecorder(later, "later");
    // A frame without any change comes first, and its journal is dropped, so start-up does not mix
    // with the two frames compared below.
    t.Step();
    t.TakeJournal();
    // The lambda holds references to locals of this iteration, so it has to run before the
    // iteration ends; the next Step does that.
    actor->onTick = [&] { c.change(later, holder); };
    t.Step();
    EXPECT_EQ(Ticks(t.TakeJournal()), c.thisFrame);
    t.Step();
    EXPECT_EQ(Ticks(t.TakeJournal()), c.nextFrame);
  }
}

// The cached flag against the definition, over a long run of random tree edits.
bool ExpectedActive(const SceneObject& o) {
  // One inactive object on the way up is enough for false. The loop stops at the topmost object,
  // whose own flag is therefore tested separately.
  const SceneObject* p = &o;
  for (; p->Parent() != nullptr; p = p->Parent()) {
    if (!p->activeSelf()) return false;
  }
  if (!p->activeSelf()) return false;
  // The topmost object must also be one of the engine's roots. A tree that is not in the scene
  // counts as inactive even when its flags are all set.
  for (const auto& root : Engine::Current().Roots()) {
    if (root.get() == p) return true;
  }
  return false;
}

TEST(ActiveInHierarchy, CachedFlagMatchesTheAncestorsAfterRandomEdits) {
  TestEngine t;
  // The fixed seed repeats the same random numbers on every run, so a reported step number can be
  // reproduced.
  std::mt19937 random(20261223);
  std::vector<Handle<SceneObject>> objects;
  for (int i = 0; i < 12; ++i) objects.emplace_back(SceneObject::Create("o" + std::to_string(i)));
  // Handles of destroyed objects stay in the list and yield null, so a draw can miss. After 50
  // misses the result is null and the run ends early.
  const auto pick = [&]() -> SceneObject* {
    for (int tries = 0; tries < 50; ++tries) {
      if (SceneObject* o = objects[random() % objects.size()].get()) return o;
    }
    return nullptr;
  };
  for (int step = 0; step < 3000; ++step) {
    SceneObject* o = pick();
    if (o == nullptr) break;
    switch (random() % 8) {
      case 0:
      case 1: o->SetActive(!o->activeSelf()); break;
      case 2:
      case 3: {
        SceneObject* parent = pick();
        // Never asks for an object to go below its own descendant. A cycle of parents would keep
        // the walk in ExpectedActive from ending.
        if (parent != nullptr && !parent->transform().IsChildOf(o->transform())) {
          o->transform().SetParent(&parent->transform());
        }
        break;
      }
      case 4: o->transform().SetParent(nullptr); break;
      case 5: objects.emplace_back(o->Clone(random() % 2 ? &o->transform() : nullptr)); break;
      case 6:
        // Destruction waits until more than 20 handles are listed, dead ones included, so the 12
        // starting objects are not used up early.
        if (objects.size() > 20) t.engine->DestroyImmediate(o);
        break;
      case 7: {
        SceneObject* made = SceneObject::Create("n", &o->transform());
        AddRecorder(made, "r" + std::to_string(step));
        objects.emplace_back(made);
        break;
      }
    }
    // Runs at steps 0, 50 and so on up to 2950, which makes 60 compared frames.
    if (step % 50 == 0) {
      // Exactly the recorders on objects active by the definition tick.
      std::vector<std::string> expected;
      for (const auto& root : t.engine->Roots()) {
        if (!root->IsAlive()) continue;
        for (Recorder* r : root->GetComponentsInTree<Recorder>(true)) {
          if (r->sceneObject().IsAlive() && ExpectedActive(r->sceneObject())) expected.push_back(r->label + ":Tick");
        }
      }
      t.TakeJournal();
      t.Step();
      std::vector<std::string> ticked = Ticks(t.TakeJournal());
      // Only who ticks matters here, not the order. Duplicates survive sorting, so a recorder that
      // ticks twice still fails the comparison.
      std::sort(expected.begin(), expected.end());
      std::sort(ticked.begin(), ticked.end());
      ASSERT_EQ(ticked, expected) << "step " << step;
    }
    // Checking after each edit ties a stale flag to the step that caused it.
    for (const auto& h : objects) {
      if (SceneObject* live = h.get()) {
        ASSERT_EQ(live->ActiveInHierarchy(), ExpectedActive(*live)) << "step " << step << " object " << live->name();
      }
    }
  }
}

}  // namespace
