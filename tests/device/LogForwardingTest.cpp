// Error lines posted to a real collector on 127.0.0.1 while the log switch is on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device/COutLogManager.h"
#include "device/CSDKCallBack.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/host/SystemInfo.h"
#include "platform/web/WebService.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/SilentHttpPeer.h"

using ::testing::ElementsAre;

namespace fs = std::filesystem;

namespace {

// Puts a live collector behind the "log-collector" setting and an engine beside it. Tests
// subscribe through RegLogEvent, write log lines, step frames until the posts are done, and then
// read the forms the collector received.
class LogForwardingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ShellSettings().Set("log-collector", collector_.Url());
    test_support::ShellSettings().Set("connect-timeout", "2");
    // These three static texts end up in the form as roleName, ServerName and deviceName. TearDown
    // clears them because they outlive the engine.
    CSDKCallBack::UserName = "u77";
    CSDKCallBack::ServerName = "server 3";
    CSDKCallBack::SystemModel = "Model X";
    Log::SetConsoleOutput(nullptr);  // a thousand error lines are not worth printing
  }
  void TearDown() override {
    Log::SetConsoleOutput(stderr);
    test_support::ShellSettings().Set("log-collector", "");
    CSDKCallBack::UserName.clear();
    CSDKCallBack::ServerName.clear();
    CSDKCallBack::SystemModel.clear();
  }

  // Checks the condition before every frame and once more after the last, so a condition met by
  // the final frame still counts. Each round waits briefly for network activity and then steps.
  // The result is false when maxFrames pass without success.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      t_.engine->Service<WebService>().WaitForActivity(5);
      t_.Step();
    }
    return done();
  }
  // Frames until nothing is in flight any more.
  void Settle() {
    // The assertion leaves only this helper when it fails, so the test that called it carries on
    // with the failure recorded. The extra frame afterwards lets routines react to the request
    // that has just finished.
    ASSERT_TRUE(RunUntil([this] { return t_.engine->Service<WebService>().TransferCount() == 0; }));
    t_.Step();
  }
  // Gives the version manager the values the form later shows: Platform 3 becomes pformid, Channel
  // 7 becomes channelID and AppVersion becomes Version.
  void LoadClientConfiguration() {
    const fs::path file = fs::temp_directory_path() / ("log-forwarding-config-" + std::to_string(getpid()));
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // loading begins.
    std::ofstream(file, std::ios::binary)
        << Encryption::EncrypConfig(R"({"AppVersion": "1.2.3", "Platform": 3, "Channel": 7})");
    CVersionMgr::Instance()->StartLoadConfigAddress(file.string());
    ASSERT_TRUE(RunUntil([] { return CVersionMgr::Instance()->ClientParams() != nullptr; }));
    // Loading can itself log errors that are posted; they are let through here so that they do not
    // mix with what the test does next.
    Settle();
    fs::remove(file);
  }
  // Texts come in the order the collector holds them. Posts travel over several connections at
  // once, so a test with more than one line compares them sorted or unordered.
  std::vector<std::string> PostedTexts() const {
    std::vector<std::string> texts;
    for (const auto& form : collector_.Forms()) texts.push_back(LogCollector::Field(form, "logString"));
    return texts;
  }

  // Declared before the engine and so destroyed after it: the collector is still there while the
  // engine drops its remaining requests.
  LogCollector collector_;
  TestEngine t_;
};

