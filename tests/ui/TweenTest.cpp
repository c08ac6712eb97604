// Easing, the three styles, Begin and the control operations of the tweens, on the manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Time.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/TweenPosition.h"
#include "ui/TweenRotation.h"
#include "ui/TweenScale.h"

namespace {

using M = Tweener::Method;

// One row of the table: the inputs of Ease and the value worked out for them.
struct EaseCase {
  M method;
  bool steeper;
  float factor;
  float expected;
};

TEST(TweenEasing, EveryMethodMatchesItsFormula) {
  // Expected values worked out by hand from the easing formulas and their constants.
  const EaseCase cases[] = {
      {M::Linear, false, 0.25f, 0.25f},
      {M::Linear, true, 0.25f, 0.25f},
      {M::EaseIn, false, 0.5f, 0.2928932f},   // 1 - sin(pi/4)
      {M::EaseIn, true, 0.5f, 0.0857864f},    // the eased value squared
      {M::EaseOut, false, 0.5f, 0.7071068f},  // sin(pi/4)
      {M::EaseOut, true, 0.5f, 0.9142136f},   // 1 - (1 - eased)^2
      {M::EaseInOut, false, 0.25f, 0.0908451f},  // 0.25 - 1/(2 pi)
      {M::EaseInOut, false, 0.5f, 0.5f},
      {M::EaseInOut, true, 0.25f, 0.0165057f},
      {M::EaseInOut, true, 0.75f, 0.9834943f},
      {M::EaseInOut, true, 0.5f, 0.5f},
      {M::BounceIn, false, 0.2f, 0.30274f},  // first branch: 7.5685 x^2
      {M::BounceIn, false, 0.5f, 0.7656249f},
      {M::BounceIn, false, 0.8f, 0.9399998f},
      {M::BounceIn, false, 0.95f, 0.9845313f},
      {M::BounceIn, false, 1.0f, 1.0f},
      {M::BounceOut, false, 0.5f, 0.2343751f},  // 1 - (7.5625 (0.5 - 0.545454)^2 + 0.75)
      {M::BounceOut, true, 0.5f, 0.2343751f},   // steeper curves leave the bounces alone
      {M::BounceIn, true, 0.2f, 0.30274f},
      {M::EaseIn, false, -1.0f, 0.0f},  // factors are clamped first
      {M::EaseOut, false, 2.0f, 1.0f},
  };
  // The four BounceIn factors below 1 fall into the four branches of the curve, one each. Steeper
  // EaseInOut doubles the distance from the nearer end, squares it and halves it: 0.0908451
  // becomes 0.1816902, then 0.0330113, then 0.0165057. The row for 0.75 is its mirror image, 1 -
  // 0.0165057 = 0.9834943.
  for (const EaseCase& c : cases) {
    EXPECT_NEAR(Tweener::Ease(c.method, c.steeper, c.factor), c.expected, 2e-6f)
        << "method " << static_cast<int>(c.method) << " steeper " << c.steeper << " factor " << c.factor;
  }
  // Whatever happens in between, a run must begin at its start value and land on its end value, so
  // every method has to map 0 to 0 and 1 to 1.
  for (M m : {M::Linear, M::EaseIn, M::EaseOut, M::EaseInOut, M::BounceIn, M::BounceOut}) {
    EXPECT_NEAR(Tweener::Ease(m, false, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(Tweener::Ease(m, false, 1), 1.0f, 1e-6f);
  }
}

TEST(TweenCurve, TheDefaultCurveIsTheIdentityAndBoxesAsText) {
  const AnimationCurve identity = AnimationCurve::Identity();
  for (float t : {0.0f, 0.1f, 0.33f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(identity.Evaluate(t), t, 1e-6f);
  // Outside its keys the curve holds the value of the nearest key, and a curve without keys gives
  // 0.
  EXPECT_EQ(identity.Evaluate(-3), 0.0f);
  EXPECT_EQ(identity.Evaluate(4), 1.0f);
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  const Value boxed = ValueTraits<AnimationCurve>::To(identity);
  // A key is four numbers joined by commas, and semicolons part the keys. Text with too few
  // numbers or with a part that is not a number is refused when it is read back.
  EXPECT_EQ(boxed.AsString(), "0,0,1,1;1,1,1,1");
  EXPECT_EQ(ValueTraits<AnimationCurve>::From(boxed), identity);
  EXPECT_THROW(ValueTraits<AnimationCurve>::From(Value("0,0,1")), FormatError);
  EXPECT_THROW(ValueTraits<AnimationCurve>::From(Value("0,0,1,x")), FormatError);
}

class Tweens : public ::testing::Test {
 protected:
  void SetUp() override {
    UIWidgetTypes::RegisterAll();
    // The journal is static, so messages from an earlier test must not show up in this one.
    MessageProbe::Journal().clear();
    object = SceneObject::Create("Mover");
  }
  // A frame of `seconds`; the first frame of a new tween uses 0 so that its double update (first
  // frame and frame tick) adds nothing.
  void Step(double seconds) { frames.Step(seconds); }

  // Built with the fixture and so before SetUp, which needs a running engine to create the object.
  // Time moves only when a test steps it.
  TestEngine frames;
  SceneObject* object = nullptr;
};

TEST_F(Tweens, AOnceTweenOfDurationZeroFinishesAtOnceAfterItsDelay) {
  auto* receiver = SceneObject::Create("Receiver")->AddComponent<MessageProbe>();
  auto* tween = object->AddComponent<TweenPosition>();
  tween->Setfrom({0, 0, 0});
  tween->Setto({10, 20, 30});
  tween->Setduration(0);
  tween->Setdelay(0.5f);
  tween->eventReceiver = Handle<SceneObject>(&receiver->sceneObject());
  // The finish message is sent to the receiver by this name; the delegate below is the second way
  // to hear of the end.
  tween->callWhenFinished = "OnTweenDone";
  std::vector<std::string> order;
  tween->AddOnFinished(Tweener::VoidDelegate([&](Tweener* t) {
    // Takes what the receiver has logged so far. The message stands before "onFinished" in the
    // list only if it was sent before the delegates ran.
    order = MessageProbe::Take();
    order.push_back(t == tween ? "onFinished(this)" : "onFinished(other)");
    EXPECT_EQ(Tweener::current, tween);
  }));

  // The delay counts from the first update, in the first frame (unscaled time 0.1): until 0.6.
  for (int i = 0; i < 5; ++i) Step(0.1);
  EXPECT_TRUE(tween->IsEnabled()) << "the delay is still running";
  // During the delay the tween does not even write its start value in a way that moves the object;
  // the jump to the end comes with the frame after it.
  EXPECT_EQ(object->transform().LocalPosition(), (Vector3{0, 0, 0}));
  Step(0.1);
  EXPECT_FALSE(tween->IsEnabled());
  EXPECT_EQ(object->transform().LocalPosition(), (Vector3{10, 20, 30}));
  EXPECT_EQ(order, (std::vector<std::string>{"m:OnTweenDone", "onFinished(this)"}));
  EXPECT_EQ(receiver->finished.get(), tween);
  // The receiver noted Tweener::current while it handled the message. The pointer is set for both
  // kinds of report and is null again once they are done.
  EXPECT_EQ(receiver->currentDuringFinish, tween);
  EXPECT_EQ(Tweener::current, nullptr);
}

TEST_F(Tweens, ADurationZeroRunEndsAtItsFarEndEvenInAPausedFrame) {
  auto* tween = object->AddComponent<TweenScale>();
  tween->Setfrom({1, 1, 1});
  tween->Setto({3, 3, 3});
  tween->Setduration(0);
  // Makes the tween follow game time, so the stopped clock below really gives it nothing to
  // advance by.
  tween->SetignoreTimeScale(false);
  Time::SetScale(0);  // game time stands still: the factor's step is 0
  Step(0.1);
  Time::SetScale(1);
  EXPECT_FALSE(tween->IsEnabled());
  EXPECT_EQ(object->transform().LocalScale(), (Vector3{3, 3, 3}));
  // No frame is stepped before the next check, so PlayReverse itself must run the update that
  // reaches the far end.
  tween->PlayReverse();
  EXPECT_EQ(object->transform().LocalScale(), (Vector3{1, 1, 1})) << "backwards, the far end is the start";
}

TEST_F(Tweens, APingPongTweenTurnsBackAtTheEnd) {
  auto* tween = object->AddComponent<TweenScale>();
  tween->Setfrom({0, 0, 0});
  tween->Setto({1, 1, 1});
  tween->Setstyle(Tweener::Style::PingPong);
  tween->Setduration(2);
  tween->SetignoreTimeScale(false);
  Step(0);
  for (int i = 0; i < 25; ++i) Step(0.1);  // 2.5 s of game time
  // 2.5 seconds of a 2-second run are a factor of 1.25. The 0.25 beyond the end is turned back,
  // which leaves 0.75 going down.
  EXPECT_NEAR(tween->tweenFactor(), 0.75f, 1e-4f);
  EXPECT_EQ(tween->direction(), Tweener::Direction::Reverse);
  EXPECT_TRUE(tween->IsEnabled());
  EXPECT_NEAR(object->transform().LocalScale().x, 0.75f, 1e-4f);
  // Two more seconds take the factor from 0.75 to -0.25, which is reflected at 0 and becomes 0.25
  // going up.
  for (int i = 0; i < 20; ++i) Step(0.1);  // back under 0: forward again
  EXPECT_NEAR(tween->tweenFactor(), 0.25f, 1e-4f);
  EXPECT_EQ(tween->direction(), Tweener::Direction::Forward);
}

TEST_F(Tweens, GameTimeTweensFollowTheTimeScaleAndRealTimeTweensDoNot) {
  auto* game = object->AddComponent<TweenPosition>();
  game->Setto({1, 0, 0});
  game->SetignoreTimeScale(false);
  // This one keeps the default setting, which follows real time, so the two tweens differ in
  // nothing but their clock.
  auto* real = SceneObject::Create("Other")->AddComponent<TweenPosition>();
  real->Setto({1, 0, 0});
  Time::SetScale(0.5f);
  Step(0);
  for (int i = 0; i < 4; ++i) Step(0.1);
  Time::SetScale(1);
  // Four steps of 0.1 at half speed are 0.2 seconds of game time but 0.4 of real time, and with
  // the default duration of one second the factors are the same numbers.
  EXPECT_NEAR(game->tweenFactor(), 0.2f, 1e-4f);
  EXPECT_NEAR(real->tweenFactor(), 0.4f, 1e-4f);
}

TEST_F(Tweens, ALoopTweenWrapsAndNeverFinishes) {
  auto* receiver = object->AddComponent<MessageProbe>();
  auto* tween = object->AddComponent<TweenPosition>();
  tween->Setto({4, 0, 0});
  tween->Setstyle(Tweener::Style::Loop);
  tween->eventReceiver = Handle<SceneObject>(object);
  tween->callWhenFinished = "OnTweenDone";
  Step(0);
  // 3.5 seconds of one-second runs wrap three times and stop halfway through the fourth, so the
  // factor is 0.5 and x is half of 4.
  for (int i = 0; i < 35; ++i) Step(0.1);
  EXPECT_TRUE(tween->IsEnabled());
  EXPECT_NEAR(tween->tweenFactor(), 0.5f, 1e-4f);
  EXPECT_NEAR(object->transform().LocalPosition().x, 2.0f, 1e-3f);
  // The receiver and the message name are both set, so an empty handle and an empty journal show
  // that wrapping is not reported as a finish.
  EXPECT_TRUE(receiver->finished.IsEmpty());
  EXPECT_TRUE(MessageProbe::Take().empty());
}

TEST_F(Tweens, EasingAndTheCurveShapeTheValueWithoutClamping) {
  auto* tween = object->AddComponent<TweenScale>();
  tween->Setfrom({1, 1, 1});
  tween->Setto({2, 2, 2});
  tween->Setmethod(Tweener::Method::EaseOut);
  // Sample applies a factor at once, without a frame, so each setting can be checked by itself.
  // EaseOut turns 0.5 into 0.7071068, which is added to the start scale of 1.
  tween->Sample(0.5f, false);
  EXPECT_NEAR(object->transform().LocalScale().x, 1.7071068f, 1e-5f);
  tween->Setmethod(Tweener::Method::Linear);
  tween->SetanimationCurve(AnimationCurve::Linear(0, 0, 1, 3));  // leaves 0..1: the scale overshoots
  // The curve turns 0.5 into 1.5, and 1 + 1.5 x (2 - 1) = 2.5 lies beyond the end value of 2.
  tween->Sample(0.5f, false);
  EXPECT_NEAR(object->transform().LocalScale().x, 2.5f, 1e-5f);
  tween->SetanimationCurve(std::nullopt);  // no curve at all
  tween->Sample(0.25f, false);
  EXPECT_NEAR(object->transform().LocalScale().x, 1.25f, 1e-5f);
}

TEST_F(Tweens, BeginWithDurationZeroJumpsToTheTargetAndStaysDisabled) {
  // Begin takes the current position as its start, so this value must come back from from() after
  // the jump.
  object->transform().SetLocalPosition({1, 2, 3});
  TweenPosition* tween = TweenPosition::Begin(object, 0, {7, 8, 9});
  ASSERT_NE(tween, nullptr);
  EXPECT_FALSE(tween->IsEnabled());
  EXPECT_EQ(object->transform().LocalPosition(), (Vector3{7, 8, 9}));
  EXPECT_EQ(tween->from(), (Vector3{1, 2, 3}));
  // A further frame must leave the object alone, since the tween is already disabled.
  Step(0.1);
  EXPECT_EQ(object->transform().LocalPosition(), (Vector3{7, 8, 9}));
}

TEST_F(Tweens, BeginReusesOnlyTweensOfGroupZeroAndResetsTheRun) {
  auto* grouped = object->AddComponent<TweenPosition>();
  // Begin looks for a tween of group 0, so this one is passed over and a second component is
  // added.
  grouped->tweenGroup = 3;
  TweenPosition* first = TweenPosition::Begin(object, 2, {5, 0, 0});
  EXPECT_NE(first, grouped);
  EXPECT_EQ(object->GetComponents<TweenPosition>().size(), 2u);

  // Changes the settings first, so the checks after the second Begin can tell what it resets from
  // what it keeps.
  first->Setmethod(Tweener::Method::EaseIn);
  first->Setdelay(0.25f);
  first->Setstyle(Tweener::Style::Loop);
  first->SetanimationCurve(std::nullopt);
  // Makes the step per second negative. The positive 0.25 expected below, 1 / 4 seconds, then
  // proves that Begin restored the direction as well as the new duration.
  first->PlayReverse();
  TweenPosition* again = TweenPosition::Begin(object, 4, {6, 0, 0});
  EXPECT_EQ(again, first);
  EXPECT_EQ(object->GetComponents<TweenPosition>().size(), 2u);
  EXPECT_EQ(again->style(), Tweener::Style::Once);
  ASSERT_TRUE(again->animationCurve().has_value());
  EXPECT_EQ(*again->animationCurve(), AnimationCurve::Identity());
  EXPECT_EQ(again->method(), Tweener::Method::EaseIn) << "the method is kept";
  EXPECT_EQ(again->delay(), 0.25f) << "the delay is kept";
  EXPECT_EQ(again->tweenFactor(), 0.0f);
  EXPECT_NEAR(again->amountPerDelta(), 0.25f, 1e-6f) << "forward again, for the new duration";
  EXPECT_TRUE(again->IsEnabled());
}

TEST_F(Tweens, WorldSpaceBeginMovesTheWorldPosition) {
  SceneObject* parent = SceneObject::Create("Parent");
  parent->transform().SetLocalPosition({100, 0, 0});
  object->transform().SetParent(&parent->transform());
  // With the world-space flag the start is read and the target is written in world coordinates:
  // under a parent at x 100, the target 110 ends up as a local 10.
  TweenPosition* tween = TweenPosition::Begin(object, 0, {110, 5, 0}, true);
  EXPECT_TRUE(tween->worldSpace());
  EXPECT_EQ(tween->from(), (Vector3{100, 0, 0}));
  EXPECT_EQ(object->transform().LocalPosition(), (Vector3{10, 5, 0}));
}

TEST_F(Tweens, PlayReverseToggleAndResetToBeginning) {
  auto* tween = object->AddComponent<TweenPosition>();
  tween->Setto({10, 0, 0});
  tween->Setduration(1);
  Step(0);
  for (int i = 0; i < 4; ++i) Step(0.1);
  EXPECT_NEAR(tween->tweenFactor(), 0.4f, 1e-4f);
  // Toggle turns the run around in the middle without touching the factor, so the next step goes
  // from 0.4 down to 0.3.
  tween->Toggle();
  EXPECT_EQ(tween->direction(), Tweener::Direction::Reverse);
  Step(0.1);
  EXPECT_NEAR(tween->tweenFactor(), 0.3f, 1e-4f);
  tween->ResetToBeginning();  // running backwards: the beginning is the end
  EXPECT_EQ(tween->tweenFactor(), 1.0f);
  EXPECT_NEAR(object->transform().LocalPosition().x, 10.0f, 1e-4f);
  // PlayTween resets while still running backwards (to factor 1), then plays forwards from
  // there: the run is over at once.
  tween->PlayTween();
  EXPECT_EQ(tween->direction(), Tweener::Direction::Forward);
  EXPECT_EQ(tween->tweenFactor(), 1.0f);
  EXPECT_FALSE(tween->IsEnabled());
  // The factor still stands at 1 from the run before. Without this the next PlayTween would be
  // over at once too.
  tween->SettweenFactor(0);
  tween->PlayTween();
  EXPECT_TRUE(tween->IsEnabled());
  EXPECT_NEAR(tween->tweenFactor(), 0.1f, 1e-4f) << "Play runs one update with this frame's time at once";

  // Setting the factor clamps it to the range 0 to 1.
  tween->SettweenFactor(7);
  EXPECT_EQ(tween->tweenFactor(), 1.0f);
  // Backwards from 0 is over at once: the value is the start and the tween disables itself.
  tween->SettweenFactor(0);
  tween->PlayReverse();
  EXPECT_FALSE(tween->IsEnabled());
  EXPECT_NEAR(object->transform().LocalPosition().x, 0.0f, 1e-4f);
}

TEST_F(Tweens, DisablingRestartsTheDelay) {
  auto* tween = object->AddComponent<TweenPosition>();
  tween->Setto({10, 0, 0});
  tween->Setdelay(0.3f);
  Step(0);
  // The delay counts from time 0 and is over at 0.3. The steps at 0.3, 0.4 and 0.5 each add 0.1,
  // which gives the factor of 0.3.
  for (int i = 0; i < 5; ++i) Step(0.1);
  const float reached = tween->tweenFactor();
  EXPECT_NEAR(reached, 0.3f, 1e-4f) << "changes from the frame at which the delay is over";
  tween->SetEnabled(false);
  tween->SetEnabled(true);
  // The new delay counts from the first update after the tween is enabled again, at 0.6, and so
  // ends at 0.9. The steps at 0.6, 0.7 and 0.8 change nothing, and the fourth one moves the tween.
  for (int i = 0; i < 3; ++i) Step(0.1);
  EXPECT_NEAR(tween->tweenFactor(), reached, 1e-6f) << "the delay runs again";
  Step(0.1);
  EXPECT_GT(tween->tweenFactor(), reached);
}

TEST_F(Tweens, FinishedCallbacksAreHeldOnceAndCanBeRemoved) {
  auto* tween = object->AddComponent<TweenScale>();
  tween->Setduration(0);
  // Disabled before its first frame, so the runs counted below come from the calls to Play. With a
  // duration of 0 each run ends inside the call.
  tween->SetEnabled(false);
  int calls = 0;
  const Tweener::VoidDelegate count([&](Tweener*) { ++calls; });
  // The same delegate added twice is held once, so a finished run calls it a single time.
  // SetOnFinished below follows the same rule.
  tween->AddOnFinished(count);
  tween->AddOnFinished(count);
  EXPECT_EQ(tween->onFinished.Count(), 1u);
  tween->Play();
  EXPECT_EQ(calls, 1);
  tween->RemoveOnFinished(count);
  tween->Play();
  EXPECT_EQ(calls, 1);
  tween->SetOnFinished(count);
  tween->SetOnFinished(count);
  EXPECT_EQ(tween->onFinished.Count(), 1u);
}

TEST_F(Tweens, RotationsInterpolateAngleByAngleOrAlongTheShortestArc) {
  auto* tween = object->AddComponent<TweenRotation>();
  tween->SetEnabled(false);
  tween->Setfrom({0, 0, 0});
  tween->Setto({0, 0, 270});
  tween->Sample(0.5f, false);
  // Angle by angle, halfway to 270 is 135.
  EXPECT_NEAR(object->transform().LocalRotation().EulerAngles().z, 135.0f, 1e-3f);
  tween->SetquaternionLerp(true);  // 270 degrees one way is 90 the other
  // Along the shortest arc the target lies 90 degrees the other way. Half of that is -45, which
  // reads as 315.
  tween->Sample(0.5f, false);
  EXPECT_NEAR(object->transform().LocalRotation().EulerAngles().z, 315.0f, 1e-3f);

  TweenRotation* begun = TweenRotation::Begin(object, 0, Quaternion::Euler(0, 90, 0));
  // Begin takes a quaternion, while the tween stores its end as angles, so the target has to come
  // back as 90 degrees about y.
  EXPECT_NEAR(begun->to().y, 90.0f, 1e-3f);
  EXPECT_NEAR(object->transform().LocalRotation().EulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Tweens, CurrentValueHelpersCopyBetweenValueAndEnds) {
  auto* tween = object->AddComponent<TweenScale>();
  // A different scale for each helper, so a mix-up of start and end would show in the values.
  object->transform().SetLocalScale({3, 3, 3});
  tween->SetStartToCurrentValue();
  object->transform().SetLocalScale({5, 5, 5});
  tween->SetEndToCurrentValue();
  EXPECT_EQ(tween->from(), (Vector3{3, 3, 3}));
  EXPECT_EQ(tween->to(), (Vector3{5, 5, 5}));
  tween->SetCurrentValueToStart();
  EXPECT_EQ(object->transform().LocalScale(), (Vector3{3, 3, 3}));
  tween->SetCurrentValueToEnd();
  EXPECT_EQ(object->transform().LocalScale(), (Vector3{5, 5, 5}));
}

TEST_F(Tweens, DesignerFieldsSurviveCloning) {
  auto* tween = object->AddComponent<TweenPosition>();
  tween->Setto({1, 2, 3});
  tween->Setmethod(Tweener::Method::BounceOut);
  // A curve other than the default, so the comparison below cannot pass with a copy that simply
  // has a new tween's curve.
  tween->SetanimationCurve(AnimationCurve::Linear(0, 0, 1, 2));
  tween->eventReceiver = Handle<SceneObject>(object);
  tween->callWhenFinished = "OnTweenDone";
  SceneObject* copy = object->Clone();
  auto* copied = copy->GetComponent<TweenPosition>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->to(), (Vector3{1, 2, 3}));
  EXPECT_EQ(copied->method(), Tweener::Method::BounceOut);
  EXPECT_EQ(copied->animationCurve(), tween->animationCurve());
  EXPECT_EQ(copied->eventReceiver.get(), copy) << "a reference into the subtree points at the copy";
  EXPECT_EQ(copied->callWhenFinished, "OnTweenDone");
}

}  // namespace

#include "ui/TweenSystem.h"

namespace {

// The running tweens are the tween system's: enabled ones after their first frame, and no others.
TEST_F(Tweens, TheSystemHoldsExactlyTheRunningTweens) {
  TweenSystem& system = TweenSystem::Current();
  std::vector<TweenScale*> tweens;
  for (int i = 0; i < 5; ++i) {
    auto* tween = SceneObject::Create("T" + std::to_string(i))->AddComponent<TweenScale>();
    tween->Setto({2, 2, 2});
    // Looping tweens do not finish, so the count changes only through what the test does to them.
    tween->Setstyle(Tweener::Style::Loop);
    tweens.push_back(tween);
  }
  EXPECT_EQ(system.Running(), 0u) << "not before their first frame";
  Step(0);
  EXPECT_EQ(system.Running(), 5u);
  // Two ways out of the system, the component switched off and its object made inactive. Both take
  // effect at once, which leaves three.
  tweens[1]->SetEnabled(false);
  tweens[3]->sceneObject().SetActive(false);
  // The tween goes, its object stays: it leaves at the end of the frame, and the frame's pass
  // passes it by.
  Transform& kept = tweens[4]->sceneObject().transform();
  // Kept for the check that the frame's pass does not write a value for the destroyed tween while
  // its object lives on.
  const Vector3 before = kept.LocalScale();
  frames.engine->Destroy(tweens[4]);
  EXPECT_EQ(system.Running(), 3u) << "a destroyed tween leaves at the end of the frame";
  // The others keep their own runs after the records moved: each advances by its own settings.
  tweens[0]->Setduration(2);
  for (int i = 0; i < 5; ++i) Step(0.1);
  // Of the five, tweens[0] and tweens[2] are left.
  EXPECT_EQ(system.Running(), 2u);
  EXPECT_EQ(kept.LocalScale(), before);
  EXPECT_NEAR(tweens[0]->tweenFactor(), 0.25f, 1e-5f);
  EXPECT_NEAR(tweens[2]->tweenFactor(), 0.5f, 1e-5f);
  EXPECT_NEAR(tweens[1]->tweenFactor(), 0.0f, 1e-5f) << "a disabled tween does not advance";
  EXPECT_NEAR(tweens[2]->sceneObject().transform().LocalScale().x, 1.5f, 1e-5f);
  // Back in: the settings made while out of the system are kept.
  tweens[1]->Setdelay(0.2f);
  tweens[1]->SetEnabled(true);
  tweens[3]->sceneObject().SetActive(true);
  // Both have had their first frame already, so they are counted at once, without waiting for one
  // as the new tweens did.
  EXPECT_EQ(system.Running(), 4u);
  Step(0.1);
  EXPECT_EQ(tweens[1]->tweenFactor(), 0.0f) << "its delay runs";
  EXPECT_EQ(tweens[1]->delay(), 0.2f);
  // A finished Once run leaves the system.
  tweens[2]->Setstyle(Tweener::Style::Once);
  // This tween stands at 0.6, so four frames would end its run and six leave room for rounding.
  // The other three loop and stay in the system.
  for (int i = 0; i < 6; ++i) Step(0.1);
  EXPECT_FALSE(tweens[2]->IsEnabled());
  EXPECT_EQ(system.Running(), 3u);
}

// Finish reports of one pass may stop, restart or destroy tweens whose runs ended in the same pass:
// a restarted one keeps running, a destroyed one is passed by.
TEST_F(Tweens, FinishReportsThatRestartOrDestroyOtherFinishedTweens) {
  auto* a = SceneObject::Create("A")->AddComponent<TweenPosition>();
  auto* b = SceneObject::Create("B")->AddComponent<TweenPosition>();
  auto* c = SceneObject::Create("C")->AddComponent<TweenPosition>();
  for (TweenPosition* t : {a, b, c}) {
    t->Setto({10, 0, 0});
    t->Setduration(1);
  }
  // Gives all three tweens their first frame without advancing them, so their runs stay level and
  // end in the same pass.
  Step(0);
  std::vector<std::string> order;
  a->AddOnFinished(Tweener::VoidDelegate([&](Tweener*) {
    order.push_back("A");
    // Begin reuses the tween of b, starting from where it stands now, at x 10, with a new duration
    // of two seconds.
    TweenPosition::Begin(&b->sceneObject(), 2, {20, 0, 0});  // b starts over
    // The run of c has ended in this pass too, but its report has not gone out yet, and destroying
    // its object must keep it from being sent.
    frames.engine->Destroy(&c->sceneObject());
  }));
  b->AddOnFinished(Tweener::VoidDelegate([&](Tweener*) { order.push_back("B"); }));
  c->AddOnFinished(Tweener::VoidDelegate([&](Tweener*) { order.push_back("C"); }));
  for (int i = 0; i < 9; ++i) Step(0.1);
  EXPECT_TRUE(order.empty());
  // 0.9 and 0.15 seconds make 1.05, past the one-second duration of each run.
  Step(0.15);  // all three runs end in this pass
  // The end of b's first run is not reported, because A's report restarted that tween before its
  // turn came.
  EXPECT_EQ(order, (std::vector<std::string>{"A"}));
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_TRUE(b->IsEnabled()) << "restarted by A's report";
  EXPECT_TRUE(b->IsRunning());
  // The restarted run must not be advanced by the pass that is still under way.
  EXPECT_EQ(b->tweenFactor(), 0.0f);
  // 2.1 seconds cover the new duration of two. The "B" that appears now belongs to the second run,
  // and "C" is still missing.
  for (int i = 0; i < 21; ++i) Step(0.1);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(b->sceneObject().transform().LocalPosition(), (Vector3{20, 0, 0}));
}

}  // namespace
