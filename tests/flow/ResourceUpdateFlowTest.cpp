/*
 * Drives the resource update from scene start to the game scene against a local HTTP server, and
 * checks the texts, prompts, states, cache folder and requests that result. The fixture builds
 * real content with the shell tool; a test then injects a fault or alters a served file before it
 * calls StartScene, because the flow starts fetching from there. Most failure tests run until the
 * prompt opens, check what is shown, put the server right, press the button and run until
 * ResLoading. Values written through ShellSettings outlive the temporary object that sets them, so
 * tests that change one set it again afterwards. The last part checks address rewriting alone and
 * needs no server.
 */
#include <gmock/gmock.h>

#include <random>

#include "flow/CResUpdateMgr.h"
#include "tests/support/TestHttpServer.h"
#include "tests/flow/FlowTestSupport.h"
#include "platform/assets/Sha256.h"
#include "platform/crypto/Ed25519.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/NetTestSupport.h"
#include "tests/support/ShellSettings.h"

namespace fs = std::filesystem;

namespace {

// The update flow against a real content server: the package ships a catalog that knows one
// bundle; the server publishes a newer catalog with six.
class ResourceUpdateFlowTest : public FlowTest {
 protected:
  static constexpr int kGroups = 6;
  // Large enough that a transfer can be cut in the middle: one test drops the connection after
  // 15000 of these bytes.
  static constexpr std::size_t kBundleBytes = 40000;

