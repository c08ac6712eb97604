// The animator and its relays, the explanation button and the frame-rate label.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

#include "platform/anim/Animator.h"
#include "platform/anim/GUI.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "script/ILEntrance.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/CAnimationCallback.h"
#include "ui/CAnimator.h"
#include "ui/CTextJumpCallback.h"
#include "ui/FPS.h"
#include "ui/UIOpenExplain.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Runs animation clips, triggers, relay components, the explanation button and the frame-rate
// label on a frame clock that moves when a test calls Step. Clip events and SendMessage reach
// component methods by name, and the tests read the outcome from a journal, from captured lists,
// from log counts or from the drawn labels. Journal, labels, log counts and the random generator
// are reached through static calls, so the fixture clears the first two and log checks compare
// against a count taken beforehand. Scenes are built first and then stepped, because state
// changes, clip events and the button's click action take effect during a frame.
std::shared_ptr<AnimationClip> Clip(const std::string& name, float length, std::vector<AnimationEvent> events,
                                    bool loop = false) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  clip->length = length;
  clip->loop = loop;
  clip->events = std::move(events);
  return clip;
}

// Idle, and three jumps that end with the completion event and return to idle.
Animator* AddJumpAnimator(SceneObject* object) {
  // Idle is added first and is the state the animator is in after its first frame. It loops and
  // has no exit, so it stays there until a trigger fires.
  auto* animator = object->AddComponent<Animator>();
  animator->AddState("Idle", Clip("idle", 1, {}, true));
  for (int n = 1; n <= 3; ++n) {
    const std::string jump = "Jump" + std::to_string(n);
    // The event sits at 0.3 in a clip 0.3 long, so it has to fire at the very end of the clip,
    // before the exit transition takes the animator back to Idle.
    animator->AddState(jump, Clip(jump, 0.3f, {{0.3f, "AnimationComplete", std::nullopt}}));
    // Starting from ANY_STATE, a trigger does not depend on which state is playing. For n = 2 the
    // trigger JumpUp2 leads to the state Jump2.
    animator->AddTransition(Animator::ANY_STATE, jump, "JumpUp" + std::to_string(n));
    animator->AddExitTransition(jump, "Idle");
  }
  return animator;
}

class Relays : public ::testing::Test {
 protected:
  // Types are registered before a test body adds components or sends messages by name. The journal
  // and the GUI labels are static, so entries from an earlier test would otherwise show up in this
  // one's exact comparisons.
  void SetUp() override {
    UIWidgetTypes::RegisterAll();
    MessageProbe::StaticType();
    MessageProbe::Journal().clear();
    GUI::Clear();
  }
  // GoogleTest builds a new fixture object for each test, so every test gets its own engine, and
  // it exists before SetUp runs.
  TestEngine frames;
};

// Two probes on one object show that an event goes to both matching components, in the order they
// were added. Take also empties the journal, so each check sees just what was called since the one
// before.
TEST_F(Relays, ClipEventsCallMethodsByNameOnTheObjectsComponents) {
  SceneObject* object = SceneObject::Create("Actor");
  object->AddComponent<MessageProbe>()->label = "a";
  object->AddComponent<MessageProbe>()->label = "b";
  auto* animator = object->AddComponent<Animator>();
  animator->AddState("Walk", Clip("walk", 0.5f,
                                  {{0.0f, "Ping", std::nullopt}, {0.25f, "Echo", Value("step")}, {0.4f, "Nobody", std::nullopt}},
                                  true));
  const std::uint64_t errors = Log::Count(LogType::Error);
  // The event at time 0 belongs to the first step: a clip's start counts as passed when the clip
  // begins.
  frames.Step(0.1);  // 0 .. 0.1
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("a:Ping", "b:Ping"));
  frames.Step(0.1);
  frames.Step(0.1);  // 0.2 .. 0.3
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("a:Echo step", "b:Echo step"));
  EXPECT_EQ(Log::Count(LogType::Error), errors);
  frames.Step(0.1);
  frames.Step(0.1);  // 0.4 .. 0.5 and around to 0: the event nobody takes is logged, the loop starts again
  EXPECT_EQ(Log::Count(LogType::Error), errors + 1);
  frames.Step(0.1);
  EXPECT_THAT(MessageProbe::Take(), ElementsAre("a:Ping", "b:Ping"));
  EXPECT_EQ(animator->CurrentState(), "Walk");
}

