// The content update of the `shell` executable against nginx serving a published content folder,
// as an operator hosts it: interrupted updates, two shells on one data folder, a damaged cache, an
// update that fetches a patch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/Encryption.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/Sha256.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ShellProcess.h"

namespace fs = std::filesystem;
using test_support::NginxServer;
using test_support::ShellProcess;

namespace {

// Runs the shell program against a local web server and judges it by its output, its cache folder
// and the server's access log. The fixture makes a throwaway tree for each test: generated bundles
// are published under site/content, a package with an older catalog and a configuration points at
// the server, and the shell fills data/content-cache. The server's port goes into the
// configuration and the content base URL, so it is learned before anything is built and kept over
// restarts. Tests that judge a single run's requests remember the log's length first and read only
// what follows.
constexpr int kBundles = 8;
constexpr std::size_t kBundleBytes = 256 * 1024;

// The bytes depend on the seed and the position alone, so a test can make a bundle's content again
// instead of keeping it: Noise(kBundleBytes, 4) is g3, because SetUp uses g + 1 as the seed.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// Replaces a file that exists. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a tool or shell started next reads the file.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ContentUpdateShellTest : public ::testing::Test {
 protected:
  // The order matters: the server comes first because its URL is built into both catalogs and the
  // configuration. A failed ASSERT here makes gtest skip the test body, while TearDown still runs.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("content-shell-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (int g = 0; g < kBundles; ++g) {
      Write(root_ / "src" / ("g" + std::to_string(g)) / "data.bin", Noise(kBundleBytes, static_cast<std::uint32_t>(g + 1)));
    }
    // The package ships an older catalog that knows the first bundle only.
    Write(root_ / "src-old" / "g0" / "data.bin", Noise(kBundleBytes, 1));
    Write(root_ / "site" / "center", "ok");
    // Started once to learn a free port; every later server of the test listens on the same one.
    StartServer(0);
    const std::string base = server_->Url("/content");
    ASSERT_EQ(RunShellTool({"build-content", (root_ / "src").string(), (root_ / "site" / "content").string(),
                            "--remote-base", base}, root_), 0);
    ASSERT_EQ(RunShellTool({"build-content", (root_ / "src-old").string(), (root_ / "old").string(), "--remote-base", base},
                           root_), 0);
    fs::create_directories(root_ / "package" / "content");
    // Only the catalog of the older build goes into the package. Its g0 has the same bytes as the
    // published g0, since both use seed 1.
    fs::copy_file(root_ / "old" / "catalog.json", root_ / "package" / "content" / "catalog.json");
    Write(root_ / "site" / "versionlist",
          Encryption::EncrypConfig(R"({"VersionList": [{"version": "1.0.0", "newVersion": "1.0.0", "ShowUpdateSize": "1", "cdnVersion": ""}]})"));
    const std::string config = "{\"ConfigList\": \"" + server_->Url("/versionlist") + "\", \"CenterServerURL\": \"" +
                               server_->Url("/center") + "\", \"AppVersion\": \"1.0.0\", \"Platform\": 1}";
    Write(root_ / "package" / "CClientInfo.json", Encryption::EncrypConfig(config));
  }
  // The server is stopped before the tree goes, because its site and working folders lie inside
  // it.
  void TearDown() override {
    server_.reset();
    fs::remove_all(root_);
  }

  // Bytes a second per connection; 0 = unthrottled.
  void StartServer(std::size_t rateLimit) {
    // The port is read while the old server still exists, and the old server is destroyed before
    // the new one is made. Assigning alone would construct the new server while the old one still
    // held the port.
    const int port = server_ ? server_->Port() : 0;
    server_.reset();
    server_ = std::make_unique<NginxServer>(root_ / "site", root_ / "nginx", NginxServer::Options{rateLimit, port});
  }

  // The default of 8 lets all bundles be fetched side by side; the throttled tests pass "2" to
  // stretch the download.
  std::vector<std::string> Args(const std::string& transfers = "8") const {
    return {"--package", (root_ / "package").string(), "--data", (root_ / "data").string(), "--opener", "",
            "--connect-timeout", "2", "--frame-rate", "200", "--content-transfers", transfers};
  }
  fs::path Cache() const { return root_ / "data" / "content-cache"; }
  // Counts entries without throwing. A folder that does not exist yet gives 0, which the polling
  // needs because it starts before the shell has made its cache.
  std::size_t FilesIn(const fs::path& folder) const {
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++n;
    return n;
  }
  // An empty file does not count, since it holds nothing that a later run could resume.
  bool PartialBytesKept() const {
    std::error_code error;
    for (fs::directory_iterator it(Cache() / "partial", error), end; !error && it != end; it.increment(error)) {
      if (it->file_size(error) > 0) return true;
    }
    return false;
  }
  // Every published bundle is in the cache with the bytes the catalog names.
  void ExpectCompleteCache() const {
    std::size_t verified = 0;
    for (const auto& item : fs::directory_iterator(root_ / "site" / "content" / "Bundles")) {
      const std::string sha = Sha256::HexOfFile(item.path().string());
      const fs::path cached = Cache() / "bundles" / sha;
      ASSERT_TRUE(fs::exists(cached)) << item.path();
      EXPECT_EQ(Sha256::HexOfFile(cached.string()), sha);
      ++verified;
    }
    // Without this count an empty Bundles folder would pass, as the loop would check nothing.
    EXPECT_EQ(verified, static_cast<std::size_t>(kBundles));
  }
  // Waits, with a bound, until a condition on the files holds.
  static bool Eventually(const std::function<bool()>& condition, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  fs::path root_;
  std::unique_ptr<NginxServer> server_;
};