  // The order matters: the server object comes before both builds because Build puts its address
  // into the catalogs, and the source folders come before the builds that read them.
  void SetUp() override {
    FlowTest::SetUp();
    UnparkContentCheck();
    content_ = std::make_unique<test_support::TestHttpServer>((package_ / "server").string());
    fs::create_directories(package_ / "server");
    // A fixed seed gives the same bytes on each run. Random data hardly compresses, so a bundle
    // stays about as large as its source, which the size checks count on.
    std::mt19937 random(7);
    for (int g = 0; g < kGroups; ++g) {
      std::string bytes(kBundleBytes, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      WriteFile("src/g" + std::to_string(g) + "/data.bin", bytes, true);
    }
    // The package's catalog is an older build with the first group only.
    fs::create_directories(package_ / "src-old");
    // The first group is copied unchanged, so the old catalog describes the same g0 data that the
    // server publishes.
    fs::copy(package_ / "src" / "g0", package_ / "src-old" / "g0", fs::copy_options::recursive);
    ASSERT_EQ(Build("src-old", "old"), 0);
    fs::create_directories(package_ / "content");
    // The catalog alone goes into the package, not the bundle built with it. That is why group 0
    // has to be downloaded too and the tests expect six cached bundles, not five.
    fs::copy_file(package_ / "old" / "catalog.json", package_ / "content" / "catalog.json");
    ASSERT_EQ(Build("src", "server/remote"), 0);
    WriteConfig();
    WriteVersionList(R"({"version": "1.0.0", "newVersion": "1.0.0", "ShowUpdateSize": "1", "cdnVersion": ""})");
    // Keeps the download cache inside this test's package folder, where CachedBundles and the path
    // checks look for it.
    test_support::ShellSettings().Set("data", (package_ / "data").string());
    test_support::ShellSettings().Set("low-speed-timeout", "5");
  }

  // The engine goes first, so that nothing in it is still talking to the server when the server
  // stops.
  void TearDown() override {
    engine_.reset();
    content_->Stop();
    FlowTest::TearDown();
    test_support::ShellSettings().Set("low-speed-timeout", "20");
  }

  // Hides the base class's WriteFile, which the using declaration below brings back as an
  // overload. With makeFolders set, the parent folders are created first; an ofstream does not
  // create them.
  void WriteFile(const std::string& name, const std::string& content, bool makeFolders) {
    if (makeFolders) fs::create_directories((package_ / name).parent_path());
    FlowTest::WriteFile(name, content);
  }
  using FlowTest::WriteFile;

  // Returns the tool's exit code, 0 on success. The paths are relative to the package folder, and
  // the remote base makes the catalog point at this test's server. The extra arguments go last, as
  // the signing test needs.
  int Build(const std::string& src, const std::string& out, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"build-content", (package_ / src).string(), (package_ / out).string(), "--remote-base",
                                  content_->Url("/remote")};
    args.insert(args.end(), more.begin(), more.end());
    return RunShellTool(args, package_);
  }
  // Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
  // empty string, not an error.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The server path of a group's bundle.
  std::string BundlePath(int group) const {
    // File names carry a hash that is not known beforehand, so the bundle is found by its prefix.
    // The underscore is part of it: "g1_" would not match a name that starts with "g10_".
    for (const auto& e : fs::directory_iterator(package_ / "server" / "remote" / "Bundles")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("g" + std::to_string(group) + "_", 0) == 0) return "/remote/Bundles/" + name;
    }
    // No match gives an empty path. Otherwise the result starts with a slash, as a request path
    // does; callers strip it with substr(1) before joining it to a folder, since an absolute
    // right-hand side would replace the folder.
    return {};
  }
  std::size_t CachedBundles() const {
    const fs::path dir = package_ / "data" / "content-cache" / "bundles";
    // The folder does not exist until something is cached, and directory_iterator would throw on a
    // missing one.
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  // Call it after StartScene, when the panel exists. Changed may fire without a new text, so a
  // repeat of the last entry is dropped; a text that comes back later is recorded again, which
  // keeps tips_ in display order.
  void RecordTips() {
    Panel().Changed.Add(DelegateList<void()>::Callback([this] {
      if (tips_.empty() || tips_.back() != Panel().Tips()) tips_.push_back(Panel().Tips());
    }));
  }
  bool Shown(const std::string& text) const { return std::find(tips_.begin(), tips_.end(), text) != tips_.end(); }
  static CResUpdateMgr& Resources() { return *CResUpdateMgr::Instance(); }
  // Starts the scene and runs it until the prompt opens (`prompted` says whether it did): the error
  // lines logged meanwhile.
  std::vector<std::string> ErrorsUntilPrompt(bool& prompted) {
    std::vector<std::string> errors;
    auto handler = Log::Handler([&](const std::string& t, const std::string&, LogType type) {
      if (type == LogType::Error) errors.push_back(t);
    });
    // Added before the scene starts so that errors from the start itself are caught. It must be
    // removed before returning, because the handler holds a reference to the local errors vector.
    Log::Hook().Add(handler);
    StartScene();
    prompted = RunUntil([this] { return Prompt().IsOpen(); });
    Log::Hook().Remove(handler);
    return errors;
  }

  std::unique_ptr<test_support::TestHttpServer> content_;
  std::vector<std::string> tips_;
};

TEST_F(ResourceUpdateFlowTest, ChangedCatalogDownloadsEveryNewBundleThenEntersTheGame) {
  StartScene();
  RecordTips();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_EQ(engine_->engine->ActiveSceneName(), CHotFixMgr::GAME_SCENE);
  EXPECT_EQ(CachedBundles(), static_cast<std::size_t>(kGroups));
  // Both counters are in bytes and must meet exactly at the end; a bundle counted twice or left
  // out would part them.
  EXPECT_FLOAT_EQ(Resources().totalDownLoadSize, Resources().hasDownLoadSize);
  // The lower bound is 6 * 40000 * 0.9 = 216000 bytes, which leaves room for packing to change the
  // size a little.
  EXPECT_GT(Resources().totalDownLoadSize, static_cast<float>(kGroups * kBundleBytes) * 0.9f);
  EXPECT_TRUE(Shown("获取更新完成!"));
  EXPECT_TRUE(Shown("开始更新..."));
  EXPECT_TRUE(Shown("下载完毕!"));
  const auto sizeText = std::find_if(tips_.begin(), tips_.end(), [](const std::string& t) { return t.rfind("下载更新(", 0) == 0; });
  // Stops here if no size text was recorded, because the next line dereferences the iterator.
  ASSERT_NE(sizeText, tips_.end());
  EXPECT_NE(sizeText->find("MB)\n校验文件数量("), std::string::npos) << *sizeText;
  // Every asset is loadable from the downloaded content.
  AsyncOperationHandle<Bytes> load = Assets::LoadBytesAsync("g4/data.bin");
  ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
  EXPECT_EQ(load.Result().data.size(), kBundleBytes);
}

TEST_F(ResourceUpdateFlowTest, AFailedBundleResumesAtItsKeyWithTheBytesKept) {
  const std::string failing = BundlePath(3);
  // The first request for this bundle breaks off after 15000 bytes. The fault is used up by it, so
  // the request made after the button press gets through.
  content_->Inject(failing, 1, test_support::TestHttpServer::Fault::DropAfter, 15000);
  StartScene();
  RecordTips();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Panel().Tips(), "更新失败!!!");
  EXPECT_EQ(Prompt().Tips(), "更新失败!请检查网络或设备是否正常,再尝试更新...");
  EXPECT_EQ(Prompt().ButtonName(), "继续更新");
  EXPECT_EQ(State(), UpdateDataState::Downloading);
  const int failedAt = Resources().curUpdateIndex;
  // An index above 0 means that earlier keys were finished. The later checks need that, since they
  // compare the byte count and the size text before and after the retry.
  ASSERT_GT(failedAt, 0);
  EXPECT_EQ(Resources()._updateKeys[static_cast<std::size_t>(failedAt)].find("g3"), 0u)
      << "the failed key is the first that needs the broken bundle";
  // Taken while the prompt is open, because the retry goes on counting in the same singleton.
  const float bytesBefore = Resources().hasDownLoadSize;
  EXPECT_GT(bytesBefore, 0.0f);
  const std::size_t cachedBefore = CachedBundles();

