#include <gmock/gmock.h>

#include "device/COutLogManager.h"
#include "device/HttpRequestLocalMgr.h"
#include "flow/CResUpdateMgr.h"
#include "tests/flow/FlowTestSupport.h"
#include "tests/flow/OpenedAddresses.h"
#include "tests/support/ShellSettings.h"

using ::testing::ElementsAre;

namespace {

TEST_F(FlowTest, DriverCreatesTheManagersInOrderAndTheyOutliveTheUpdateScene) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  std::vector<std::string> roots;
  for (const auto& root : engine_->engine->Roots()) roots.push_back(root->name());
  // The driver's object exists first; its creation step then makes the managers in this order.
  EXPECT_THAT(roots, ElementsAre("Canvas", "HotFixMgr", "HttpRequestLocalMgr", "COutLogManager", "CVersionMgr",
                                 "CResUpdateMgr"));
  // The canvas and the driver belong to the update scene and go with it; the four managers must
  // live on in the game scene.
  for (const auto& root : engine_->engine->Roots()) {
    const bool manager = root->name() != "Canvas" && root->name() != "HotFixMgr";
    EXPECT_EQ(root->SurvivesSceneChange(), manager) << root->name();
  }
  EXPECT_TRUE(CHotFixMgr::Instance->isSimp);
  EXPECT_TRUE(CVersionMgr::Instance()->OpenLog()) << "log forwarding is on from the first moment";
  EXPECT_THAT(CResUpdateMgr::Instance()->mResListInApk, ::testing::IsEmpty()) << "no ResListInApk in this package";
}

TEST_F(FlowTest, WalksFromTheConfigurationIntoTheGameSceneReportingBothSteps) {
  UnparkContentCheck();
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  WriteFile("ResListInApk", "a\r\nb\n\nc");
  StartScene();
  // A carriage return before the line break is dropped, while the blank line stays as an empty
  // entry: four entries, not three.
  EXPECT_THAT(CResUpdateMgr::Instance()->mResListInApk, ElementsAre("a", "b", "", "c"));
  // RunUntil asks once before each frame, so this records the states visible between frames. A
  // state entered and left within one frame does not show up; StartCheckUpdate is such a step and
  // is absent from the expected list.
  std::vector<UpdateDataState> seen{State()};
  ASSERT_TRUE(RunUntil([&] {
    if (State() != seen.back()) seen.push_back(State());
    return State() == UpdateDataState::ResLoading && Reports(3) == 1;
  }));
  EXPECT_THAT(seen, ElementsAre(UpdateDataState::None, UpdateDataState::StartLoadConfig, UpdateDataState::LoadConfiging,
                                UpdateDataState::LoadConfiged, UpdateDataState::CheckUpdateing,
                                UpdateDataState::Downloaded, UpdateDataState::ResLoading));
  EXPECT_EQ(engine_->engine->ActiveSceneName(), CHotFixMgr::GAME_SCENE);
  CVersionMgr* versions = CVersionMgr::Instance();
  ASSERT_TRUE(versions->curVersionInfo);
  EXPECT_EQ(versions->ClientParams()->ServerList, "entry-servers") << "a non-empty entry list replaces the config's";
  EXPECT_EQ(versions->GetServerList(), "entry-servers");
  // Further frames in the game scene would bring out a report that is sent repeatedly.
  RunFrames(5);
  EXPECT_EQ(Reports(2), 1u);
  EXPECT_EQ(Reports(3), 1u);
  EXPECT_EQ(InstallerAddressRequests(), 0u);
  // Values are percent-encoded; the model is brand, hyphen, model.
  bool found = false;
  for (const auto& r : server_.Requests()) {
    if (r.query.find("type=2") != std::string::npos) {
      found = true;
      // The platform is the 3 from WriteConfig and mobile is the host's getDeviceId. uname and
      // phoneId have no value yet and are sent empty instead of being left out.
      EXPECT_EQ(r.query, "action=MobileData&platform=3&type=2&uname=&phoneId=&version=1.0.0&mobile=dev-1&model=Brand-Model%20X");
    }
  }
  EXPECT_TRUE(found);
}

