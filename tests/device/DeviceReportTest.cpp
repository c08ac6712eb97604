// The start-up step report to a real central server on 127.0.0.1: what it sends, and that a server
// that fails in any way changes nothing and is never retried or reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/CSDKCallBack.h"
#include "device/HttpRequestLocalMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/host/DesktopHost.h"
#include "platform/web/WebService.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

// Runs each report against a local server. The host, the shell settings, the console output and
// CSDKCallBack::UserName are shared by the whole process, so what a test changes there would carry
// over to the next one unless it is set again or undone.
class DeviceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short limit keeps a server that cannot be reached from holding up the test.
    test_support::ShellSettings().Set("connect-timeout", "2");
    test_support::ShellSettings().Set("log-collector", "");
    Log::SetConsoleOutput(nullptr);
  }
  void TearDown() override {
    Log::SetConsoleOutput(stderr);
    HostBridge::Install(nullptr);
    // The name is static and outlives the engine. Left set, it would fill uname and phoneId in the
    // test that expects both to be empty.
    CSDKCallBack::UserName.clear();
  }

  // A fresh engine whose version manager has read a configuration naming this central server.
  std::unique_ptr<TestEngine> EngineWithCenter(const std::string& center) {
    auto t = std::make_unique<TestEngine>();
    const fs::path file = fs::temp_directory_path() / ("device-report-config-" + std::to_string(getpid()));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the version manager opens the file. The process id in the name keeps test processes running
    // side by side from overwriting each other's file.
    std::ofstream(file, std::ios::binary) << Encryption::EncrypConfig(
        "{\"AppVersion\": \"1.0.3\", \"Platform\": 1, \"CenterServerURL\": \"" + center + "\"}");
    CVersionMgr::Instance()->StartLoadConfigAddress(file.string());
    // Loading finishes over later frames, so the engine is stepped until the parameters appear, at
    // most 100 times. The file may be removed only after that.
    for (int i = 0; i < 100 && CVersionMgr::Instance()->ClientParams() == nullptr; ++i) t->Step();
    fs::remove(file);
    return t;
  }
  // Steps the engine until no transfer is left, with a bound of 5000 rounds so that a stuck
  // request cannot hang the run. The five frames at the end let the routines that waited on those
  // transfers run to their end, including anything they would log.
  static void Drain(TestEngine& t) {
    for (int i = 0; i < 5000 && t.engine->Service<WebService>().TransferCount() > 0; ++i) {
      t.engine->Service<WebService>().WaitForActivity(5);
      t.Step();
    }
    for (int i = 0; i < 5; ++i) t.Step();
  }

  test_support::TestHttpServer server_;
};

TEST_F(DeviceReportTest, TheQueryCarriesTheStepAccountAndDeviceWithValuesEncoded) {
  HostBridge::Install(DesktopHost::FromJsonText(
      R"({"getDeviceId": "abc", "getSystemModel": "M 1", "getDeviceBrand": "Brand&Co"})"));
  server_.SetBody("/center", "ok");
  auto t = EngineWithCenter(server_.Url("/center"));
  CSDKCallBack::UserName = "u 77";
  HttpRequestLocalMgr::Instance()->RequestData(2);
  Drain(*t);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A space is sent as %20 and the & of "Brand&Co" as %26, since a bare & would start a new
  // parameter. Brand and model are joined by a plain hyphen, type is the argument of RequestData,
  // and the user name fills both uname and phoneId.
  EXPECT_EQ(requests[0].query,
            "action=MobileData&platform=1&type=2&uname=u%2077&phoneId=u%2077&version=1.0.3&mobile=abc"
            "&model=Brand%26Co-M%201");
}

TEST_F(DeviceReportTest, AnEmptyModelOrBrandLeavesTheModelOut) {
  for (const char* answers : {R"({"getDeviceId": "abc", "getSystemModel": "", "getDeviceBrand": "B"})",
                              R"({"getDeviceId": "abc", "getSystemModel": "M", "getDeviceBrand": ""})"}) {
    HostBridge::Install(DesktopHost::FromJsonText(answers));
    // Each round has its own server, so a count of one means one request for that answer set.
    test_support::TestHttpServer server;
    server.SetBody("/center", "ok");
    auto t = EngineWithCenter(server.Url("/center"));
    HttpRequestLocalMgr::Instance()->RequestData(3);
    Drain(*t);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The model key is gone altogether when either half is missing, while an unknown user still
    // sends uname and phoneId with no value.
    EXPECT_EQ(server.Requests()[0].query,
              "action=MobileData&platform=1&type=3&uname=&phoneId=&version=1.0.3&mobile=abc");
  }
}

TEST_F(DeviceReportTest, AFailingServerIsNeitherRetriedNorReported) {
  HostBridge::Install(DesktopHost::FromJsonText(R"({"getDeviceId": "abc"})"));
  std::string closed;
  {
    // The server ends with this scope, so the address kept in closed leads to a port nobody
    // listens on.
    test_support::TestHttpServer gone;
    closed = gone.Url("/center");
  }
  for (const std::string& center : {server_.Url("/status/500"), server_.Url("/delay/300"), server_.Url("/drop"), closed}) {
    auto t = EngineWithCenter(center);
    // Reset after the configuration has loaded, so that lines logged while loading are not blamed
    // on the report.
    Log::ResetCounts();
    // server_ serves several rounds and keeps its earlier requests, so the check compares growth:
    // two reports must add exactly two.
    const std::size_t before = server_.Requests().size();
    HttpRequestLocalMgr::Instance()->RequestData(2);
    HttpRequestLocalMgr::Instance()->RequestData(3);
    Drain(*t);
    // The closed address has no server left that could count; there only the silence of the log is
    // checked.
    if (center != closed) {
      EXPECT_EQ(server_.Requests().size(), before + 2) << center << ": one request per report";
    }
    for (const LogType type : {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception}) {
      EXPECT_EQ(Log::Count(type), 0u) << center;
    }
  }
}

TEST_F(DeviceReportTest, AFailingHostQueryEndsTheReportWithoutSending) {
  HostBridge::Install(DesktopHost::FromJsonText(R"({"getDeviceId": {"error": "no id"}})"));
  server_.SetBody("/center", "ok");
  auto t = EngineWithCenter(server_.Url("/center"));
  Log::ResetCounts();
  HttpRequestLocalMgr::Instance()->RequestData(2);
  Drain(*t);
  EXPECT_EQ(server_.CountFor("/center"), 0u);
  // The device id is asked for while the report is being put together, so the error ends the
  // routine before a request exists. It surfaces as a single exception line and does not reach the
  // caller of RequestData.
  EXPECT_EQ(Log::Count(LogType::Exception), 1u) << "the routine's failure is the engine's to log";
}

}  // namespace