  // Drops the texts of the first attempt, so that index 0 below is the first text shown after the
  // press.
  tips_.clear();
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_EQ(CachedBundles(), static_cast<std::size_t>(kGroups));
  EXPECT_GT(CachedBundles(), cachedBefore);
  const auto requests = content_->RequestsFor(failing);
  ASSERT_EQ(requests.size(), 2u);
  // The range starts exactly where the connection was dropped, so the first 15000 bytes are not
  // fetched twice.
  EXPECT_EQ(requests[1].range, "bytes=15000-") << "the partial bytes were kept and resumed";
  // The size text continues from the bytes finished before the failure, at the failed key.
  ASSERT_GE(tips_.size(), 2u);
  EXPECT_EQ(tips_[0], "开始更新...");
  EXPECT_NE(tips_[1].find("校验文件数量(" + std::to_string(failedAt) + "/"), std::string::npos) << tips_[1];
  ASSERT_EQ(tips_[1].rfind("下载更新(", 0), 0u) << tips_[1];
  // stod stops at the first character that is not part of a number, so "0.11MB/..." gives 0.11.
  const double shownMB = std::stod(tips_[1].substr(std::string("下载更新(").size()));
  // The text has two decimals, so it may be off by half a hundredth. For example, 120000 bytes are
  // 0.1144 MB, shown as 0.11, a difference of 0.0044.
  EXPECT_NEAR(shownMB, bytesBefore / 1048576.0, 0.005) << tips_[1];
}

TEST_F(ResourceUpdateFlowTest, TheDiskMustHoldTheWholeRemainingUpdateBeforeAnyDownload) {
  std::int64_t total = 0;
  for (int g = 0; g < kGroups; ++g) total += static_cast<std::int64_t>(fs::file_size(package_ / "server" / BundlePath(g).substr(1)));
  // Room for any one bundle, not for all of them.
  test_support::ShellSettings().Set("content-free-space", std::to_string(total - 1));
  bool prompted = false;
  const std::vector<std::string> errors = ErrorsUntilPrompt(prompted);
  // Set again before the first ASSERT, which leaves the test on failure, and before the button
  // press, which must find enough room.
  test_support::ShellSettings().Set("content-free-space", "");
  ASSERT_TRUE(prompted);
  EXPECT_EQ(Prompt().ButtonName(), "继续更新");
  EXPECT_EQ(Resources().curUpdateIndex, 0);
  const std::string expected = "下载失败:  0 = 0/0 bytes, failed: not enough disk space: need " + std::to_string(total) +
                               " bytes, " + std::to_string(total - 1) + " available";
  // Contains compares whole lines, so the text must match exactly, including the zero counts that
  // show no transfer had begun.
  EXPECT_THAT(errors, ::testing::Contains(expected));
  for (int g = 0; g < kGroups; ++g) EXPECT_TRUE(content_->RequestsFor(BundlePath(g)).empty()) << "nothing was fetched";
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_EQ(CachedBundles(), static_cast<std::size_t>(kGroups));
}

