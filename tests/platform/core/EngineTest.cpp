#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "tests/support/EngineTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Two recorders on an object that is built inactive, so their labels are set before Created.
SceneObject* MakeObjectWith(const std::vector<std::string>& labels, const std::string& name = "obj") {
  SceneObject* o = SceneObject::Create(name);
  o->SetActive(false);
  for (const auto& label : labels) AddRecorder(o, label);
  return o;
}

TEST(EngineLife, StepsRunInOrderAcrossFrames) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a", "b"});
  EXPECT_THAT(t.TakeJournal(), IsEmpty()) << "an inactive object's components are not created yet";
  o->SetActive(true);
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Created", "a:Enabled", "b:Created", "b:Enabled"));
  t.Step();
  EXPECT_THAT(t.TakeJournal(),
              ElementsAre("a:Started", "b:Started", "a:Tick", "b:Tick", "a:GuiPass", "b:GuiPass"));
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:FixedTick", "b:FixedTick", "a:Tick", "b:Tick", "a:GuiPass",
                                           "b:GuiPass"));
  o->SetActive(false);
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Disabled", "b:Disabled"));
  o->SetActive(true);
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Enabled", "b:Enabled")) << "Created and Started run once";
  t.engine->Destroy(o);
  EXPECT_THAT(t.TakeJournal(), IsEmpty()) << "the steps of destruction wait for the end of the frame";
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Disabled", "b:Disabled", "a:Destroying", "b:Destroying"))
      << "a destroyed object no longer ticks";
}

TEST(EngineLife, ComponentsAddedDuringAFrameStartInTheNextOne) {
  TestEngine t;
  class Spawner : public Component {
   public:
    void Tick() override {
      if (!spawned) AddRecorder(&sceneObject(), "late"), spawned = true;
    }
    bool spawned = false;
  };
  SceneObject* o = SceneObject::Create("obj");
  o->AddComponent<Spawner>();
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("r:Created", "r:Enabled")) << "created in the tick, not started";
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("late:Started", "late:Tick", "late:GuiPass"));
}

TEST(EngineLife, DisabledComponentSkipsTicksAndStartsWhenEnabled) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a"});
  Recorder* a = o->GetComponent<Recorder>();
  a->SetEnabled(false);
  o->SetActive(true);
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Created"));
  t.Step();
  EXPECT_THAT(t.TakeJournal(), IsEmpty());
  a->SetEnabled(true);
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Enabled", "a:Started", "a:Tick", "a:GuiPass"));
}

TEST(EngineLife, DestroyedObjectIsMissingAtOnceAndFreedAtTheEndOfTheFrame) {
  TestEngine t;
  SceneObject* parent = MakeObjectWith({"p"}, "parent");
  SceneObject* child = SceneObject::Create("child", &parent->transform());
  parent->SetActive(true);
  Handle<SceneObject> parentHandle(parent), childHandle(child);
  Handle<Recorder> recorder(parent->GetComponent<Recorder>());
  t.Step();
  t.TakeJournal();
  t.engine->Destroy(parent);
  EXPECT_TRUE(parentHandle.IsMissing());
  EXPECT_TRUE(childHandle.IsMissing()) << "the subtree goes with its root";
  EXPECT_TRUE(recorder.IsMissing());
  EXPECT_THROW(parentHandle->name(), NullReferenceError);
  EXPECT_EQ(SceneObject::Find("child"), nullptr);
  std::weak_ptr<ObjectLife> childLife = child->Life();
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("p:Disabled", "p:Destroying"));
  EXPECT_TRUE(t.engine->Roots().empty());
  ASSERT_FALSE(childLife.expired()) << "the handle keeps the life record";
  EXPECT_EQ(childLife.lock()->object, nullptr) << "the child has been freed";
}

