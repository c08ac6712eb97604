// The host caller against the desktop host, and a host that has no activity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/AndroidFunc.h"
#include "device/HttpRequestLocalMgr.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/host/DesktopHost.h"
#include "tests/support/EngineTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A device host whose activity is gone, as a phone has it while the application is torn down.
class HostWithoutActivity : public HostBridge {
 public:
  // With no activity, AndroidFunc leaves its jo null and fails by itself, so Call is not expected
  // to run. Its HostCallError differs from the NullReferenceError the tests want, so a call that
  // did slip through would show.
  bool HasActivity() const override { return false; }
  std::string Call(const std::string& method, const std::vector<Value>&) override {
    throw HostCallError("no activity for '" + method + "'");
  }
};

// Records the log lines written while the object lives, as "level: text". The handler captures
// this, so the object has to stay where it was built. Both members are initialised before the
// constructor body runs, so the handler is complete when it is registered although it is declared
// below.
struct LogLines {
  LogLines() { Log::Hook().Add(handler); }
  ~LogLines() { Log::Hook().Remove(handler); }
  std::vector<std::string> lines;
  Log::Handler handler{[this](const std::string& text, const std::string&, LogType type) {
    lines.push_back(Log::LevelName(type) + ": " + text);
  }};
};

// Takes the reference before the move, because host is null afterwards. The bridge then holds the
// host, so the result is good only while the bridge or an AndroidFunc made from it keeps that
// host. In the JSON a plain string is the answer itself, "byFirstArgument" picks the answer by the
// first argument, and "error" makes the call throw.
DesktopHost& InstallDesktop(const std::string& answers) {
  auto host = DesktopHost::FromJsonText(answers);
  DesktopHost& ref = *host;
  HostBridge::Install(std::move(host));
  return ref;
}

class AndroidFuncTest : public ::testing::Test {
 protected:
  void TearDown() override { HostBridge::Install(nullptr); }
};

TEST_F(AndroidFuncTest, CallsReachTheHostByNameWithTheirArguments) {
  DesktopHost& host = InstallDesktop(R"({"initSDK": "sdk-ready", "getChannel": "official",
      "pay": {"byFirstArgument": {"{\"item\":7}": "paid"}}, "track": ""})");
  // Made after the host is installed, since an instance takes its host at construction.
  AndroidFunc func;
  ASSERT_NE(func.jo, nullptr);
  EXPECT_EQ(func.InitClientInfoSDK(), "sdk-ready");
  EXPECT_EQ(func.CallSDK("getChannel"), "official");
  // The argument {"item":7} is the same text as the escaped key under "byFirstArgument", which
  // selects "paid".
  EXPECT_EQ(func.CallSDK("pay", R"({"item":7})"), "paid");
  func.CallSDKWithoutReturn("track", "level-3");
  func.CallAndroidMethod("track", {Value("a"), Value(2), Value(true)});
  // The host records arguments as text, so Value(2) is expected as "2" and Value(true) as "true".
  // Calls without arguments are recorded with an empty list, and the order is the order of
  // calling.
  EXPECT_THAT(host.Calls(), ElementsAre(HostCall{"initSDK", {}}, HostCall{"getChannel", {}},
                                        HostCall{"pay", {R"({"item":7})"}}, HostCall{"track", {"level-3"}},
                                        HostCall{"track", {"a", "2", "true"}}));
}

TEST_F(AndroidFuncTest, FailuresReachTheCallerExceptForCallAndroidMethodWhichLogsThem) {
  InstallDesktop(R"({"login": {"error": "login refused"}})");
  AndroidFunc func;
  EXPECT_THROW(func.CallSDK("login"), HostCallError);
  EXPECT_THROW(func.CallSDK("login", "x"), HostCallError);
  EXPECT_THROW(func.CallSDKWithoutReturn("nosuch", "x"), HostCallError);
  // Listening starts after the throwing calls, so the list below holds just what CallAndroidMethod
  // logs: one refusal configured in the JSON and one name the host does not know.
  LogLines log;
  func.CallAndroidMethod("login", {});
  func.CallAndroidMethod("nosuch", {Value("x")});
  EXPECT_THAT(log.lines, ElementsAre("error: login refused", "error: no host method named 'nosuch'"));
}