// One version list entry and what the player should see for it. A None in `after` means the driver
// took the loaded state back to None and waits there; promptTips and cancelShown are compared just
// for cases that open the prompt.
struct DecisionCase {
  const char* name;
  const char* entry;
  const char* loadingTips;
  bool promptOpen;
  const char* promptTips;
  bool cancelShown;
  UpdateDataState after;
  bool installer;  // a new installer is needed, so its address is asked for
};

// WithParamInterface is used because FlowTest already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class DecisionTest : public FlowTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, AtStateThreeTheDriverDecides) {
  const DecisionCase& c = GetParam();
  WriteConfig();
  WriteVersionList(c.entry);
  StartScene();
  // Waits until the list has been read. None has to be excluded as well, since it is also the
  // state before the flow starts.
  ASSERT_TRUE(RunUntil([] { return State() != UpdateDataState::None && State() != UpdateDataState::StartLoadConfig &&
                                   State() != UpdateDataState::LoadConfiging; }));
  // Gives the driver time to react, so that a None seen below is its decision and not the starting
  // value.
  RunFrames(2);
  // Going on to the content check involves requests that fail over the network, so the final state
  // and its prompt need more than the two frames.
  if (c.after != UpdateDataState::None) {
    ASSERT_TRUE(RunUntil([&] { return State() == c.after && (!c.promptOpen || Prompt().IsOpen()); }));
  }
  EXPECT_EQ(State(), c.after);
  EXPECT_EQ(Panel().Tips(), c.loadingTips);
  EXPECT_EQ(Prompt().IsOpen(), c.promptOpen);
  if (c.promptOpen) {
    EXPECT_EQ(Prompt().Tips(), c.promptTips);
    EXPECT_EQ(Prompt().ShowsCancel(), c.cancelShown);
  }
  if (c.installer) {
    // isLoaded turns true when the answer reaches the prompt, so waiting for it as well makes the
    // address below ready to read.
    ASSERT_TRUE(RunUntil([this] { return InstallerAddressRequests() == 1 && Prompt().isLoaded; }))
        << "a new installer starts the address request";
    EXPECT_EQ(CVersionMgr::Instance()->appDownLoadAddress, "http://127.0.0.1/installer.apk");
  } else {
    RunFrames(3);
    EXPECT_EQ(InstallerAddressRequests(), 0u);
  }
}

