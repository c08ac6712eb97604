// SDK events from the host through the engine's host messages to the callbacks of script code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/CSDKCallBack.h"
#include "platform/core/Log.h"
#include "tests/support/EngineTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Pairs the name the host sends with the member that holds its callback. The pointer to member
// lets one loop set and clear that field on whichever object the test uses.
struct Case {
  const char* entry;
  CSDKCallBack::Callback CSDKCallBack::*field;
};

// Entry and field names do not always match, as with "SDKLogout" and SDKLoginoutCallback.
// GetADVReward also serves AdvPlayCompleteCallBack, which has a test of its own.
const std::vector<Case> kRelays = {
    {"SDKLoginSuccess", &CSDKCallBack::SDKLoginCallback},
    {"ServerVerificationSuccess", &CSDKCallBack::ServerVerificationCallback},
    {"SDKLogout", &CSDKCallBack::SDKLoginoutCallback},
    {"SDKPaySuccess", &CSDKCallBack::SDKPayCallback},
    {"SuspendGame", &CSDKCallBack::SuspendGameCallback},
    {"GetADVReward", &CSDKCallBack::ADRewardCallback},
};

// Builds the SDK object through a registered scene and sends it events as the host would: Post
// addresses the object by name, a Step delivers the message, and the callbacks made by Recording
// note what arrived.
class SdkCallBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::RegisterScene("sdk-test-game", [] { CSDKCallBack::CreateInScene(); });
    Engine::RegisterScene("sdk-test-other", [] { SceneObject::Create("other"); });
    t.engine->LoadSceneNow("sdk-test-game");
    sdk = CSDKCallBack::Instance();
    // Added after the scene has loaded, so that lines holds only what the test itself brings
    // about.
    Log::Hook().Add(logged);
  }
  // Done while the engine and the vector still exist. Lines logged when the engine member is
  // destroyed must not reach a handler that has already gone.
  void TearDown() override { Log::Hook().Remove(logged); }

  void Post(const std::string& entry, const std::string& text) {
    t.engine->PostHostMessage(CSDKCallBack::OBJECT_NAME, entry, text);
  }
  // The label is copied into the callback, so it outlives the argument. Recording("login") called
  // with "x" adds "login(x)" to calls.
  CSDKCallBack::Callback Recording(const std::string& label) {
    return CSDKCallBack::Callback([this, label](const std::string& text) { calls.push_back(label + "(" + text + ")"); });
  }

  TestEngine t;
  CSDKCallBack* sdk = nullptr;
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  Log::Handler logged{[this](const std::string& text, const std::string&, LogType) { lines.push_back(text); }};
};

TEST_F(SdkCallBackTest, EveryEntryPointRelaysTheTextUnchangedToItsCallback) {
  ASSERT_NE(sdk, nullptr);
  // The last text is given its length, 10, because construction from a plain literal would stop at
  // the zero byte after "nul".
  const std::vector<std::string> texts = {"", R"({"uid":"u77"})", "not json at all", "  spaced  ", "漢字 🎮",
                                          std::string("nul\0inside", 10)};
  for (const Case& c : kRelays) {
    sdk->*c.field = Recording(c.entry);
    for (const std::string& text : texts) {
      calls.clear();
      Post(c.entry, text);
      t.Step();
      EXPECT_THAT(calls, ElementsAre(std::string(c.entry) + "(" + text + ")")) << c.entry;
    }
    // Emptied again so that the next entry is checked with only its own callback set.
    sdk->*c.field = {};
  }
  EXPECT_THAT(lines, IsEmpty()) << "no entry point logs";
}