TEST_F(ResourceUpdateFlowTest, ANegativeIndexWrittenByScriptCodeStartsAtTheFirstKey) {
  // A broken first bundle stops the flow at the download prompt, which gives the test a moment to
  // overwrite the index.
  content_->Inject(BundlePath(0), 1, test_support::TestHttpServer::Fault::Status500);
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  // This label belongs to the download step; a failed catalog check shows another one. It makes
  // sure that the press below resumes the downloads.
  ASSERT_EQ(Prompt().ButtonName(), "继续更新");
  Resources().curUpdateIndex = -3;
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_EQ(CachedBundles(), static_cast<std::size_t>(kGroups));
}

TEST_F(ResourceUpdateFlowTest, AFailedCheckLogsItsFixedErrorLineOnce) {
  content_->Inject("/remote/catalog.hash", 1, test_support::TestHttpServer::Fault::Status500);
  std::vector<std::pair<LogType, std::string>> lines;
  // Warnings are collected as well as errors, because the fixed line and its reason are logged at
  // different levels.
  auto handler = Log::Handler([&](const std::string& t, const std::string&, LogType type) { lines.emplace_back(type, t); });
  Log::Hook().Add(handler);
  StartScene();
  const bool prompted = RunUntil([this] { return Prompt().IsOpen(); });
  Log::Hook().Remove(handler);
  ASSERT_TRUE(prompted);
  std::vector<std::string> errors;
  bool reasonLogged = false;
  for (const auto& [type, text] : lines) {
    if (type == LogType::Error) errors.push_back(text);
    if (type == LogType::Warning && text.find("catalog.hash") != std::string::npos) reasonLogged = true;
  }
  // Guards the call to back(), which is undefined on an empty vector.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "获取更新失败!");
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "获取更新失败!"), 1);
  EXPECT_TRUE(reasonLogged) << "the reason is still there for operators, at warning level";
}

TEST_F(ResourceUpdateFlowTest, SizesAreShownAsTheWorkedExampleAndRoundHalvesAwayFromZero) {
  StartScene();
  CResUpdateMgr& resources = Resources();
  resources.totalDownLoadSize = 12.5f * 1048576.0f;
  // The text uses only the number of keys, so ten placeholders are enough for the "/10".
  resources._updateKeys.assign(10, "k");
  EXPECT_EQ(resources.SizeText(3.0f * 1048576.0f, 4), "下载更新(3.00MB/12.50MB)\n校验文件数量(4/10)");
  // 0.125 is an exact tie and must go up to 0.13, where rounding halves to even would give 0.12.
  // 0.005f and 9.995f are stored slightly below their decimal values and still have to round up,
  // so formatting the exact float value would fail here. 1023.999 carries over into a new whole
  // number.
  const std::vector<std::pair<float, std::string>> cases = {
      {0.125f, "0.13"}, {0.375f, "0.38"}, {0.0f, "0.00"},  {0.004f, "0.00"},     {0.005f, "0.01"},
      {2.5f, "2.50"},   {9.995f, "10.00"}, {0.1f, "0.10"}, {1023.999f, "1024.00"}, {199.99f, "199.99"},
  };
  for (const auto& [megabytes, text] : cases) EXPECT_EQ(CResUpdateMgr::FormatMB(megabytes), text) << megabytes;
  // The manager is a singleton, so the made-up keys and total are cleared before the scene is torn
  // down.
  resources._updateKeys.clear();
  resources.totalDownLoadSize = 0;
}