// The installed version is 1.0.0. A list that has just 0.9 holds no entry for it and ends in an
// error without a prompt. An entry with no newVersion, or with a different one such as 1.1.0, asks
// for a new installer, and DownLoadNewApp "1" then takes the cancel button away. With newVersion
// equal to 1.0.0 the same flag has no effect and the flow reaches the content check.
INSTANTIATE_TEST_SUITE_P(
    Entries, DecisionTest,
    ::testing::Values(
        DecisionCase{"NoEntryForTheInstalledVersion", R"({"version": "0.9"})", "加载配置出错...", false, "", false,
                     UpdateDataState::None, false},
        DecisionCase{"NoNewVersionMeansANewInstallerOptional", R"({"version": "1.0.0"})", "加载中...", true,
                     "游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", true, UpdateDataState::None, true},
        DecisionCase{"CompulsoryInstallerShowsThePromptsOwnText",
                     R"({"version": "1.0.0", "newVersion": "1.1.0", "DownLoadNewApp": "1"})",
                     "请联系客服下载最新安装包...", true, "当前版本差异过大,为了您更好的体验游戏,请安装最新安装包!", false,
                     UpdateDataState::None, true},
        DecisionCase{"CompulsoryFlagAloneDoesNotStop",
                     R"({"version": "1.0.0", "newVersion": "1.0.0", "DownLoadNewApp": "1"})", "获取更新失败!", true,
                     "获取更新失败!请检查网络或设备是否正常,再尝试获取...", false, UpdateDataState::CheckUpdateing,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, DecliningAnOptionalInstallerGoesOnToTheContentCheck) {
  WriteConfig();
  WriteVersionList(R"({"version": "1.0.0", "newVersion": "2.0.0"})");
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  // The type 2 report belongs to the step after the decision, so nothing may be sent while the
  // player is still choosing.
  EXPECT_EQ(Reports(2), 0u);
  Prompt().OnBtnCancelObjClick();
  EXPECT_FALSE(Prompt().IsOpen());
  // Cancelling sets the state for the content check and sends the report; the parked catalog then
  // holds the flow here long enough to see both.
  ASSERT_TRUE(RunUntil([this] { return State() == UpdateDataState::CheckUpdateing && Reports(2) == 1; }));
}

TEST_F(FlowTest, ACompulsoryInstallerPressWaitsForTheAddress) {
  // Must exist before the press, because it collects opener lines just while it is alive.
  const OpenedAddresses opened;
  WriteConfig();
  WriteVersionList(R"({"version": "1.0.0", "newVersion": "2.0.0", "DownLoadNewApp": "1"})");
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  // Which comes first, the press or the central server's answer, depends on the network: both
  // orders must end with the address opened once. A press before the answer waits for it.
  const bool answeredBeforeThePress = Prompt().isLoaded;
  Prompt().OnBtnDownObjClick();
  EXPECT_EQ(Prompt().isClick, !answeredBeforeThePress);
  // With the address already in, the click opens it before returning. Otherwise the click is
  // remembered in isClick and the opening happens in a later frame.
  EXPECT_EQ(opened.List().size(), answeredBeforeThePress ? 1u : 0u);
  ASSERT_TRUE(RunUntil([&opened] { return !opened.List().empty(); }));
  EXPECT_THAT(opened.List(), ElementsAre("http://127.0.0.1/installer.apk"));
  EXPECT_FALSE(Prompt().isClick);
  EXPECT_TRUE(Prompt().IsOpen()) << "the prompt stays open for a compulsory installer";
}

// Members are judged one by one: the second list has neither name and changes nothing, the third
// has AppName alone and so replaces that while AppleID stays at 42.
TEST_F(FlowTest, AppNamesStayWhenALaterListLeavesThemOut) {
  WriteConfig();
  WriteVersionList(R"({"version": "1.0.0", "newVersion": "1.0.0"})", R"("AppName": "Game", "AppleID": "42", )");
  StartScene();
  ASSERT_TRUE(RunUntil([] { return CVersionMgr::Instance()->curVersionInfo != nullptr; }));
  ASSERT_EQ(CVersionMgr::Instance()->AppName(), "Game");
  // The text is handed over as plain JSON here, without the EncrypConfig step that the list file
  // goes through.
  CVersionMgr::Instance()->InitVersionInfo(R"({"VersionList": [{"version": "1.0.0"}]})");
  EXPECT_EQ(CVersionMgr::Instance()->AppName(), "Game");
  EXPECT_EQ(CVersionMgr::Instance()->AppID(), "42");
  CVersionMgr::Instance()->InitVersionInfo(R"({"AppName": "Other", "VersionList": [{"version": "1.0.0"}]})");
  EXPECT_EQ(CVersionMgr::Instance()->AppName(), "Other");
  EXPECT_EQ(CVersionMgr::Instance()->AppID(), "42");
}

TEST_F(FlowTest, DownloadedSwitchesToTheGameSceneExactlyOnce) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  // The handle pins down this very object. Comparing it with Instance() later shows that the
  // manager survived, since Instance() would quietly make a new one if it had not.
  Handle<CVersionMgr> versions(CVersionMgr::Instance());
  // Set by hand in place of a finished content check, so that a single step covers the whole
  // reaction.
  versions->mCheckUpdateState = UpdateDataState::Downloaded;
  engine_->Step();
  EXPECT_EQ(versions->mCheckUpdateState, UpdateDataState::ResLoading);
  EXPECT_EQ(engine_->engine->ActiveSceneName(), CHotFixMgr::GAME_SCENE);
  EXPECT_TRUE(CHotFixMgr::Instance.IsMissing()) << "the driver ends with the update scene";
  EXPECT_EQ(SceneObject::Find("Canvas"), nullptr);
  EXPECT_EQ(CVersionMgr::Instance(), versions.get()) << "the managers survive the switch";
  ASSERT_TRUE(RunUntil([this] { return Reports(3) == 1; }));
  // Frames after the first report show that ResLoading does not send it again.
  RunFrames(5);
  EXPECT_EQ(Reports(3), 1u);
}

TEST_F(FlowTest, StatesNobodyReactsToChangeNothing) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  // The driver has no reaction to these four states, so whatever sets one of them must also move
  // the flow on; otherwise it stays there in the update scene.
  for (UpdateDataState s : {UpdateDataState::StartLoadApkList, UpdateDataState::LoadApkListing,
                            UpdateDataState::DownloadFailed, UpdateDataState::EnterGame}) {
    CVersionMgr::Instance()->mCheckUpdateState = s;
    RunFrames(3);
    EXPECT_EQ(State(), s);
    EXPECT_EQ(engine_->engine->ActiveSceneName(), UpdateScene::NAME);
  }
}