TEST_F(ContentUpdateShellTest, AnInterruptedUpdateIsFinishedByTheNextStart) {
  enum class Stop { Kill, Quit };
  for (const Stop stop : {Stop::Kill, Stop::Quit}) {
    SCOPED_TRACE(stop == Stop::Kill ? "killed" : "quit with q");
    // The second round must start from an empty cache too, or it would find the bundles of the
    // first.
    fs::remove_all(root_ / "data");
    // Two transfers at a time at 256 KiB/s each: a bundle a second per transfer.
    StartServer(256 * 1024);
    {
      ShellProcess shell(Args("2"));
      ASSERT_TRUE(shell.WaitFor("state: 9 Downloading")) << shell.Output();
      // Two finished bundles and a partly written one give the next start both something to keep
      // and something to resume. Eight bundles at two a second take about four seconds, so this
      // state is reached well before the end.
      ASSERT_TRUE(Eventually([&] { return FilesIn(Cache() / "bundles") >= 2 && PartialBytesKept(); }));
      ASSERT_LT(FilesIn(Cache() / "bundles"), static_cast<std::size_t>(kBundles)) << "interrupted too late";
      if (stop == Stop::Kill) {
        shell.Kill();
      } else {
        ASSERT_TRUE(shell.Send("q"));
        EXPECT_EQ(shell.Wait(), 0);
      }
    }
    StartServer(0);
    // Taken after the restart and before the second shell, so the range request looked for below
    // can only come from the resumed run.
    const std::size_t logBefore = server_->AccessLog().size();
    ShellProcess shell(Args());
    ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
    // The shell must not report that no update is needed, and must report a finished download: an
    // interrupted cache may not pass for a complete one.
    EXPECT_EQ(shell.Output().find("不需要更新!"), std::string::npos) << shell.Output();
    EXPECT_NE(shell.Output().find("下载完毕!"), std::string::npos) << shell.Output();
    ExpectCompleteCache();
    EXPECT_NE(server_->AccessLog().substr(logBefore).find("bytes="), std::string::npos)
        << "a partial file was resumed with a range request:\n" << server_->AccessLog().substr(logBefore);
    EXPECT_EQ(FilesIn(Cache() / "partial"), 0u) << "nothing partial is left after the update";
    ASSERT_TRUE(shell.Send("q"));
    EXPECT_EQ(shell.Wait(), 0);
  }
}