// One way for a bundle download to go wrong. With corrupt set, the file itself is altered and
// fault and bytes are not read; otherwise they are passed to Inject.
struct BundleFaultCase {
  const char* name;
  test_support::TestHttpServer::Fault fault;
  std::size_t bytes;
  bool corrupt;  // the served file's bytes differ from its catalog hash
};

class BundleFaultTest : public ResourceUpdateFlowTest, public ::testing::WithParamInterface<BundleFaultCase> {};

TEST_P(BundleFaultTest, FailsLikeADownloadAndNeverEntersTheCache) {
  const BundleFaultCase& c = GetParam();
  const std::string path = BundlePath(2);
  const fs::path file = package_ / "server" / path.substr(1);
  std::string original;
  {
    std::ifstream in(file, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (c.corrupt) {
    std::string broken = original;
    // XOR with a nonzero value always changes the byte, and the length stays the same, so the hash
    // is what gives the damage away.
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5a);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // scene starts.
    std::ofstream(file, std::ios::binary) << broken;
  } else {
    content_->Inject(path, 1, c.fault, c.bytes);
  }
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Panel().Tips(), "更新失败!!!");
  // Skips the three characters "g2_" and takes the 64 of the hash, which is the bundle's name in
  // the cache. The offset fits groups with one digit.
  const std::string hash = file.filename().string().substr(3, 64);
  EXPECT_FALSE(fs::exists(package_ / "data" / "content-cache" / "bundles" / hash));
  // Repairs the corrupt case. For the injected faults it writes back the same bytes, as the file
  // was never altered.
  std::ofstream(file, std::ios::binary) << original;
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_TRUE(fs::exists(package_ / "data" / "content-cache" / "bundles" / hash));
}