TEST_F(FlowTest, ASingletonDestroyedByScriptCodeIsMadeAgainWithFreshData) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  CVersionMgr* first = CVersionMgr::Instance();
  // After the destruction the raw pointer may no longer be followed; the handle can still be asked
  // whether its object is gone.
  Handle<CVersionMgr> firstHandle(first);
  engine_->engine->Destroy(&first->sceneObject());
  // Destroy is carried out with the frame, so a step is needed before Instance() is read again.
  engine_->Step();
  CVersionMgr* second = CVersionMgr::Instance();
  EXPECT_TRUE(firstHandle.IsMissing());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->sceneObject().name(), "CVersionMgr");
  EXPECT_TRUE(second->sceneObject().SurvivesSceneChange());
  // The old manager had reached CheckUpdateing. None shows that nothing was carried over, which
  // also means that replacing the manager in mid-flow starts the flow's state from the beginning.
  EXPECT_EQ(second->mCheckUpdateState, UpdateDataState::None) << "InitData ran again";
  EXPECT_EQ(CVersionMgr::Instance(), second) << "and only once";
  CVersionMgr::SetInstance(nullptr);
  EXPECT_NE(CVersionMgr::Instance(), second) << "an empty instance is made anew on the next read";
}

TEST_F(FlowTest, TheTitlePictureIsReadBesideTheConfigurationAndAnnounced) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  std::vector<std::string> calls;
  CVersionMgr* versions = CVersionMgr::Instance();
  // Registered before the first step, as the announcement is made once when the picture arrives.
  // The prefixes record the order, and the exact matches below show that both callbacks are given
  // an empty string.
  versions->loadingPanelCallback = CVersionMgr::StringCallback([&](const std::string& s) { calls.push_back("loading" + s); });
  versions->loginPanelCallback = CVersionMgr::StringCallback([&](const std::string& s) { calls.push_back("login" + s); });
  ASSERT_TRUE(RunUntil([&] { return versions->titleTex != nullptr; }));
  EXPECT_EQ(versions->titleTex->width(), 2);
  // The pixel value is packed with red in the top byte and alpha in the lowest, so blue 0, 0, 255,
  // 255 reads as 0x0000ffff.
  EXPECT_EQ(versions->titleTex->PixelAt(1, 0), 0x0000ffffu);
  EXPECT_THAT(calls, ElementsAre("loading", "login"));
  engine_.reset();

  std::filesystem::remove(package_ / "WenZiFan.png");
  StartScene();
  // Taken after StartScene, so errors logged while the scene is being set up are left out of the
  // comparison.
  const auto errors = Log::Count(LogType::Error);
  bool called = false;
  CVersionMgr::Instance()->loadingPanelCallback = CVersionMgr::StringCallback([&](const std::string&) { called = true; });
  // A missing picture must not hold up the flow: the state still gets to the content check.
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  EXPECT_EQ(CVersionMgr::Instance()->titleTex, nullptr);
  EXPECT_FALSE(called);
  EXPECT_EQ(Log::Count(LogType::Error), errors + 1) << "the missing picture is logged";
}

TEST_F(FlowTest, UIRootFindsTheCanvasOrLogsEachTime) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  ASSERT_NE(driver->UIRoot(), nullptr);
  EXPECT_EQ(driver->UIRoot()->sceneObject().name(), "Canvas");
  // Find passes over inactive objects, which makes the canvas unavailable without destroying it.
  SceneObject::Find("Canvas")->SetActive(false);
  // Drops the kept handle; otherwise UIRoot would return the canvas it found earlier and never
  // search.
  driver->mUIRoot.Reset();
  const auto errors = Log::Count(LogType::Error);
  EXPECT_EQ(driver->UIRoot(), nullptr);
  // A failed search is not remembered, so the second read searches and logs again: two reads, two
  // errors.
  EXPECT_EQ(driver->UIRoot(), nullptr);
  EXPECT_EQ(Log::Count(LogType::Error), errors + 2);
}