TEST_F(SdkCallBackTest, EventsWithoutACallbackAreDroppedSilently) {
  for (const Case& c : kRelays) Post(c.entry, "lost");
  t.Step();
  // Installed after the events were delivered; the second step shows that none of them was kept
  // back.
  sdk->SDKLoginCallback = Recording("login");
  t.Step();
  EXPECT_THAT(calls, IsEmpty()) << "a dropped event is not kept for a later callback";
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(SdkCallBackTest, TheAdvertRewardCallsBothCallbacksInOrder) {
  sdk->AdvPlayCompleteCallBack = Recording("complete");
  // A direct call relays at once, so no step is needed, unlike a message sent with Post.
  sdk->GetADVReward("gold");
  EXPECT_THAT(calls, ElementsAre("complete(gold)")) << "only the one that is set";
  calls.clear();
  sdk->ADRewardCallback = Recording("reward");
  Post("GetADVReward", "gems");
  t.Step();
  EXPECT_THAT(calls, ElementsAre("reward(gems)", "complete(gems)"));
  // The reward callback may install the completion callback; the new one is the one called.
  calls.clear();
  sdk->AdvPlayCompleteCallBack = {};
  sdk->ADRewardCallback = CSDKCallBack::Callback([this](const std::string& d) {
    // The completion field is empty when the relay begins and is filled here. The result "late(x)"
    // shows that GetADVReward reads that field only after the reward callback has returned.
    calls.push_back("reward(" + d + ")");
    sdk->AdvPlayCompleteCallBack = Recording("late");
  });
  sdk->GetADVReward("x");
  EXPECT_THAT(calls, ElementsAre("reward(x)", "late(x)"));
}

TEST_F(SdkCallBackTest, ACallbackMayClearOrReplaceItselfWhileItRuns) {
  sdk->SDKPayCallback = CSDKCallBack::Callback([this](const std::string& p) {
    // The callback empties its own field and then goes on using its captured this. The relay must
    // therefore keep the running callback alive by itself, for example by calling a copy.
    sdk->SDKPayCallback = {};
    calls.push_back("once(" + p + ")");
  });
  Post("SDKPaySuccess", "1");
  // Both events are delivered in the same step, and the second finds the field already empty.
  Post("SDKPaySuccess", "2");
  t.Step();
  EXPECT_THAT(calls, ElementsAre("once(1)"));
}

TEST_F(SdkCallBackTest, AThrowingCallbackIsLoggedAndLaterEventsStillArrive) {
  sdk->SDKLoginoutCallback = CSDKCallBack::Callback([](const std::string&) { throw std::runtime_error("script failed"); });
  sdk->SuspendGameCallback = Recording("suspend");
  Post("SDKLogout", "");
  Post("SuspendGame", "1");
  // Both messages are handled in this one frame: the exception ends its own event, is logged with
  // its what() text, and leaves the next event to run.
  t.Step();
  EXPECT_THAT(calls, ElementsAre("suspend(1)"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "script failed");
}

TEST_F(SdkCallBackTest, OneObjectSurvivesSceneSwitchesAndKeepsItsCallbacks) {
  sdk->SDKLoginCallback = Recording("login");
  EXPECT_EQ(sdk->sceneObject().name(), CSDKCallBack::OBJECT_NAME);
  // Unlike LoadSceneNow in SetUp, this switch is followed by a step before its effect is checked.
  t.engine->LoadScene("sdk-test-other");
  t.Step();
  EXPECT_EQ(CSDKCallBack::Instance(), sdk);
  Post("SDKLoginSuccess", "after switch");
  t.Step();
  EXPECT_THAT(calls, ElementsAre("login(after switch)"));
  // Loading the game scene again makes no second object.
  t.engine->LoadScene("sdk-test-game");
  t.Step();
  EXPECT_EQ(CSDKCallBack::Instance(), sdk);
  int named = 0;
  // Adds 1 for each root that is alive and bears the name. The IsAlive test leaves out a duplicate
  // that was destroyed but is still listed.
  for (const auto& root : t.engine->Roots()) named += root->IsAlive() && root->name() == CSDKCallBack::OBJECT_NAME;
  EXPECT_EQ(named, 1);
  // A further call hands back the existing object and makes no second one.
  EXPECT_EQ(CSDKCallBack::CreateInScene(), sdk);
}

TEST_F(SdkCallBackTest, ADestroyedObjectIsNoLongerTheInstanceAndMessagesToItAreReported) {
  t.engine->Destroy(&sdk->sceneObject());
  // After this frame the object is gone, so sdk must not be used any more; the test goes on with
  // Instance and CreateInScene.
  t.Step();
  EXPECT_EQ(CSDKCallBack::Instance(), nullptr);
  Post("SDKLoginSuccess", "x");
  t.Step();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no active scene object"), std::string::npos) << lines[0];
  CSDKCallBack* again = CSDKCallBack::CreateInScene();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(CSDKCallBack::Instance(), again);
}

TEST_F(SdkCallBackTest, ObserversSeeEveryRelayAndWhetherACallbackTookIt) {
  std::vector<std::string> seen;
  // Kept in a named variable because the same callback is needed again to remove it.
  const CSDKCallBack::RelayObserverList::Callback observer(
      [&](const std::string& entry, const std::string& field, bool installed, const std::string& text) {
        seen.push_back(entry + ">" + field + (installed ? " took " : " dropped ") + text);
      });
  CSDKCallBack::RelayObservers().Add(observer);
  sdk->ADRewardCallback = Recording("reward");
  sdk->GetADVReward("g");
  Post("SDKPaySuccess", "p");
  t.Step();
  // The observer list is static and the callback refers to the local seen, so leaving it
  // registered would have later relays write to a vector that no longer exists.
  CSDKCallBack::RelayObservers().Remove(observer);
  // An observer is told once per field, not once per event: a single GetADVReward gives two
  // entries, one taken and one dropped, each with its own field name.
  EXPECT_THAT(seen, ElementsAre("GetADVReward>ADRewardCallback took g", "GetADVReward>AdvPlayCompleteCallBack dropped g",
                                "SDKPaySuccess>SDKPayCallback dropped p"));
}

}  // namespace