// Takes Echo and fails, as a receiver whose script method raises does.
class FailingEcho : public Component {
  SHELL_OBJECT_TYPE(FailingEcho)

 public:
  // The text in the message is the event's argument. The throw has to be contained by whoever
  // dispatches the event, or it would leave frames.Step and end the test.
  void Echo(std::string text) { throw std::runtime_error("echo of '" + text + "' failed"); }
};

// The reference is a function-local static, so the type is defined once, on the first call.
// Registering "Echo" is what lets a clip event find the method by its name.
const TypeInfo& FailingEcho::StaticType() {
  static const TypeInfo& type =
      TypeRegistry::Instance().Define<FailingEcho, Component>("FailingEcho").Method("Echo", &FailingEcho::Echo).Done();
  return type;
}

// Three events fail in three different ways and a fourth, later one succeeds. A second object with
// its own animator shows that the failures do not stop the rest of the frame.
TEST_F(Relays, AFailingEventIsReportedOnceAndEverythingElseGoesOn) {
  SceneObject* object = SceneObject::Create("AC");
  object->AddComponent<FailingEcho>();
  object->AddComponent<MessageProbe>()->label = "b";
  auto* relay = object->AddComponent<CAnimationCallback>();
  std::vector<int> ints;
  // This should see 3 and nothing else: the text argument of the first event cannot become an int,
  // so that call fails before the callback is reached.
  relay->AnimationCallbackInt = [&](int v) { ints.push_back(v); };
  relay->AnimationCallbackFloat = [](float) { throw std::runtime_error("the relay raised"); };
  auto* animator = object->AddComponent<Animator>();
  animator->AddState("S", Clip("s", 0.2f,
                               {{0.05f, "OnAnimationCallbackInt", Value("notanint")},  // wrong kind
                                {0.07f, "OnAnimationCallbackFloat", Value(0.5)},     // the relay raises
                                {0.09f, "Echo", Value("step")},                      // one receiver of two fails
                                {0.1f, "OnAnimationCallbackInt", Value(3)}}));
  animator->AddState("End", Clip("end", 1, {}, true));
  // S lasts 0.2 and leaves for End, which loops, so the final state stays End however many frames
  // follow.
  animator->AddExitTransition("S", "End");
  SceneObject* other = SceneObject::Create("Other");
  other->AddComponent<MessageProbe>()->label = "o";
  // Steps of 1/60 for 30 frames cover 0.5 seconds, about five rounds of this 0.1 second loop. The
  // check asks for at least 4 pings, which leaves room for where the last round falls.
  other->AddComponent<Animator>()->AddState("Loop", Clip("loop", 0.1f, {{0.0f, "Ping", std::nullopt}}, true));

  const std::uint64_t exceptions = Log::Count(LogType::Exception);
  for (int i = 0; i < 30; ++i) frames.Step(1.0 / 60);
  // The three are the argument of the wrong kind, the throwing float callback and FailingEcho. The
  // probe beside FailingEcho still gets its Echo, which the journal check below confirms.
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 3) << "each failing call once, where it fires";
  EXPECT_THAT(ints, ElementsAre(3)) << "the later event still came";
  EXPECT_EQ(animator->CurrentState(), "End") << "the clip played on to its exit";
  const std::vector<std::string> journal = MessageProbe::Take();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "b:Echo step"), 1);
  EXPECT_GE(std::count(journal.begin(), journal.end(), "o:Ping"), 4) << "the other animator went on";
}