TEST(EngineLife, ScriptDestroyKeepsTheObjectLiveForTheRestOfTheFrame) {
  // What follows the script's destroy in the same frame, and the steps the frame ends with.
  const struct {
    const char* name;
    std::function<void(Engine&, SceneObject*)> then;
    bool missingInTheFrame;
    std::vector<std::string> journal;
  } cases[] = {
      {"nothing", [](Engine&, SceneObject*) {}, false, {"p:FixedTick", "p:Tick", "p:GuiPass", "p:Disabled", "p:Destroying"}},
      {"the same destroy again", [](Engine& e, SceneObject* o) { e.DestroyAtEndOfFrame(o); }, false,
       {"p:FixedTick", "p:Tick", "p:GuiPass", "p:Disabled", "p:Destroying"}},
      {"shell code's destroy", [](Engine& e, SceneObject* o) { e.Destroy(o); }, true, {"p:Disabled", "p:Destroying"}},
      {"an immediate destroy", [](Engine& e, SceneObject* o) { e.DestroyImmediate(o); }, true,
       {"p:Disabled", "p:Destroying"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine t;
    SceneObject* object = MakeObjectWith({"p"}, "object");
    object->SetActive(true);
    t.Step();
    t.TakeJournal();
    const Handle<SceneObject> handle(object);
    t.engine->DestroyAtEndOfFrame(object);
    ASSERT_FALSE(handle.IsMissing());
    EXPECT_EQ(SceneObject::Find("object"), object);
    c.then(*t.engine, object);
    EXPECT_EQ(handle.IsMissing(), c.missingInTheFrame);
    t.Step();
    EXPECT_TRUE(handle.IsMissing());
    EXPECT_TRUE(t.engine->Roots().empty());
    EXPECT_THAT(t.TakeJournal(), ::testing::ElementsAreArray(c.journal));
    t.Step();
    EXPECT_THAT(t.TakeJournal(), ElementsAre());
  }
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a"});
  EXPECT_THROW(t.engine->DestroyAtEndOfFrame(&o->transform()), InvalidCastError);
}

TEST(EngineLife, DestroyImmediateRunsStepsNowAndDestroyingAComponentKeepsItsObject) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a", "b"});
  o->SetActive(true);
  t.TakeJournal();
  t.engine->DestroyImmediate(o->GetComponent<Recorder>());
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:Disabled", "a:Destroying"));
  ASSERT_EQ(o->Components().size(), 2u);
  EXPECT_EQ(o->GetComponent<Recorder>()->label, "b");
  EXPECT_THROW(t.engine->Destroy(&o->transform()), InvalidCastError);
}

TEST(EngineLife, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  TestEngine t;
  class Thrower : public Component {
    void Tick() override { throw std::runtime_error("tick failed"); }
  };
  SceneObject* o = SceneObject::Create("obj");
  o->AddComponent<Thrower>();
  o->SetActive(false);
  AddRecorder(o, "after");
  o->SetActive(true);
  t.TakeJournal();
  std::vector<std::string> texts;
  auto handler = Log::Handler([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Exception) texts.push_back(text);
  });
  Log::Hook().Add(handler);
  t.Step();
  Log::Hook().Remove(handler);
  EXPECT_THAT(texts, ElementsAre("tick failed"));
  EXPECT_THAT(t.TakeJournal(), ElementsAre("after:Started", "after:Tick", "after:GuiPass"));
}

TEST(EngineTime, FixedStepsCatchUpAndTheFrameLengthIsCapped) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a"});
  o->SetActive(true);
  t.Step(0.001);  // starts the component
  t.TakeJournal();
  t.Step(0.05);  // game time 0.051: steps at 0.02 and 0.04
  auto journal = t.TakeJournal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:FixedTick"), 2);
  t.Step(0.01);  // 0.061: the step at 0.06 is due
  journal = t.TakeJournal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:FixedTick"), 1);

  const double before = Time::GameTime();
  t.Step(5.0);
  EXPECT_FLOAT_EQ(Time::UnscaledDelta(), Time::MaxFrameTime());
  EXPECT_NEAR(Time::GameTime() - before, Time::MaxFrameTime(), 1e-6);
  EXPECT_NEAR(Time::RealTime(), 5.061, 1e-9) << "real time is never capped";
  Time::SetScale(0.5f);
  t.Step(0.02);
  EXPECT_FLOAT_EQ(Time::Delta(), 0.01f);
  EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 0.02f);
  Time::SetScale(1);
  EXPECT_THROW(Time::SetScale(-1), ArgumentOutOfRangeError);
}

// ---- routines

struct Flag {
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
  bool IsDone() const { return *done; }
};

class RoutineHost : public Component {
 public:
  std::vector<std::string> log;