TEST_F(FlowTest, BadClientConfigurationsStopTheFlowWithAClearError) {
  // Three ways to be unreadable: no JSON at all, JSON that is not an object, and a proper object
  // whose Platform is not a number.
  for (const std::string& text : {std::string("not json"), std::string("[1, 2]"),
                                 Encryption::EncrypConfig(R"({"AppVersion": "1.0.0", "Platform": "abc"})")}) {
    WriteFile("CClientInfo.json", text);
    StartScene();
    std::vector<std::string> errors;
    auto handler = Log::Handler([&](const std::string& t, const std::string&, LogType type) {
      if (type == LogType::Error) errors.push_back(t);
    });
    Log::Hook().Add(handler);
    // Ten frames with a single error show that the broken configuration is not read again in each
    // frame.
    RunFrames(10);
    // The handler refers to the local `errors`, so it has to be unhooked before that goes out of
    // scope, and before the ASSERT below, which may leave the function early.
    Log::Hook().Remove(handler);
    EXPECT_EQ(State(), UpdateDataState::None) << text;
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].find("CClientInfo.json cannot be read"), std::string::npos) << errors[0];
    // Ends this round's scene before the next text is written and a new engine is built.
    engine_.reset();
  }
}

TEST_F(FlowTest, AVersionListThatFailsOrCannotBeReadGetsTheRetryPrompt) {
  WriteConfig();
  StartScene();  // no version list file yet
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  // The state stays at LoadConfiging while the prompt is open; the retry starts from there and
  // does not go back to reading the client configuration.
  EXPECT_EQ(State(), UpdateDataState::LoadConfiging);
  EXPECT_EQ(Panel().Tips(), "请求配置信息错误!");
  EXPECT_EQ(Prompt().Tips(), "请求配置信息错误!请检查网络或设备是否正常,再尝试...");
  EXPECT_EQ(Prompt().ButtonName(), "重新连接");
  EXPECT_FALSE(Prompt().ShowsCancel());

  // This decodes and parses, but VersionList is an object where an array is needed, so the failure
  // comes from the content and not from the request.
  WriteFile("VersionList.txt", Encryption::EncrypConfig(R"({"VersionList": {"version": "1.0.0"}})"));
  Prompt().OnBtnDownObjClick();
  EXPECT_FALSE(Prompt().IsOpen());
  EXPECT_EQ(State(), UpdateDataState::LoadConfiging);
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); })) << "a list that cannot be read prompts too";
  EXPECT_FALSE(CVersionMgr::Instance()->allVersionInfoDic) << "nothing of the bad list was applied";

  WriteVersionList(kCurrentEntry);
  Prompt().OnBtnDownObjClick();
  // The same button leads on as soon as the list is good, so the two earlier failures left nothing
  // behind that blocks the flow.
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
}

TEST_F(FlowTest, LogForwardingFollowsTheVersionListsSwitch) {
  server_.SetBody("/log", "ok");
  test_support::ShellSettings().Set("log-collector", server_.Url("/log"));
  WriteConfig();
  WriteVersionList(kCurrentEntry, "\"OpenLog\": \"0\", ");
  StartScene();
  COutLogManager::Instance()->RegLogEvent();  // a second registration must not post twice
  Log::Warning("a warning is never posted");
  Log::Error("posted before the list is read");
  ASSERT_TRUE(RunUntil([this] { return server_.CountFor("/log") >= 2; }));  // also "mResListInApk return : 0"
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  EXPECT_FALSE(CVersionMgr::Instance()->OpenLog());
  const std::size_t before = server_.CountFor("/log");
  Log::Error("not posted after OpenLog 0");
  RunFrames(20);
  EXPECT_EQ(server_.CountFor("/log"), before);
  std::vector<std::string> posted;
  for (const auto& r : server_.Requests()) {
    if (r.path != "/log") continue;
    std::string text;
    for (const auto& [k, v] : r.form) {
      if (k == "logString") text = v;
    }
    posted.push_back(text);
  }
  // Each line is its own request, so they may arrive in either order.
  EXPECT_THAT(posted, ::testing::UnorderedElementsAre("mResListInApk return : 0", "posted before the list is read"));
}

}  // namespace