TEST_F(Relays, TriggersMoveBetweenStatesAndUnknownOnesAreIgnored) {
  SceneObject* object = SceneObject::Create("Actor");
  Animator* animator = AddJumpAnimator(object);
  frames.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  // Setting a trigger changes no state by itself. It stays set until the next step, where the
  // transition uses it up.
  animator->SetTrigger("JumpUp2");
  EXPECT_TRUE(animator->IsTriggerSet("JumpUp2"));
  // One step of 0.1 is shorter than the 0.3 second jump, so the animator is still in Jump2 when it
  // is checked.
  frames.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Jump2");
  EXPECT_FALSE(animator->IsTriggerSet("JumpUp2")) << "consumed by the transition";
  const std::uint64_t warnings = Log::Count(LogType::Warning);
  animator->SetTrigger("Fly");
  EXPECT_EQ(Log::Count(LogType::Warning), warnings + 1);
  EXPECT_FALSE(animator->IsTriggerSet("Fly"));
}

// CAnimator keeps the animator it found when Anim was called, and works with nothing until then.
// SetTrigger is then without effect, while AnimationComplete still calls back, but with null.
TEST_F(Relays, CAnimatorFiresTriggersOnlyAfterItsAnimatorWasLookedUp) {
  SceneObject* object = SceneObject::Create("Actor");
  Animator* animator = AddJumpAnimator(object);
  auto* wrapper = object->AddComponent<CAnimator>();
  std::vector<Animator*> completed;
  wrapper->AnimationCompleteCallback = [&](Animator* a) { completed.push_back(a); };
  frames.Step(0.1);

  wrapper->SetTrigger("JumpUp1");
  EXPECT_FALSE(animator->IsTriggerSet("JumpUp1")) << "Anim was never read";
  wrapper->AnimationComplete();
  EXPECT_THAT(completed, ElementsAre(nullptr));

  // This call is more than a check: it performs the lookup that the SetTrigger below depends on.
  EXPECT_EQ(wrapper->Anim(), animator);
  wrapper->SetTrigger("JumpUp1");
  // Five steps make 0.5 seconds, enough to enter the jump, play its 0.3 seconds and return to
  // Idle. The clip's event calls AnimationComplete by name on the wrapper, which now passes the
  // real animator.
  for (int i = 0; i < 5; ++i) frames.Step(0.1);  // the jump plays to its completion event
  EXPECT_THAT(completed, ElementsAre(nullptr, animator));
  EXPECT_EQ(animator->CurrentState(), "Idle");

  wrapper->AnimationCompleteCallback = {};
  wrapper->AnimationComplete();  // no callback: nothing
  EXPECT_EQ(completed.size(), 2u);
}

TEST_F(Relays, AnimationCallbackRelaysEachKind) {
  SceneObject* object = SceneObject::Create("Actor");
  auto* relay = object->AddComponent<CAnimationCallback>();
  std::vector<std::string> got;
  // Unset callbacks: the events do nothing.
  const Value s("x"), i(7), f(0.5), o{Handle<Object>(object)};
  // True means a receiver was found, even though its callback is still empty. The callbacks are
  // set afterwards, so these two messages leave no entry in got.
  EXPECT_TRUE(object->SendMessage("OnAnimationCallback"));
  EXPECT_TRUE(object->SendMessage("OnAnimationCallbackStr", std::span<const Value>(&s, 1)));
  relay->AnimationCallback = [&] { got.push_back("none"); };
  relay->AnimationCallbackStr = [&](const std::string& v) { got.push_back("str " + v); };
  relay->AnimationCallbackInt = [&](int v) { got.push_back("int " + std::to_string(v)); };
  relay->AnimationCallbackFloat = [&](float v) { got.push_back("float " + std::to_string(v)); };
  relay->AnimationCallbackObj = [&](Handle<Object> v) { got.push_back(v.get() == object ? "obj self" : "obj other"); };
  auto* animator = object->AddComponent<Animator>();
  animator->AddState("S", Clip("s", 1,
                               {{0.0f, "OnAnimationCallback", std::nullopt},
                                {0.01f, "OnAnimationCallbackStr", s},
                                {0.02f, "OnAnimationCallbackInt", i},
                                {0.03f, "OnAnimationCallbackFloat", f},
                                {0.04f, "OnAnimationCallbackObj", o}}));
  // The five events lie between 0 and 0.04, so a single step of 0.1 passes them all, and they must
  // arrive in time order. std::to_string prints six decimals, hence 0.500000.
  frames.Step(0.1);
  EXPECT_THAT(got, ElementsAre("none", "str x", "int 7", "float 0.500000", "obj self"));
}