TEST_F(LogForwardingTest, TheFormHasItsFieldsInOrderWithTheClientsDataOnceItIsKnown) {
  COutLogManager::Instance()->RegLogEvent();
  Log::Error("before the configuration");
  // The first post must have arrived before the configuration is loaded, otherwise it would not
  // prove what the form looks like without the client's data.
  ASSERT_TRUE(RunUntil([this] { return collector_.Count() == 1; }));
  LoadClientConfiguration();
  // AppName supplies the ApkName field, and OpenLog "1" leaves forwarding switched on for the
  // second line.
  CVersionMgr::Instance()->InitVersionInfo(R"({"AppName": "game.apk", "OpenLog": "1", "VersionList": []})");
  Log::Error("after the configuration");
  // At least two, because loading may have added posts of its own, which are filtered out below.
  ASSERT_TRUE(RunUntil([this] { return collector_.Count() >= 2; }));
  Settle();
  // Reading the configuration also reports the missing title picture; only the two lines count here.
  std::vector<LogCollector::Form> forms;
  for (const auto& f : collector_.Forms()) {
    const std::string text = LogCollector::Field(f, "logString");
    if (text == "before the configuration" || text == "after the configuration") forms.push_back(f);
  }
  // The forms are indexed from here on, so a wrong count has to stop the test.
  ASSERT_EQ(forms.size(), 2u);
  ASSERT_EQ(LogCollector::Field(forms[0], "logString"), "before the configuration");
  EXPECT_THAT(LogCollector::Names(forms[0]), ElementsAre("roleName", "ServerName", "graphicsDeviceName", "deviceName",
                                                         "systemMemorySize", "logString", "stackTrace"));
  // Once the configuration is known, pformid, channelID, Version and ApkName are inserted right
  // after roleName, which takes the form from 7 fields to 11. Before that they are left out, not
  // sent empty.
  EXPECT_THAT(LogCollector::Names(forms[1]),
              ElementsAre("roleName", "pformid", "channelID", "Version", "ApkName", "ServerName", "graphicsDeviceName",
                          "deviceName", "systemMemorySize", "logString", "stackTrace"));
  const auto& form = forms[1];
  EXPECT_EQ(LogCollector::Field(form, "roleName"), "u77");
  EXPECT_EQ(LogCollector::Field(form, "pformid"), "3");
  EXPECT_EQ(LogCollector::Field(form, "channelID"), "7");
  EXPECT_EQ(LogCollector::Field(form, "Version"), "1.2.3");
  EXPECT_EQ(LogCollector::Field(form, "ApkName"), "game.apk");
  EXPECT_EQ(LogCollector::Field(form, "ServerName"), "server 3");
  EXPECT_EQ(LogCollector::Field(form, "graphicsDeviceName"), SystemInfo::GraphicsDeviceName());
  EXPECT_EQ(LogCollector::Field(form, "deviceName"), "Model X");
  EXPECT_EQ(LogCollector::Field(form, "systemMemorySize"), std::to_string(SystemInfo::SystemMemorySizeMB()));
  // Log::Error was given no stack, and the field is still sent, with no text.
  EXPECT_EQ(LogCollector::Field(form, "stackTrace"), "");
  for (const std::string& type : collector_.ContentTypes()) {
    // rfind with position 0 matches only at the start, so a parameter after the media type, such
    // as a charset, is accepted.
    EXPECT_EQ(type.rfind("application/x-www-form-urlencoded", 0), 0u) << type;
  }
}

TEST_F(LogForwardingTest, OnlyErrorsAssertionsAndExceptionsArePostedAndLongStacksAreCut) {
  COutLogManager::Instance()->RegLogEvent();
  COutLogManager::Instance()->RegLogEvent();  // twice: still one post per line
  // The loop stops at 72 lines: 1512 bytes, but 1368 UTF-16 units as each line has 19. The stack
  // is therefore over the 1000-unit limit by either measure, and the 3-byte character shows which
  // of the two the cut uses.
  std::string stack;
  while (stack.size() < 1500) stack += "at Game.Update() 漢\n";
  Log::Info("an ordinary line");
  Log::Warning("a warning");
  Log::Error("an error");
  Log::Assert("an assertion");
  Log::Exception("an exception", stack);
  Settle();
  // Unordered, because the three posts are in flight together and may arrive in any order.
  EXPECT_THAT(PostedTexts(), ::testing::UnorderedElementsAre("an error", "an assertion", "an exception"));
  for (const auto& form : collector_.Forms()) {
    if (LogCollector::Field(form, "logString") != "an exception") continue;
    const std::string cut = LogCollector::Field(form, "stackTrace");
    // 1000 UTF-16 units: 52 lines of 19 units (21 bytes each), then 12 units of the next.
    EXPECT_EQ(cut, stack.substr(0, 52 * 21) + "at Game.Upda");
  }
}