INSTANTIATE_TEST_SUITE_P(Faults, BundleFaultTest,
                         ::testing::Values(BundleFaultCase{"HashMismatch", test_support::TestHttpServer::Fault::Status500, 0, true},
                                           BundleFaultCase{"TruncatedBody", test_support::TestHttpServer::Fault::ShortBody, 100, false},
                                           BundleFaultCase{"ServerError", test_support::TestHttpServer::Fault::Status500, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceUpdateFlowTest, AFailedCatalogCheckPromptsAndAPressChecksAgain) {
  content_->Inject("/remote/catalog.hash", 1, test_support::TestHttpServer::Fault::Status500);
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Panel().Tips(), "获取更新失败!");
  EXPECT_EQ(Prompt().Tips(), "获取更新失败!请检查网络或设备是否正常,再尝试获取...");
  EXPECT_EQ(Prompt().ButtonName(), "继续获取");
  // The flow stays in the checking state, so the press repeats the catalog check instead of
  // resuming downloads.
  EXPECT_EQ(State(), UpdateDataState::CheckUpdateing);
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
}

TEST_F(ResourceUpdateFlowTest, AHashFilePastItsCapPromptsAndARetryTakesTheRealOne) {
  const fs::path hash = package_ / "server" / "remote" / "catalog.hash";
  std::string real;
  {
    std::ifstream in(hash, std::ios::binary);
    real.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Still one digest once the white space is trimmed: only the size refuses it.
  std::ofstream(hash, std::ios::binary | std::ios::trunc) << real << std::string(20000, '\n');
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Panel().Tips(), "获取更新失败!");
  EXPECT_EQ(Prompt().ButtonName(), "继续获取");
  const fs::path catalogs = package_ / "data" / "content-cache" / "catalogs";
  // The folder may not have been created at all, which is as good as an empty one.
  EXPECT_TRUE(!fs::exists(catalogs) || fs::is_empty(catalogs)) << "nothing of it is kept";
  std::ofstream(hash, std::ios::binary | std::ios::trunc) << real;
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
}

TEST_F(ResourceUpdateFlowTest, AVersionListPastTheDocumentSizePromptsAndARetryFetchesItAgain) {
  fs::copy_file(package_ / "VersionList.txt", package_ / "server" / "VersionList.txt");
  WriteConfigWithList(content_->Url("/VersionList.txt"));
  const auto size = fs::file_size(package_ / "server" / "VersionList.txt");
  // The cap is never below 1024, and the served list always ends up above it. A list of 100 bytes
  // gets a cap of 1024 and grows to 1200 with the padding on the next line; one of 2000 bytes gets
  // a cap of 1999 and needs none. Trailing spaces leave the JSON valid, so only the size can
  // refuse it.
  const nettest::ScopedSetting cap("max-document-size", std::to_string(std::max<std::uintmax_t>(1024, size - 1)));
  if (size <= 1024) std::ofstream(package_ / "server" / "VersionList.txt", std::ios::binary | std::ios::app) << std::string(1100, ' ');
  bool prompted = false;
  const std::vector<std::string> errors = ErrorsUntilPrompt(prompted);
  ASSERT_TRUE(prompted);
  EXPECT_THAT(errors, ::testing::Contains(::testing::HasSubstr("the response is larger than the"))) << "the cap refused it";
  EXPECT_EQ(Panel().Tips(), "请求配置信息错误!");
  EXPECT_EQ(Prompt().ButtonName(), "重新连接");
  EXPECT_EQ(State(), UpdateDataState::LoadConfiging);
  // Raised by hand because the scoped setting lasts until the end of the test and the retry needs
  // the room now.
  test_support::ShellSettings().Set("max-document-size", "16777216");
  fs::copy_file(package_ / "VersionList.txt", package_ / "server" / "VersionList.txt", fs::copy_options::overwrite_existing);
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  const auto requests = content_->RequestsFor("/VersionList.txt");
  ASSERT_EQ(requests.size(), 2u);
  // The repeated request must ask caches on the way for a fresh copy, or a retry could get the
  // same bad answer again.
  EXPECT_EQ(requests.back().Header("Cache-Control"), "no-cache");
}

TEST_F(ResourceUpdateFlowTest, ACatalogNamingAPathOutsideTheCacheIsRefused) {
  const fs::path catalog = package_ / "server" / "remote" / "catalog.json";
  std::string text;
  {
    std::ifstream in(catalog, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string name = BundlePath(1).substr(std::string("/remote/Bundles/").size());
  // Matching the quotes too replaces whole strings only, and at + 1 keeps the opening quote. The
  // new name does not contain the old one, so the loop ends.
  for (std::size_t at = text.find("\"" + name + "\""); at != std::string::npos; at = text.find("\"" + name + "\"", at + 1)) {
    text.replace(at + 1, name.size(), "../../escaped.zip");
  }
  std::ofstream(catalog, std::ios::binary) << text;
  // The hash is made from the altered text, so the catalog passes as undamaged and the bundle name
  // is left as the reason to refuse it.
  const std::string hash = Sha256::Hex(text) + "\n";
  std::ofstream(package_ / "server" / "remote" / "catalog.hash", std::ios::binary) << hash;
  bool prompted = false;
  const std::vector<std::string> errors = ErrorsUntilPrompt(prompted);
  ASSERT_TRUE(prompted);
  EXPECT_EQ(Prompt().ButtonName(), "继续获取");
  // Both places the name could lead to are checked: two levels up from content-cache/bundles is
  // the data folder, and two up from content-cache is the package folder.
  EXPECT_FALSE(fs::exists(package_ / "escaped.zip"));
  EXPECT_FALSE(fs::exists(package_ / "data" / "escaped.zip"));
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
    return e.find("escaped.zip") != std::string::npos;
  })) << "the refused name is reported";
}