TEST_F(Relays, TextJumpPicksOneOfThreeJumpsAndRelaysTheEnd) {
  SceneObject* root = SceneObject::Create("Jumper");
  // The root stays inactive while it is assembled, so the jump component is first enabled when the
  // animator, wrapper, label and callback are all in place.
  root->SetActive(false);
  SceneObject* body = SceneObject::Create("Body", &root->transform());
  Animator* animator = AddJumpAnimator(body);
  auto* wrapper = body->AddComponent<CAnimator>();
  Text* label = SceneObject::CreateWith<RectTransform>("Label", &root->transform())->AddComponent<Text>();
  auto* jump = root->AddComponent<CTextJumpCallback>();
  std::vector<SceneObject*> ended;
  jump->AnimationCompleteCallback = [&](SceneObject* o) { ended.push_back(o); };
  root->SetActive(true);
  frames.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle") << "the animator was never looked up: no jump";

  jump->SetText("+25");
  EXPECT_EQ(label->text(), "+25");
  // The message takes the whole chain: the wrapper's AnimationComplete calls back into the jump
  // component, which passes on its own object. That is why root is expected and not body, although
  // the wrapper still has no animator.
  body->SendMessage("AnimationComplete");  // the completion still reaches the relay
  EXPECT_THAT(ended, ElementsAre(root));

  // After this lookup the wrapper can set triggers, so enabling the jump component now has a
  // visible effect.
  wrapper->Anim();
  // A fixed seed makes the 600 picks below repeatable from run to run.
  CTextJumpCallback::Random().seed(12345);
  std::map<std::string, int> chosen;
  for (int i = 0; i < 600; ++i) {
    // Enabling is what picks a jump, so each round switches the component off and on again. No
    // frame is stepped, so the trigger is still set when it is read.
    jump->SetEnabled(false);
    jump->SetEnabled(true);
    for (const char* t : {"JumpUp1", "JumpUp2", "JumpUp3"}) {
      if (animator->IsTriggerSet(t)) ++chosen[t];
      // Without the reset a trigger would stay set and be counted again in later rounds.
      animator->ResetTrigger(t);
    }
  }
  ASSERT_EQ(chosen.size(), 3u);
  // An even choice gives 600 / 3 = 200 per trigger with a standard deviation of about 11.5, so 45
  // is close to four deviations.
  for (const auto& [trigger, count] : chosen) EXPECT_NEAR(count, 200, 45) << trigger;
}

// There are no expectations: the test passes if no call here throws or crashes with neither
// animator, label nor callback present.
TEST_F(Relays, TextJumpWithoutAnimatorOrLabelDoesNothing) {
  SceneObject* lone = SceneObject::Create("Lone");
  auto* jump = lone->AddComponent<CTextJumpCallback>();
  jump->SetText("ignored");
  jump->TextAnimationComplete(nullptr);
  jump->SetEnabled(false);
  jump->SetEnabled(true);
  frames.Step(0.1);
}