TEST_F(LogForwardingTest, TheSwitchDecidesAtTheMomentOfLogging) {
  COutLogManager::Instance()->RegLogEvent();
  // Turning the switch off does not unsubscribe the handler; the handler looks at the switch for
  // each line and lets this one go.
  CVersionMgr::Instance()->SetOpenLog(false);
  Log::Error("switched off: handler registered, nothing posted");
  COutLogManager::Instance()->RegLogEvent();  // now unsubscribed
  CVersionMgr::Instance()->SetOpenLog(true);
  // Turning the switch on does not subscribe by itself. RegLogEvent brings the subscription into
  // line with the switch, so it has to be called again before a line is posted.
  Log::Error("on again but not subscribed");
  COutLogManager::Instance()->RegLogEvent();
  Log::Error("subscribed and on");
  Settle();
  EXPECT_THAT(PostedTexts(), ElementsAre("subscribed and on"));
}

TEST_F(LogForwardingTest, AddressesThatAreNotWebAddressesPostNothing) {
  // Two foreign schemes and one address with no scheme at all; url() answers each of them with an
  // empty text.
  for (const std::string& address : {std::string("file:///tmp/collector"), std::string("ftp://127.0.0.1/log"),
                                     std::string("127.0.0.1/log")}) {
    test_support::ShellSettings().Set("log-collector", address);
    EXPECT_EQ(COutLogManager::url(), "") << address;
  }
  // The scheme is matched without regard to case, and the address is returned as it was written.
  test_support::ShellSettings().Set("log-collector", "HTTPS://collector.example/log");
  EXPECT_EQ(COutLogManager::url(), "HTTPS://collector.example/log");
  test_support::ShellSettings().Set("log-collector", "file:///tmp/collector");
  // Taken just before subscribing, so the difference of one is the warning RegLogEvent gives for
  // an address it cannot use. The error after it must not reach the collector.
  const auto warnings = Log::Count(LogType::Warning);
  COutLogManager::Instance()->RegLogEvent();
  EXPECT_EQ(Log::Count(LogType::Warning), warnings + 1);
  Log::Error("goes nowhere");
  Settle();
  EXPECT_EQ(collector_.Count(), 0u);
}

