#pragma once
// A real package folder, a real central server on 127.0.0.1 and the update scene on a manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "flow/UpdateScene.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/core/Texture.h"
#include "platform/host/DesktopHost.h"
#include "platform/web/WebService.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TestHttpServer.h"

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = std::filesystem::temp_directory_path() /
               ("flow-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(package_);
    std::filesystem::create_directories(package_);
    test_support::ShellSettings().Set("package", package_.string());
    WriteFile("WenZiFan.png", Texture(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}).EncodePng());
    test_support::ShellSettings().Set("log-collector", "");
    // A real opener that takes every address (the system's `true`).
    test_support::ShellSettings().Set("opener", "true");
    test_support::ShellSettings().Set("connect-timeout", "2");
    server_.SetBody("/center", "http://127.0.0.1/installer.apk");
    HostBridge::Install(DesktopHost::FromJsonText(R"({"isSimpDeviceLanguage": "1", "getDeviceId": "dev-1",
        "getSystemModel": "Model X", "getDeviceBrand": "Brand"})"));
    ParkAtContentCheck();
    Engine::RegisterScene(CHotFixMgr::GAME_SCENE, [] { SceneObject::Create("GameEntrance"); });
    UpdateScene::Register();
  }

  void TearDown() override {
    engine_.reset();
    std::filesystem::remove_all(package_);
  }

  // The client configuration with the version list served from the package folder.
  void WriteConfig(const std::string& extraJson = "") {
    WriteConfigWithList("file://" + (package_ / "VersionList.txt").string(), extraJson);
  }
  void WriteConfigWithList(const std::string& versionListAddress, const std::string& extraJson = "") {
    // extraJson is pasted behind the last member, so it must bring its own leading comma.
    // "cfg-servers" differs from the entry's "entry-servers" to show which list won.
    const std::string config = "{\"ConfigList\": \"" + versionListAddress +
                               "\", \"CenterServerURL\": \"" + server_.Url("/center") +
                               "\", \"AppVersion\": \"1.0.0\", \"ServerList\": \"cfg-servers\", \"Platform\": 3" +
                               extraJson + "}";
    WriteFile("CClientInfo.json", Encryption::EncrypConfig(config));
  }
  void WriteVersionList(const std::string& entries, const std::string& extra = "\"OpenLog\": \"1\", ") {
    // Here `extra` comes first and must end with a comma.
    WriteFile("VersionList.txt", Encryption::EncrypConfig("{" + extra + "\"VersionList\": [" + entries + "]}"));
  }
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(package_ / name, std::ios::binary) << content;
  }

  // A package catalog whose update check always fails, so the flow waits at the content check
  // (state 7) behind the "继续获取" prompt.
  void ParkAtContentCheck() {
    std::filesystem::create_directories(package_ / "content");
    WriteFile("content/catalog.json", "{\"format\": 1, \"catalogId\": \"main\", \"remoteCatalog\": \"" +
                                          server_.Url("/status/500") + "\", \"remoteHash\": \"" +
                                          server_.Url("/status/503") + "\", \"locations\": []}");
  }
  // No package catalog: the content check finds nothing to update and the flow goes on.
  void UnparkContentCheck() { std::filesystem::remove_all(package_ / "content"); }

  void StartScene() {
    // The new engine is built before the old one is released, so a test that starts the scene
    // twice resets engine_ first.
    engine_ = std::make_unique<TestEngine>();
    engine_->engine->LoadSceneNow(UpdateScene::NAME);
  }

  // Runs frames until `done` holds; frames wait for network activity instead of spinning.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine_->engine->Service<WebService>().WaitForActivity(5);
      engine_->Step(0.02);
    }
    // A condition that becomes true in the last frame still counts.
    return done();
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step(0.02);
  }
  static UpdateDataState State() { return CVersionMgr::Instance()->mCheckUpdateState; }
  bool RunUntilState(UpdateDataState s) {
    return RunUntil([s] { return State() == s; });
  }
  std::size_t Reports(int type) const {
    std::size_t n = 0;
    for (const auto& r : server_.Requests()) {
      if (r.query.find("action=MobileData") != std::string::npos &&
          r.query.find("&type=" + std::to_string(type) + "&") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }
  std::size_t InstallerAddressRequests() const {
    std::size_t n = 0;
    // pid=3 is the Platform value from WriteConfigWithList.
    for (const auto& r : server_.Requests()) n += r.query == "action=platformbox&pid=3" ? 1 : 0;
    return n;
  }
  static UIHotFixPanel& Panel() { return *CHotFixMgr::Instance->mHotFixPanel; }
  static UIDownLoadAppTipsPanel& Prompt() { return *CHotFixMgr::Instance->mDownLoadPanel; }

  static constexpr const char* kCurrentEntry =
      R"({"version": "1.0.0", "newVersion": "1.0.0", "serverList": "entry-servers", "cdnVersion": "?v=1"})";

  static inline int counter_ = 0;
  std::filesystem::path package_;
  test_support::TestHttpServer server_;
  // Declared after the server, so the engine is destroyed first.
  std::unique_ptr<TestEngine> engine_;
};