// An entrance whose explanation hook records what it is run with.
class RecordingEntrance : public ILEntrance {
 public:
  // Each run adds one entry holding its arguments, so an entry's size tells which overload was
  // used. The hook does not own the list, and the pointer has no value until InstallHook sets it.
  struct Hook : IStaticMethod {
    std::vector<std::vector<Value>>* calls;
    void Run() override { calls->push_back({}); }
    void Run(const Value& a) override { calls->push_back({a}); }
    void Run(const Value& a, const Value& b) override { calls->push_back({a, b}); }
  };
  std::vector<std::vector<Value>> calls;
  void InstallHook() {
    auto hook = std::make_unique<Hook>();
    hook->calls = &calls;
    // Ownership of the hook passes to the entrance, while the list it writes to stays a member of
    // the same entrance.
    SetProcessOpenExplainPanel(std::move(hook));
  }
};

// Adds a clickable button on a canvas and an entrance to the base fixture. The hook is left out,
// so each test decides whether there is one.
class ExplainButton : public Relays {
 protected:
  void SetUp() override {
    // The base part must run first, since it registers the widget types used right below.
    Relays::SetUp();
    SceneObject* canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
    canvasObject->AddComponent<Canvas>();
    events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    SceneObject* buttonObject = SceneObject::CreateWith<RectTransform>("Explain", &canvasObject->transform());
    auto& rt = static_cast<RectTransform&>(buttonObject->transform());
    rt.SetSizeDelta({100, 100});
    buttonObject->AddComponent<Image>();
    buttonObject->AddComponent<Button>();
    explain = buttonObject->AddComponent<UIOpenExplain>();
    entrance = SceneObject::Create("Entrance")->AddComponent<RecordingEntrance>();
  }
  // The point (640, 360) must fall inside the 100 by 100 button. The short step afterwards lets
  // the frame run before results are checked.
  void ClickCentre() {
    events->Click(640, 360);
    frames.Step(0.02);
  }
  EventSystem* events = nullptr;
  UIOpenExplain* explain = nullptr;
  RecordingEntrance* entrance = nullptr;
};

TEST_F(ExplainButton, AClickRunsTheHookWithTheIdReadAtClickTime) {
  entrance->InstallHook();
  explain->explainId = 7;
  // The click action is attached on the first frame, and only for an id other than 0, so the id is
  // set before this step.
  frames.Step(0.02);
  ClickCentre();
  ASSERT_EQ(entrance->calls.size(), 1u);
  ASSERT_EQ(entrance->calls[0].size(), 1u);
  EXPECT_EQ(entrance->calls[0][0], Value(std::int64_t{7}));
  // The id changes after the action was attached, so the click must read the field anew. Squeezed
  // into a signed 32-bit number, 4000000000 would turn into -294967296.
  explain->explainId = 4000000000u;  // unsigned 32-bit values travel whole
  ClickCentre();
  ASSERT_EQ(entrance->calls.size(), 2u);
  EXPECT_EQ(entrance->calls[1][0].AsInteger(), 4000000000);
}

TEST_F(ExplainButton, IdZeroAtTheFirstFrameNeverAsksAndAMissingHookDoesNothing) {
  entrance->InstallHook();
  frames.Step(0.02);  // first frame with id 0: no click action
  explain->explainId = 9;
  ClickCentre();
  EXPECT_TRUE(entrance->calls.empty());
  explain->OnBtnExplain();  // called directly it asks, with the id of now
  ASSERT_EQ(entrance->calls.size(), 1u);
  EXPECT_EQ(entrance->calls[0][0].AsInteger(), 9);
}

// Here the entrance exists but holds no hook, so the click gets as far as the entrance and runs
// nothing.
TEST_F(ExplainButton, NoHookInstalledIsHarmless) {
  explain->explainId = 3;
  frames.Step(0.02);
  ClickCentre();
  EXPECT_TRUE(entrance->calls.empty());
}