TEST_F(AndroidFuncTest, WithoutAnActivityTheHostIsNotCalled) {
  HostBridge::Install(std::make_unique<HostWithoutActivity>());
  AndroidFunc func;
  EXPECT_EQ(func.jo, nullptr);
  LogLines log;
  func.CallAndroidMethod("anything", {Value("x")});
  // The text is AndroidFunc's own and not "no activity for 'anything'", which shows the null check
  // comes before the host is called.
  EXPECT_THAT(log.lines, ElementsAre("error: ActivityLink is null!!!"));
  EXPECT_THROW(func.InitClientInfoSDK(), NullReferenceError);
  EXPECT_THROW(func.CallSDK("getDeviceId"), NullReferenceError);
  EXPECT_THROW(func.CallSDKWithoutReturn("track", "x"), NullReferenceError);
}

TEST_F(AndroidFuncTest, AnInstanceKeepsTheActivityItWasMadeWith) {
  DesktopHost& first = InstallDesktop(R"({"who": "first"})");
  AndroidFunc func;
  InstallDesktop(R"({"who": "second"})");
  EXPECT_EQ(func.CallSDK("who"), "first") << "the first host stays alive while an instance holds it";
  EXPECT_EQ(first.Calls().size(), 1u);
  // A temporary made now takes the second host, while func above still answers from the first.
  EXPECT_EQ(AndroidFunc().CallSDK("who"), "second");
}

TEST_F(AndroidFuncTest, DeviceQueriesOfTheReporter) {
  DesktopHost& host = InstallDesktop(R"({"getSystemModel": "M1", "getDeviceBrand": "Brand",
      "getPhoneType": "phone", "getDeviceId": "", "isSimpDeviceLanguage": "1"})");
  {
    // The host is already installed when this engine starts, so the reporter made under it asks
    // this one. The inner scope ends the engine, and its reporter, before the second host is
    // installed.
    TestEngine t;
    EXPECT_EQ(HttpRequestLocalMgr::GetSystemModel(), "M1");
    EXPECT_EQ(HttpRequestLocalMgr::GetDeviceBrand(), "Brand");
    EXPECT_EQ(HttpRequestLocalMgr::GetPhoneType(), "phone");
    EXPECT_TRUE(HttpRequestLocalMgr::IsSimpDeviceLanguage());
    // Drops the four queries above from the record, so that the count below covers the device id
    // alone.
    host.ClearCalls();
    EXPECT_EQ(HttpRequestLocalMgr::CurDeviceID(), "");
    EXPECT_EQ(HttpRequestLocalMgr::CurDeviceID(), "");
    EXPECT_EQ(host.Calls().size(), 2u) << "an empty device id is asked for again";
  }

  // A fresh engine makes a fresh reporter, whose caller takes the host installed then.
  DesktopHost& other = InstallDesktop(R"({"getDeviceId": "dev-9", "isSimpDeviceLanguage": "yes"})");
  TestEngine fresh;
  EXPECT_EQ(HttpRequestLocalMgr::CurDeviceID(), "dev-9");
  EXPECT_EQ(HttpRequestLocalMgr::CurDeviceID(), "dev-9");
  EXPECT_EQ(other.Calls().size(), 1u) << "a non-empty device id is asked for once";
  // The answer here is "yes", which is not accepted as a synonym of "1".
  EXPECT_FALSE(HttpRequestLocalMgr::IsSimpDeviceLanguage()) << "only \"1\" means simplified";
}

TEST_F(AndroidFuncTest, AFailingDeviceQueryThrowsToItsCaller) {
  InstallDesktop(R"({"getSystemModel": {"error": "model unavailable"}})");
  TestEngine t;
  // Written out instead of EXPECT_THROW because the message is compared too. FAIL is reached only
  // when nothing was thrown.
  try {
    HttpRequestLocalMgr::GetSystemModel();
    FAIL();
  } catch (const HostCallError& e) {
    EXPECT_STREQ(e.what(), "model unavailable");
  }
  EXPECT_EQ(HttpRequestLocalMgr::GetDeviceBrand(), "Desktop") << "methods the file does not name keep their built-in answer";
}

}  // namespace