// A failing collector is neither retried nor reported, so its failures cannot feed more posts.
TEST(LogForwardingFailureTest, ACollectorThatFailsIsIgnoredEveryWay) {
  // This test stands outside the fixture, so it sets the console and the settings itself and puts
  // them back at the end.
  Log::SetConsoleOutput(nullptr);
  test_support::ShellSettings().Set("connect-timeout", "2");
  // One way for the collector to fail: status and delayMs shape its answer, and down means that it
  // is gone before the first post.
  struct Case {
    const char* name;
    int status;
    int delayMs;
    bool down;
  };
  for (const Case& c : {Case{"answers 500", 500, 0, false}, Case{"slow", 200, 300, false}, Case{"down", 200, 0, true}}) {
    // Held by pointer so that the collector can be destroyed after its address has been read.
    std::unique_ptr<LogCollector> collector = std::make_unique<LogCollector>(c.status, c.delayMs);
    const std::string address = collector->Url();
    if (c.down) collector.reset();  // its port is now closed
    test_support::ShellSettings().Set("log-collector", address);
    // A new engine per case brings a new manager, so no subscription or waiting post is carried
    // over from the case before.
    TestEngine t;
    COutLogManager::Instance()->RegLogEvent();
    // Reset after subscribing, so the counts cover the twenty lines below and whatever their
    // failed posts might add.
    Log::ResetCounts();
    for (int i = 0; i < 20; ++i) Log::Error("failure " + std::to_string(i));
    for (int i = 0; i < 5000 && t.engine->Service<WebService>().TransferCount() > 0; ++i) {
      t.engine->Service<WebService>().WaitForActivity(5);
      t.Step();
    }
    // Extra frames after the last transfer give a retry or a late report the chance to show
    // itself.
    for (int i = 0; i < 10; ++i) t.Step();
    // Tells a finished drain from one that merely used up its 5000 rounds.
    EXPECT_EQ(t.engine->Service<WebService>().TransferCount(), 0u) << c.name;
    if (collector) {
      EXPECT_EQ(collector->Count(), 20u) << c.name << ": one post per line, none retried";
    }
    for (const LogType type : {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception}) {
      // Exactly the twenty errors the test wrote. A failure logged as an error would raise the
      // count, and would also be posted in turn, feeding the loop this test guards against.
      EXPECT_EQ(Log::Count(type), type == LogType::Error ? 20u : 0u) << c.name << ": nothing logged about the collector";
    }
  }
  test_support::ShellSettings().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

// Posts waiting for a slot and posts in flight end with their manager, and with the engine.
TEST(LogForwardingLifeTest, PostsInFlightEndWithTheManagerOrTheEngine) {
  Log::SetConsoleOutput(nullptr);
  // Answers status 200 only after 200 ms, so posts are still in flight when their owner goes. It
  // is declared outside the loop and outlives both engines.
  LogCollector slow(200, 200);
  test_support::ShellSettings().Set("log-collector", slow.Url());
  // The first round ends the manager while the engine runs on; the second lets the engine go with
  // everything still pending.
  for (const bool destroyManager : {true, false}) {
    TestEngine t;
    COutLogManager* manager = COutLogManager::Instance();
    manager->RegLogEvent();
    // More lines than there are slots, so that some posts are in flight and others are waiting.
    for (int i = 0; i < 40; ++i) Log::Error("pending " + std::to_string(i));
    t.Step();
    EXPECT_EQ(manager->PostsInFlight(), COutLogManager::MAX_POSTS_IN_FLIGHT);
    if (destroyManager) {
      t.engine->Destroy(&manager->sceneObject());
      // The object is gone after this frame, and the requests it held must be gone with it.
      t.Step();
      EXPECT_EQ(t.engine->Service<WebService>().TransferCount(), 0u) << "its requests were released";
      Log::Error("after the manager is gone");
      // Instance makes a new manager here. It has not called RegLogEvent, and the old handler
      // ended with the old manager, so the line just logged found no subscriber.
      EXPECT_EQ(COutLogManager::Instance()->PostsInFlight(), 0) << "not registered yet, so nothing was posted";
    }
  }  // the engine goes with posts waiting and in flight
  test_support::ShellSettings().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

TEST_F(LogForwardingTest, ABurstOfAThousandErrorsIsOnePostEachThroughBoundedConnections) {
  COutLogManager::Instance()->RegLogEvent();
  // All lines are written before a frame runs, so slots and queue together must have room for
  // 1000. A smaller MAX_WAITING_POSTS would drop lines and break the comparison below.
  for (int i = 0; i < 1000; ++i) Log::Error("burst " + std::to_string(i));
  int mostInFlight = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Sampled before each frame. The first sample already follows the whole burst, so the peak
        // is seen even if later frames empty the slots quickly.
        mostInFlight = std::max(mostInFlight, COutLogManager::Instance()->PostsInFlight());
        return collector_.Count() >= 1000;
      },
      20000))
      << collector_.Count();
  EXPECT_EQ(mostInFlight, COutLogManager::MAX_POSTS_IN_FLIGHT) << "the burst fills every slot, and no more";
  Settle();
  std::vector<std::string> texts = PostedTexts();
  // Both lists are sorted as text, which puts "burst 10" before "burst 2". That does no harm, as
  // they share the order, and a lost or doubled line still makes them differ.
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i) expected.push_back("burst " + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected) << "every line once";
  // The manager limits its posts, and the web service limits its connections separately; this is
  // the second limit, measured at the collector.
  EXPECT_LE(collector_.MaxInFlight(), static_cast<int>(WebService::MAX_CONNECTIONS));
  EXPECT_GE(collector_.MaxInFlight(), 1);
}

}  // namespace