TEST_F(ResourceUpdateFlowTest, ARefusedSignedCatalogPromptsLikeADamagedOneAndThePressRecoversOnceTheServerIsRight) {
  const Ed25519::KeyPair key = Ed25519::Generate();
  FlowTest::WriteFile("content.key", key.privatePem);
  FlowTest::WriteFile("content.pub", key.publicPem);
  const std::string savedKey = test_support::ShellSettings().Get("content-key");
  test_support::ShellSettings().Set("content-key", (package_ / "content.pub").string());
  const std::vector<std::string> sign{"--sign", (package_ / "content.key").string(), "--channel", "live"};
  const fs::path site = package_ / "server" / "remote";
  // Sequences 1 (the package's), 2 and 3 from the one publishing folder; 2 is kept as it was.
  ASSERT_EQ(Build("src-old", "server/remote", sign), 0);
  // The package gets the signed catalog with sequence 1 in place of the unsigned one from SetUp,
  // so the sequences the game sees run 1, 2, 3.
  fs::copy_file(site / "catalog.json", package_ / "content" / "catalog.json", fs::copy_options::overwrite_existing);
  ASSERT_EQ(Build("src", "server/remote", sign), 0);
  // The four files belong to one build and are saved and swapped together; a mix of two builds
  // would fail for another reason than the sequence.
  for (const char* file : {"catalog.json", "catalog.sig", "catalog.hash", "catalog.hash.signed"}) {
    fs::copy_file(site / file, package_ / (std::string("v2.") + file));
  }
  // A new file in group 0 makes the third catalog differ from the second, so comparing contents
  // can tell them apart.
  WriteFile("src/g0/more.bin", "a third version", true);
  ASSERT_EQ(Build("src", "server/remote", sign), 0);
  StartScene();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  const fs::path cached = package_ / "data" / "content-cache" / "catalogs" / "main.json";
  const std::string v3 = Read(cached);
  // Shows that version 3 is what the cache holds before the older one is served; the refusal below
  // depends on it.
  ASSERT_EQ(v3, Read(site / "catalog.json"));

  // The old catalog is served again (a replay, a stale CDN node): refused with the prompt of a
  // damaged catalog, the reason logged, nothing cached.
  for (const char* file : {"catalog.json", "catalog.sig", "catalog.hash", "catalog.hash.signed"}) {
    // Version 3 is saved before version 2 overwrites it, as it is needed again for the recovery.
    fs::copy_file(site / file, package_ / (std::string("v3.") + file));
    fs::copy_file(package_ / (std::string("v2.") + file), site / file, fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> errors;
  auto handler = Log::Handler([&](const std::string& t, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(t);
  });
  Log::Hook().Add(handler);
  // Ends the first run so that the next start is a new one that finds version 3 in the cache on
  // disk.
  engine_.reset();
  StartScene();
  const bool prompted = RunUntil([this] { return Prompt().IsOpen(); });
  Log::Hook().Remove(handler);
  ASSERT_TRUE(prompted);
  EXPECT_EQ(Panel().Tips(), "获取更新失败!");
  EXPECT_EQ(Prompt().Tips(), "获取更新失败!请检查网络或设备是否正常,再尝试获取...");
  EXPECT_EQ(Prompt().ButtonName(), "继续获取");
  EXPECT_EQ(State(), UpdateDataState::CheckUpdateing);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
    return e.find("its sequence 2 is lower than 3 of the catalog in use") != std::string::npos;
  })) << "the failed check is named";
  // The refused catalog must leave the cached one untouched, byte for byte.
  EXPECT_EQ(Read(cached), v3);

  // The real server answers again: the press checks again and the game starts on what it has.
  for (const char* file : {"catalog.json", "catalog.sig", "catalog.hash", "catalog.hash.signed"}) {
    fs::copy_file(package_ / (std::string("v3.") + file), site / file, fs::copy_options::overwrite_existing);
  }
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  EXPECT_EQ(Read(cached), v3);
  test_support::ShellSettings().Set("content-key", savedKey);
}

struct VersionListFault {
  const char* name;
  test_support::TestHttpServer::Fault fault;
};

class VersionListFaultTest : public ResourceUpdateFlowTest, public ::testing::WithParamInterface<VersionListFault> {};