  Routine Frames() {
    log.push_back("start");
    co_await NextFrame{};
    log.push_back("frame " + std::to_string(Time::Frame()));
    co_await NextFrame{};
    log.push_back("frame " + std::to_string(Time::Frame()));
  }
  Routine Delays() {
    co_await WaitSeconds{0.09f};
    log.push_back("game " + std::to_string(Time::Frame()));
    co_await WaitRealtime{0.08f};
    log.push_back("real " + std::to_string(Time::Frame()));
  }
  Routine AtEnd() {
    co_await EndOfFrame{};
    log.push_back("end of frame");
  }
  Routine Awaits(Flag flag) {
    co_await flag;
    log.push_back("operation done");
  }
  Routine Fails() {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine Forever() {
    struct Guard {
      std::vector<std::string>* log;
      ~Guard() { log->push_back("frame destroyed"); }
    } guard{&log};
    for (;;) co_await NextFrame{};
  }
  void GuiPass() override { log.push_back("gui"); }
};

TEST(EngineRoutines, RunAtOnceToFirstSuspensionThenOncePerFrame) {
  TestEngine t;
  auto* host = SceneObject::Create("obj")->AddComponent<RoutineHost>();
  t.Step();
  host->log.clear();
  RoutineHandle h = host->StartRoutine(host->Frames());
  EXPECT_THAT(host->log, ElementsAre("start"));
  t.Step();
  t.Step();
  EXPECT_THAT(host->log, ElementsAre("start", "frame 2", "gui", "frame 3", "gui"));
  EXPECT_TRUE(h.IsDone());
}

TEST(EngineRoutines, DelaysFollowGameAndRealTime) {
  TestEngine t;
  auto* host = SceneObject::Create("obj")->AddComponent<RoutineHost>();
  t.Step();
  Time::SetScale(0.5f);
  host->StartRoutine(host->Delays());
  // 0.09 s of game time at half speed takes four 0.05 s frames (0.025 s of game time each).
  for (int i = 0; i < 3; ++i) t.Step(0.05);
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "game 4"), 0);
  t.Step(0.05);
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "game 5"), 1);
  host->log.clear();
  t.Step(0.05);
  t.Step(0.05);
  EXPECT_THAT(host->log, ElementsAre("gui", "real 7", "gui")) << "real time ignores the scale";
  Time::SetScale(1);
}

TEST(EngineRoutines, EndOfFrameResumesAfterTheGuiPassAndOperationsWhenDone) {
  TestEngine t;
  auto* host = SceneObject::Create("obj")->AddComponent<RoutineHost>();
  t.Step();
  host->log.clear();
  host->StartRoutine(host->AtEnd());
  Flag flag;
  RoutineHandle waiting = host->StartRoutine(host->Awaits(flag));
  t.Step();
  EXPECT_THAT(host->log, ElementsAre("gui", "end of frame"));
  EXPECT_FALSE(waiting.IsDone());
  *flag.done = true;
  t.Step();
  EXPECT_THAT(host->log, ElementsAre("gui", "end of frame", "operation done", "gui"));
  EXPECT_TRUE(waiting.IsDone());
}

TEST(EngineRoutines, AnExceptionEndsOnlyThatRoutine) {
  TestEngine t;
  auto* host = SceneObject::Create("obj")->AddComponent<RoutineHost>();
  t.Step();
  const auto exceptions = Log::Count(LogType::Exception);
  RoutineHandle failing = host->StartRoutine(host->Fails());
  RoutineHandle other = host->StartRoutine(host->Forever());
  t.Step();
  EXPECT_TRUE(failing.IsDone());
  EXPECT_FALSE(other.IsDone());
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 1);
}

TEST(EngineRoutines, StopWithTheirComponentAndWithDeactivation) {
  TestEngine t;
  SceneObject* o = SceneObject::Create("obj");
  auto* host = o->AddComponent<RoutineHost>();
  auto* keeper = SceneObject::Create("keeper")->AddComponent<RoutineHost>();
  t.Step();
  RoutineHandle a = host->StartRoutine(host->Forever());
  o->SetActive(false);
  t.Step();
  EXPECT_TRUE(a.IsDone());
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "frame destroyed"), 1);
  EXPECT_TRUE(host->StartRoutine(host->Forever()).IsDone()) << "an inactive object cannot start routines";

  RoutineHandle b = keeper->StartRoutine(keeper->Forever());
  t.engine->Destroy(keeper);
  EXPECT_TRUE(b.IsDone()) << "stopped as soon as its component is destroyed";
  // The frame's guard writes into the component: the sanitizer build catches a frame destroyed
  // after its component was freed.
  t.Step();
  EXPECT_EQ(SceneObject::Find("keeper")->Components().size(), 1u);
}