namespace {


// Warning lines that reach the frame-thread log hook while it lives.
struct WarningLines {
  std::vector<std::string> lines;
  // Captures this, so the object must not move while it is registered. It is kept as a member
  // because the destructor has to remove the same handler that was added.
  Log::Handler callback;
  WarningLines()
      : callback([this](const std::string& text, const std::string&, LogType type) {
          // Only warnings that speak of log forwarding are kept, so other warnings cannot disturb
          // the counts.
          if (type == LogType::Warning && text.find("log forwarding") != std::string::npos) lines.push_back(text);
        }) {
    Log::Hook().Add(callback);
  }
  ~WarningLines() { Log::Hook().Remove(callback); }
};

// A collector that never answers: the lines waiting stay bounded, the oldest are dropped, and the
// drops are told in one warning line per burst (at most one every few seconds).
TEST(LogForwardingBoundTest, WaitingLinesAreBoundedWhenTheCollectorNeverAnswers) {
  Log::SetConsoleOutput(nullptr);
  // Declared outside the block, so the peer is still there when the engine goes with its posts
  // unanswered.
  test_support::SilentHttpPeer silent;
  test_support::ShellSettings().Set("log-collector", silent.Url("/log"));
  {
    TestEngine t;
    WarningLines warnings;
    COutLogManager* manager = COutLogManager::Instance();
    manager->RegLogEvent();
    constexpr std::size_t lines = 5000;
    for (std::size_t i = 0; i < lines; ++i) Log::Error("chatty " + std::to_string(i));
    // No frame has run yet, so posts start while the line is being logged and not at the next
    // step.
    EXPECT_EQ(manager->PostsInFlight(), COutLogManager::MAX_POSTS_IN_FLIGHT);
    EXPECT_EQ(manager->PostsWaiting(), COutLogManager::MAX_WAITING_POSTS);
    // The first lines take the slots and the next fill the queue. From then on every new line
    // pushes out the oldest one waiting, so each line beyond the two limits costs exactly one.
    const std::size_t dropped = lines - COutLogManager::MAX_POSTS_IN_FLIGHT - COutLogManager::MAX_WAITING_POSTS;
    EXPECT_EQ(manager->DroppedUnreported(), dropped);
    EXPECT_TRUE(warnings.lines.empty()) << "told once the frame is over";
    t.Step();
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find(std::to_string(dropped) + " error lines dropped"), std::string::npos)
        << warnings.lines[0];
    // A widget that keeps logging: one line a frame, always dropping the oldest; no warning until
    // the interval has passed, then one with the count since the last.
    for (int frame = 0; frame < 100; ++frame) {
      Log::Error("scroll step " + std::to_string(frame));
      // 100 frames of 0.05 make 5 seconds, which still falls inside the interval after the first
      // warning.
      t.Step(0.05);
    }
    EXPECT_EQ(warnings.lines.size(), 1u);
    // The queue was full before the loop and stays full: each of the 100 lines goes in and one
    // older line goes out.
    EXPECT_EQ(manager->PostsWaiting(), COutLogManager::MAX_WAITING_POSTS);
    // The long frame carries the clock past the interval. One more frame follows, so the second
    // warning may come in either of them.
    t.Step(5.5);
    t.Step();
    ASSERT_EQ(warnings.lines.size(), 2u);
    // The count starts afresh after each warning: 100 is the number of scroll lines and does not
    // include the drops already told.
    EXPECT_NE(warnings.lines[1].find("100 error lines dropped"), std::string::npos) << warnings.lines[1];
    EXPECT_EQ(manager->DroppedUnreported(), 0u);
  }  // the engine goes with its posts waiting and in flight
  test_support::ShellSettings().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

// A burst larger than the queue, to a collector that answers: the first lines (already posting)
// and the newest MAX_WAITING_POSTS reach it, each once, and the lines between are dropped.
TEST_F(LogForwardingTest, ABurstBeyondTheQueueKeepsTheNewestLines) {
  WarningLines warnings;
  COutLogManager::Instance()->RegLogEvent();
  constexpr int lines = 1300;
  // The whole burst is logged before a frame runs, so no slot frees up meanwhile and which lines
  // are dropped does not depend on timing.
  for (int i = 0; i < lines; ++i) Log::Error("burst " + std::to_string(i));
  constexpr int first = COutLogManager::MAX_POSTS_IN_FLIGHT;
  const int kept = first + static_cast<int>(COutLogManager::MAX_WAITING_POSTS);
  ASSERT_TRUE(RunUntil([&] { return collector_.Count() >= static_cast<std::size_t>(kept); }, 20000)) << collector_.Count();
  // Runs on after the expected number has arrived, so a surplus post would be caught by the
  // comparison.
  Settle();
  std::vector<std::string> texts = PostedTexts();
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected;
  for (int i = 0; i < first; ++i) expected.push_back("burst " + std::to_string(i));
  // Starts at 1300 less the queue size, the oldest line that was never pushed out. Everything
  // between the posts already in flight and this index is lost.
  for (int i = lines - static_cast<int>(COutLogManager::MAX_WAITING_POSTS); i < lines; ++i) {
    expected.push_back("burst " + std::to_string(i));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(warnings.lines.size(), 1u);
  // The dropped lines are those neither in a slot nor in the queue, and one burst yields one
  // warning with their total.
  EXPECT_NE(warnings.lines[0].find(std::to_string(lines - kept) + " error lines dropped"), std::string::npos)
      << warnings.lines[0];
}

}  // namespace