TEST_F(ContentUpdateShellTest, ASecondShellOnTheDataFolderWaitsForTheFirst) {
  // The throttle keeps the first shell downloading for seconds, long enough for the second to
  // start and meet the lock.
  StartServer(256 * 1024);
  ShellProcess first(Args("2"));
  ASSERT_TRUE(first.WaitFor("state: 9 Downloading")) << first.Output();
  ShellProcess second(Args());
  ASSERT_TRUE(second.WaitFor("is in use by another shell (process ")) << second.Output();
  ASSERT_TRUE(first.WaitFor("scene: switched to MainScene_HotFix")) << first.Output();
  // Gives output of the second shell time to arrive before its absence is checked. The first is
  // already in its game scene here, so the folder stays taken for the whole run and not just for
  // the download.
  second.Drain(200);
  EXPECT_EQ(second.Output().find("state:"), std::string::npos) << "the second shell started early:\n" << second.Output();
  ASSERT_TRUE(first.Send("q"));
  EXPECT_EQ(first.Wait(), 0);
  ASSERT_TRUE(second.WaitFor("scene: switched to MainScene_HotFix")) << second.Output();
  // The second shell starts its flow only after the first has exited, and then finds the cache
  // complete.
  EXPECT_NE(second.Output().find("不需要更新!"), std::string::npos) << second.Output();
  for (const std::string& output : {first.Output(), second.Output()}) {
    EXPECT_EQ(output.find("更新失败"), std::string::npos) << output;
  }
  ExpectCompleteCache();
  ASSERT_TRUE(second.Send("q"));
  EXPECT_EQ(second.Wait(), 0);
}