TEST(EngineRoutines, StopFromInsideAndExplicitStop) {
  TestEngine t;
  auto* host = SceneObject::Create("obj")->AddComponent<RoutineHost>();
  t.Step();
  RoutineHandle h = host->StartRoutine(host->Forever());
  h.Stop();
  EXPECT_TRUE(h.IsDone());
  t.Step();
  EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "frame destroyed"), 1);
  RoutineHandle all1 = host->StartRoutine(host->Forever());
  RoutineHandle all2 = host->StartRoutine(host->Frames());
  host->StopAllRoutines();
  t.Step();
  EXPECT_TRUE(all1.IsDone());
  EXPECT_TRUE(all2.IsDone());
}

// ---- scenes, host messages, phase hooks

TEST(EngineScenes, SwitchAtTheEndOfTheFrameKeepsSurvivors) {
  TestEngine t;
  Engine::RegisterScene("test-first", [] { AddRecorder(SceneObject::Create("first"), "first"); });
  Engine::RegisterScene("test-second", [] { SceneObject::Create("second"); });
  t.engine->LoadSceneNow("test-first");
  SceneObject* keeper = SceneObject::Create("keeper");
  keeper->MarkSurviveSceneChange();
  t.Step();
  t.TakeJournal();
  t.engine->LoadScene("test-second");
  EXPECT_NE(SceneObject::Find("first"), nullptr) << "nothing changes before the frame ends";
  t.Step();
  EXPECT_EQ(SceneObject::Find("first"), nullptr);
  EXPECT_NE(SceneObject::Find("second"), nullptr);
  EXPECT_EQ(SceneObject::Find("keeper"), keeper);
  EXPECT_EQ(t.engine->ActiveSceneName(), "test-second");
  EXPECT_THAT(t.TakeJournal(),
              ElementsAre("first:FixedTick", "first:Tick", "first:GuiPass", "first:Disabled", "first:Destroying"));
  EXPECT_THROW(t.engine->LoadScene("no-such-scene"), std::invalid_argument);
}

TEST(EngineHostMessages, PostedFromAnyThreadDeliveredOnTheFrameThread) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"sdk"}, "SDKCallBack");
  o->SetActive(true);
  t.TakeJournal();
  std::thread poster([&] { t.engine->PostHostMessage("SDKCallBack", "Poke", "from host"); });
  poster.join();
  t.engine->PostHostMessage("Nobody", "Poke", "x");
  const auto warnings = Log::Count(LogType::Warning);
  EXPECT_THAT(t.TakeJournal(), IsEmpty());
  t.Step();
  auto journal = t.TakeJournal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "sdk:poke from host") << "delivered before the frame's ticks";
  EXPECT_EQ(Log::Count(LogType::Warning), warnings + 1) << "a message for a missing object is reported";
}

TEST(EngineHooks, PhasesRunInFrameOrderWhileTheHookLives) {
  TestEngine t;
  SceneObject* o = MakeObjectWith({"a"});
  o->SetActive(true);
  t.Step();
  t.TakeJournal();
  PhaseHook input = t.engine->AddPhaseHook(FramePhase::Input, [] { Recorder::Journal().push_back("input"); });
  PhaseHook done = t.engine->AddPhaseHook(FramePhase::Completions, [] { Recorder::Journal().push_back("done"); });
  PhaseHook ticks = t.engine->AddPhaseHook(FramePhase::Ticks, [] { Recorder::Journal().push_back("ticks"); });
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("input", "a:FixedTick", "ticks", "a:Tick", "done", "a:GuiPass"));
  input.Reset();
  ticks.Reset();
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ElementsAre("a:FixedTick", "a:Tick", "done", "a:GuiPass"));
}

}  // namespace

namespace {
TEST(Delegates, DifferentCallablesNeverShareAnIdentity) {
  int calls = 0;
  Delegate<void()> a([&] { calls += 1; });
  Delegate<void()> b([&] { calls += 10; });
  Delegate<void()> copyOfA = a;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == copyOfA);
  DelegateList<void()> list;
  list.Add(a);
  list.Add(b);
  list.Add(a);
  EXPECT_TRUE(list.Remove(b));
  EXPECT_FALSE(list.Remove(b));
  list.Invoke();
  EXPECT_EQ(calls, 2) << "removing b left both copies of a";
}
}  // namespace

namespace {

// ---- failures around destruction and scene building

class SelfDestroyer : public Component {
  SHELL_OBJECT_TYPE(SelfDestroyer)

 public:
  bool immediate = false;
  bool destroyOnTick = false;

  Routine DestroyThenThrow() {
    co_await NextFrame{};
    if (immediate) {
      Engine::Current().DestroyImmediate(&sceneObject());
    } else {
      Engine::Current().Destroy(&sceneObject());
    }
    throw std::runtime_error("thrown after destroying its own object");
  }