TEST_P(VersionListFaultTest, ARetryPressFetchesTheListAgain) {
  fs::copy_file(package_ / "VersionList.txt", package_ / "server" / "VersionList.txt");
  WriteConfigWithList(content_->Url("/VersionList.txt"));
  // Shortens the wait in the Timeout case from the 5 set in SetUp; TearDown sets the value again.
  test_support::ShellSettings().Set("low-speed-timeout", "1");
  content_->Inject("/VersionList.txt", 1, GetParam().fault);
  StartScene();
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Panel().Tips(), "请求配置信息错误!");
  EXPECT_EQ(Prompt().ButtonName(), "重新连接");
  EXPECT_EQ(State(), UpdateDataState::LoadConfiging);
  content_->OpenGate();
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::ResLoading));
  // Exactly one failed request and one from the press: the flow does not retry by itself before it
  // prompts.
  EXPECT_EQ(content_->RequestsFor("/VersionList.txt").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, VersionListFaultTest,
                         ::testing::Values(VersionListFault{"ServerError", test_support::TestHttpServer::Fault::Status500},
                                           VersionListFault{"ConnectionReset", test_support::TestHttpServer::Fault::Drop},
                                           VersionListFault{"Timeout", test_support::TestHttpServer::Fault::Hold}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One address to rewrite: entry is the version list, internalId the address before the rewrite,
// and bundle chooses the kind of location. The expected value "<package>" is a marker for a path
// that is known only at run time.
struct RewriteCase {
  const char* name;
  const char* entry;
  const char* internalId;
  bool bundle;
  const char* expected;
};

class LocationRewriteTest : public FlowTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(LocationRewriteTest, RewritesAddressesByTheInstalledVersionsEntry) {
  const RewriteCase& c = GetParam();
  // The list names the bundles that ship with the package, here separated by CRLF. A parser that
  // kept the "\r" would not find shipped.zip.
  WriteFile("ResListInApk", "shipped.zip\r\nother.zip");
  WriteConfig();
  WriteVersionList(c.entry);
  StartScene();
  // The rewrite depends on the installed version's entry, so the test waits until that is loaded
  // before it calls the transform.
  ASSERT_TRUE(RunUntil([] { return CVersionMgr::Instance()->curVersionInfo != nullptr; }));
  const std::string primaryKey = c.bundle ? "shipped.zip" : "ui/logo.png";
  // A bundle location carries request options and an asset location has none. The key
  // "shipped.zip" matches the list written above, which is what sends that case to the package.
  const ResourceLocation location(primaryKey, c.internalId,
                                  c.bundle ? ResourceLocation::BUNDLE : ResourceLocation::ASSET_IN_BUNDLE,
                                  c.bundle ? std::optional<BundleRequestOptions>(BundleRequestOptions{"shipped", "00", 1})
                                           : std::nullopt);
  std::string expected = c.expected;
  if (expected == "<package>") expected = Assets::LocalContentFolder() + "/Bundles/shipped.zip";
  EXPECT_EQ(CResUpdateMgr::Instance()->InternalIdTransformFunc(location), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationRewriteTest,
    ::testing::Values(
        RewriteCase{"ShippedBundleComesFromThePackage", R"({"version": "1.0.0", "cdnVersion": "?v=2"})",
                    "http://cdn.example/Bundles/shipped.zip", true, "<package>"},
        RewriteCase{"ServerPartIsReplacedAndTheSuffixAdded",
                    R"({"version": "1.0.0", "apkResUrl": "http://old.example/", "changedResUrl": "https://new.example/", "cdnVersion": "?v=2"})",
                    "http://old.example/content/catalog.hash", false, "https://new.example/content/catalog.hash?v=2"},
        RewriteCase{"SuffixIsNotAddedTwice", R"({"version": "1.0.0", "cdnVersion": "?v=2"})",
                    "http://cdn.example/catalog.json?v=2", false, "http://cdn.example/catalog.json?v=2"},
        RewriteCase{"LocalPathsNeverGetTheSuffix", R"({"version": "1.0.0", "cdnVersion": "?v=2"})",
                    "Bundles/local.zip", false, "Bundles/local.zip"},
        RewriteCase{"EmptyChangedResUrlKeepsTheAddress",
                    R"({"version": "1.0.0", "apkResUrl": "http://old.example/", "changedResUrl": "", "cdnVersion": ""})",
                    "http://old.example/a.zip", false, "http://old.example/a.zip"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