TEST_F(ContentUpdateShellTest, ADamagedCacheIsFetchedAgainOnTheNextStart) {
  {
    ShellProcess shell(Args());
    ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
    ASSERT_TRUE(shell.Send("q"));
    EXPECT_EQ(shell.Wait(), 0);
  }
  ExpectCompleteCache();
  std::vector<fs::path> cached;
  // Directory order is unspecified, so which two bundles get damaged varies. The test needs only
  // two different ones.
  for (const auto& item : fs::directory_iterator(Cache() / "bundles")) cached.push_back(item.path());
  ASSERT_EQ(cached.size(), static_cast<std::size_t>(kBundles));
  // One cut short, one with a byte flipped in place (same size).
  fs::resize_file(cached[0], kBundleBytes / 2);
  {
    // Opening for both reading and writing keeps the content; opening for output alone would cut
    // the file to zero length.
    std::fstream file(cached[1], std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(1000);
    // XOR with a nonzero value changes any byte, for example 0x10 becomes 0x4a. The size stays the
    // same, so only a check of the content can notice this damage.
    file.put('\x5a' ^ Read(cached[1])[1000]);
  }
  const std::size_t logBefore = server_->AccessLog().size();
  ShellProcess shell(Args());
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  EXPECT_EQ(shell.Output().find("不需要更新!"), std::string::npos) << shell.Output();
  ExpectCompleteCache();
  const std::string log = server_->AccessLog().substr(logBefore);
  std::size_t bundleRequests = 0;
  // Each search starts one past the last match, so every occurrence is counted once.
  for (std::size_t at = log.find("/content/Bundles/"); at != std::string::npos; at = log.find("/content/Bundles/", at + 1)) {
    ++bundleRequests;
  }
  EXPECT_EQ(bundleRequests, 2u) << "only the two damaged bundles are fetched again:\n" << log;
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(ContentUpdateShellTest, ASecondVersionWithOneChangedRegionIsFetchedAsAPatch) {
  {
    ShellProcess shell(Args());
    ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
    ASSERT_TRUE(shell.Send("q"));
    EXPECT_EQ(shell.Wait(), 0);
  }
  // The operator changes 16 KiB of one bundle's asset and publishes into the same folder.
  std::string changed = Noise(kBundleBytes, 4);
  // The replacement is as long as what it replaces, so the bundle's data keeps its 262144 bytes
  // and differs only within 100000 to 116383. Those 16384 bytes are 0.0156 MB, which the progress
  // text rounds to 0.02.
  changed.replace(100000, 16 * 1024, Noise(16 * 1024, 99));
  Write(root_ / "src" / "g3" / "data.bin", changed);
  ASSERT_EQ(RunShellTool({"build-content", (root_ / "src").string(), (root_ / "site" / "content").string(), "--remote-base",
                          server_->Url("/content")}, root_), 0);
  const std::size_t logBefore = server_->AccessLog().size();
  const fs::path shellLog = root_ / "second-run.log";
  ShellProcess shell(Args(), shellLog.string());
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  EXPECT_NE(Read(shellLog).find("bundle 'g3': patched from the cached version"), std::string::npos) << Read(shellLog);
  const std::string log = server_->AccessLog().substr(logBefore);
  EXPECT_NE(log.find("GET /content/Patches/"), std::string::npos) << log;
  EXPECT_EQ(log.find("GET /content/Bundles/"), std::string::npos) << "no whole bundle is fetched:\n" << log;
  // The MB count shows the patch's bytes, not the bundle's 0.25 MB.
  EXPECT_NE(shell.Output().find("MB/0.02MB)"), std::string::npos) << shell.Output();
  const ContentCatalog catalog = ContentCatalog::Parse(Read(root_ / "site" / "content" / "catalog.json"));
  for (const CatalogEntry& entry : catalog.locations) {
    if (entry.provider != ResourceLocation::BUNDLE) continue;
    // Both sides are booleans: g3 must have patches (false == false), and every other bundle must
    // have none (true == true).
    EXPECT_EQ(entry.patches.empty(), entry.bundleName != "g3") << entry.bundleName;
    // The cache names a bundle by its hash and the site by its primary key. Comparing the bytes
    // shows that the patched result equals the bundle as published.
    EXPECT_EQ(Read(Cache() / "bundles" / entry.sha256), Read(root_ / "site" / "content" / "Bundles" / entry.primaryKey))
        << "the cache holds the published bytes of " << entry.bundleName;
  }
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(ContentUpdateShellTest, WithAContentKeyAnUnsignedCatalogIsRefusedUntilItIsSigned) {
  // The first file is the key that signs below, the second the one the shell is given to check
  // with.
  ASSERT_EQ(RunShellTool({"keygen", (root_ / "content.key").string(), (root_ / "content.pub").string()}, root_), 0);
  std::vector<std::string> args = Args();
  args.insert(args.end(), {"--content-key", (root_ / "content.pub").string()});
  const fs::path shellLog = root_ / "signed-run.log";
  ShellProcess shell(args, shellLog.string());
  ASSERT_TRUE(shell.WaitFor("获取更新失败!")) << shell.Output();
  ASSERT_TRUE(shell.WaitFor("继续获取")) << shell.Output();
  // SetUp published without --sign, so the signed hash file is not on the server.
  EXPECT_NE(Read(shellLog).find("catalog.hash.signed': HTTP 404"), std::string::npos) << Read(shellLog);
  EXPECT_FALSE(fs::exists(Cache() / "catalogs" / "main.json")) << "nothing of the refused catalog is cached";
  // The whole log can be searched, since no other shell has run in this test.
  EXPECT_EQ(server_->AccessLog().find("GET /content/Bundles/"), std::string::npos) << server_->AccessLog();
  // The operator signs what is published; the retry button fetches it again and goes on.
  ASSERT_EQ(RunShellTool({"build-content", (root_ / "src").string(), (root_ / "site" / "content").string(), "--remote-base",
                          server_->Url("/content"), "--sign", (root_ / "content.key").string()}, root_), 0);
  ASSERT_TRUE(shell.Send(""));
  // It is the same process that was refused before, so recovery needs no restart.
  ASSERT_TRUE(shell.WaitFor("scene: switched to MainScene_HotFix")) << shell.Output();
  ExpectCompleteCache();
  ASSERT_TRUE(shell.Send("q"));
  EXPECT_EQ(shell.Wait(), 0);
}

}  // namespace