TEST_F(Relays, FpsLabelShowsTheRateInItsColour) {
  auto* fps = SceneObject::Create("Fps")->AddComponent<FPS>();
  // The rectangle reaches from 670 to 670 + 50 = 720.
  EXPECT_EQ(fps->LabelRect(), (Rect{0, 670, 250, 50}));
  for (int i = 0; i < 40; ++i) frames.Step(1.0 / 64);  // exact in binary: no rounding down to 63
  // Forty frames were drawn and one label remains, so the list holds the labels of a single frame
  // and does not grow.
  ASSERT_EQ(GUI::Labels().size(), 1u);
  EXPECT_EQ(GUI::Labels()[0].text, "FPS:64");
  EXPECT_EQ(GUI::Labels()[0].style.textColor, (Color{0, 1, 0, 1}));
  EXPECT_EQ(GUI::Labels()[0].style.fontSize, 60);
  EXPECT_EQ(GUI::LabelsFrame(), Time::Frame());
  for (int i = 0; i < 24; ++i) frames.Step(1.0 / 16);  // one whole window at the new rate
  EXPECT_EQ(GUI::Labels()[0].text, "FPS:16");
  EXPECT_EQ(GUI::Labels()[0].style.textColor, (Color{1, 1, 0, 1}));
  for (int i = 0; i < 8; ++i) frames.Step(0.1);  // 10 per second and below: the cap keeps frames at 0.1 s
  // With frames held to 0.1 seconds a measured rate cannot drop below 10, so the low value is set
  // directly. 9.75 is cut to 9, where rounding would give 10.
  fps->SetFps(9.75f);
  frames.Step(0.1);
  EXPECT_EQ(GUI::Labels()[0].style.textColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(GUI::Labels()[0].text, "FPS:9");
  EXPECT_EQ(fps->Fps(), 9.0f) << "stored truncated";
}

TEST_F(Relays, FpsLabelShowsASteadyRateWhole) {
  // Frames on a 1/rate grid, each starting up to `jitter` seconds late (seeded: the same run each time).
  struct Case {
    double rate, jitter;
    const char* shown;
  };
  // A steady 60 must not slip to 59 because 1/60 is inexact in binary, and 59.5 must show 59, not
  // a rounded 60. The jitter cases ask for the same text from uneven frames.
  for (const Case c : {Case{60, 0, "FPS:60"}, Case{60, 0.0003, "FPS:60"}, Case{30, 0.0005, "FPS:30"},
                       Case{59.5, 0, "FPS:59"}, Case{59.5, 0.0003, "FPS:59"}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " fps, jitter " << c.jitter);
    SceneObject* object = SceneObject::Create("Fps");
    object->AddComponent<FPS>();
    std::mt19937 random(7);
    // With a jitter of 0 both bounds are equal and every draw is 0.
    std::uniform_real_distribution<double> late(0, c.jitter);
    double previous = 0;
    for (int k = 1; k <= 200; ++k) {
      // Lateness is added to the grid point k / rate and not to the previous start, so it does not
      // pile up: the steps always sum to the current start.
      const double start = k / c.rate + late(random);
      frames.Step(start - previous);
      previous = start;
      // The first 40 frames give the label time to settle on a measured rate; at 60 per second
      // that is about 0.67 seconds.
      if (k > 40) {
        ASSERT_EQ(GUI::Labels().at(0).text, c.shown) << "frame " << k;
      }
    }
    // The label of this case must be gone before the next one starts, or at(0) could read the old
    // object's text.
    frames.engine->DestroyImmediate(object);
  }
}

}  // namespace

namespace {

// Uses the plain fixture, which creates no entrance. The assertion also makes sure that none from
// an earlier test is still registered, since the direct call would then reach it.
TEST_F(Relays, AnExplanationWithoutButtonOrEntranceDoesNothing) {
  auto* explain = SceneObject::Create("Bare")->AddComponent<UIOpenExplain>();
  explain->explainId = 5;
  frames.Step(0.02);  // no button in the subtree: no click action
  ASSERT_EQ(ILEntrance::Instance(), nullptr);
  explain->OnBtnExplain();  // no entrance: nothing to ask
}

}  // namespace