 protected:
  void Tick() override {
    if (destroyOnTick) Engine::Current().DestroyImmediate(this);
  }
};

const TypeInfo& SelfDestroyer::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<SelfDestroyer, Component>("SelfDestroyer").Done();
  return type;
}

struct ExceptionLines {
  std::vector<std::string> lines;
  Log::Handler handler{[this](const std::string& text, const std::string& stack, LogType type) {
    if (type == LogType::Exception) lines.push_back(text + " | " + stack);
  }};
  ExceptionLines() { Log::Hook().Add(handler); }
  ~ExceptionLines() { Log::Hook().Remove(handler); }
};

TEST(EngineFailures, ARoutineThatDestroysItsObjectAndThrowsIsReportedByItsType) {
  for (const bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    TestEngine t;
    SceneObject* o = SceneObject::Create("obj");
    auto* c = o->AddComponent<SelfDestroyer>();
    c->immediate = immediate;
    const Handle<SceneObject> handle(o);
    c->StartRoutine(c->DestroyThenThrow());
    ExceptionLines log;
    t.Step();
    t.Step();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("in a routine of SelfDestroyer"), std::string::npos) << log.lines[0];
    if (immediate) {
      // Freeing the object under its own running routine is refused; the routine's error says so.
      EXPECT_NE(log.lines[0].find("cannot destroy a SceneObject immediately"), std::string::npos) << log.lines[0];
      EXPECT_TRUE(handle) << "the refused destroy left the object alone";
    } else {
      EXPECT_NE(log.lines[0].find("thrown after destroying"), std::string::npos) << log.lines[0];
      EXPECT_FALSE(handle);
    }
  }
}

TEST(EngineFailures, ACallbackCannotFreeItsOwnComponentImmediately) {
  TestEngine t;
  auto* c = SceneObject::Create("obj")->AddComponent<SelfDestroyer>();
  const Handle<Component> handle(c);
  c->destroyOnTick = true;
  ExceptionLines log;
  t.Step();
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines[0].find("use Destroy"), std::string::npos) << log.lines[0];
  EXPECT_TRUE(handle);
  c->destroyOnTick = false;
  Engine::Current().DestroyImmediate(c);  // outside its callbacks it goes at once
  EXPECT_FALSE(handle);
}

TEST(EngineFailures, AThrowingSceneBuilderIsLoggedAndTheEngineGoesOn) {
  Engine::RegisterScene("BrokenScene", [] {
    SceneObject::Create("built before the failure");
    throw std::runtime_error("the builder failed");
  });
  TestEngine t;
  ExceptionLines log;
  Engine::Current().LoadSceneNow("BrokenScene");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("the builder failed"), std::string::npos);
  EXPECT_NE(log.lines[0].find("in the builder of the scene 'BrokenScene'"), std::string::npos);
  EXPECT_EQ(Engine::Current().ActiveSceneName(), "BrokenScene");
  auto* recorder = SceneObject::Create("later")->AddComponent<Recorder>();
  recorder->label = "later";
  t.Step();
  EXPECT_THAT(t.TakeJournal(), ::testing::Contains("later:Tick"));
}

}  // namespace

namespace {

class PromptWaiter : public Component {
 public:
  std::vector<std::string> log;
  Routine Waits(Flag flag, bool prompt) {
    if (prompt) {
      const Promptly<Flag> wait{flag};
      co_await wait;
    } else {
      co_await flag;
    }
    log.push_back("resumed");
  }
};

TEST(EngineRoutines, PromptWaitsResumeAsSoonAsTheirOperationIsDone) {
  TestEngine t;
  auto* c = SceneObject::Create("obj")->AddComponent<PromptWaiter>();
  t.Step();
  Flag promptFlag;
  Flag plainFlag;
  c->StartRoutine(c->Waits(promptFlag, true));
  auto* other = SceneObject::Create("other")->AddComponent<PromptWaiter>();
  other->StartRoutine(other->Waits(plainFlag, false));
  EXPECT_EQ(Engine::Current().ResumeFinishedOperationWaits(), 0u) << "nothing is done yet";
  *promptFlag.done = true;
  *plainFlag.done = true;
  EXPECT_EQ(Engine::Current().ResumeFinishedOperationWaits(), 1u);
  EXPECT_EQ(c->log.size(), 1u) << "resumed without a frame";
  EXPECT_TRUE(other->log.empty()) << "a plain wait keeps to the routine phase";
  t.Step();
  EXPECT_EQ(other->log.size(), 1u);
}

}  // namespace
