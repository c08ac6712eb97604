// The update check and the catalog update against nginx with the content-hosting configuration:
// the small mutable files are asked for with "Cache-Control: no-cache" and conditionally on the
// copies kept, and a 304 reuses the copy without writing anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/AssetTestSupport.h"
#include "tests/support/NginxServer.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using namespace assets_test;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ConditionalUpdate : public AssetFixture {
 protected:
  // Package: catalog "main" with bundle "ui" (a.txt = "v1"); nginx publishes an update (a.txt = "v2").
  void SetUp() override {
    AssetFixture::SetUp();
    nginx_ = std::make_unique<test_support::NginxServer>(ServerDir(), ServerDir().parent_path() / "nginx");
    v1_ = MakeBundle("ui", {{"a.txt", "v1"}});
    v2_ = MakeBundle("ui", {{"a.txt", "v2"}, {"new.txt", "added"}});
    ShipInPackage(CatalogOf("main", {&v1_}, "", Base()), {&v1_});
    update_ = CatalogOf("main", {&v2_}, Base(), Base());
    Publish({&v2_}, &update_);
    Published(ServerDir() / "content" / "catalog.json");
    Published(ServerDir() / "content" / "catalog.hash");
  }
  void TearDown() override {
    nginx_.reset();
    AssetFixture::TearDown();
  }

  std::string Base() const { return nginx_->Url("/content"); }
  // nginx's validators are the file's size and its modification time in whole seconds, and the
  // shell keeps none of a file changed in the second it was served: each publication is dated
  // in the past, a later one later.
  void Published(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(1000 - 10 * ++publications_));
  }
  fs::path Catalogs() const { return CacheDir() / "catalogs"; }
  // nginx's lines since the last call, once there are `lines` of them.
  std::string NewRequests(std::size_t lines) {
    const std::string fresh = nginx_->AccessLogSince(seen_, lines);
    seen_ += fresh.size();
    return fresh;
  }
  // The identity of every file in the catalogs folder: a rewrite (always a rename) changes it.
  std::map<std::string, ino_t> Files() const {
    std::map<std::string, ino_t> files;
    for (const auto& item : fs::directory_iterator(Catalogs())) {
      struct stat info {};
      if (::stat(item.path().c_str(), &info) == 0) files[item.path().filename().string()] = info.st_ino;
    }
    return files;
  }
  std::vector<std::string> Check() {
    const auto check = Assets::CheckForCatalogUpdates();
    EXPECT_TRUE(WaitDone(check));
    EXPECT_EQ(check.Status(), AsyncOperationStatus::Succeeded) << check.OperationException();
    return check.Result();
  }
  void Update() {
    const auto update = Assets::UpdateCatalogs({"main"});
    ASSERT_TRUE(WaitDone(update));
    ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationException();
  }

  std::unique_ptr<test_support::NginxServer> nginx_;
  std::size_t seen_ = 0;
  int publications_ = 0;
  TestBundle v1_, v2_;
  ContentCatalog update_;
};

TEST_F(ConditionalUpdate, AnUnchangedHashFileIsAnswered304AndItsCopyIsUsedAcrossRestarts) {
  EXPECT_THAT(Check(), ElementsAre("main"));
  std::string log = NewRequests(1);
  EXPECT_THAT(log, HasSubstr("GET /content/catalog.hash HTTP/1.1 200 - if-range=- if-none-match=- "));
  EXPECT_THAT(log, HasSubstr("cache-control=no-cache"));
  EXPECT_EQ(ReadFile(Catalogs() / "main.hash"), ReadFile(ServerDir() / "content" / "catalog.hash"));
  const auto kept = Files();
  ASSERT_EQ(kept.count("main.hash.validators"), 1u);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "same engine" : "after a restart");
    if (run == 1) RestartEngine();
    EXPECT_THAT(Check(), ElementsAre("main")) << "the copy stands for the published hash";
    log = NewRequests(1);
    EXPECT_EQ(Count(log, "GET /content/catalog.hash HTTP/1.1 304 "), 1u) << log;
    EXPECT_THAT(log, Not(HasSubstr("if-none-match=- "))) << log;
    EXPECT_EQ(Files(), kept) << "nothing is written again";
  }

  // The operator publishes what the package has: the changed hash file comes whole and is kept.
  const std::string shipped = ReadFile(PackageDir() / "content" / "catalog.json");
  WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(shipped) + "\n");
  Published(ServerDir() / "content" / "catalog.hash");
  EXPECT_THAT(Check(), IsEmpty());
  EXPECT_THAT(NewRequests(1), HasSubstr("GET /content/catalog.hash HTTP/1.1 200 "));
  EXPECT_EQ(ReadFile(Catalogs() / "main.hash"), Sha256::Hex(shipped) + "\n");
}

TEST_F(ConditionalUpdate, FetchingTheCatalogInUseAgainIsAnswered304AndRewritesNothing) {
  ASSERT_THAT(Check(), ElementsAre("main"));
  Update();
  std::string log = NewRequests(2);
  EXPECT_THAT(log, HasSubstr("GET /content/catalog.json HTTP/1.1 200 - if-range=- if-none-match=- "));
  EXPECT_THAT(log, HasSubstr("cache-control=no-cache"));
  EXPECT_EQ(ReadFile(Catalogs() / "main.json"), update_.ToJson());
  const auto kept = Files();
  ASSERT_EQ(kept.count("main.json.validators"), 1u);

  // The update's bundle is not fetched yet, so the catalog counts as changed and is asked for
  // again, now conditionally on the cached copy.
  RestartEngine();
  ASSERT_THAT(Check(), ElementsAre("main"));
  Update();
  log = NewRequests(2);
  EXPECT_EQ(Count(log, "GET /content/catalog.json HTTP/1.1 304 "), 1u) << log;
  EXPECT_EQ(Files(), kept) << "nothing is written again";
  const auto load = Assets::LoadTextAsync("ui/new.txt");
  ASSERT_TRUE(WaitDone(load));
  EXPECT_EQ(load.Result(), "added");

  // A new catalog under the same name comes whole and replaces the copy and its validators.
  const TestBundle v3 = MakeBundle("ui", {{"a.txt", "v3"}});
  const ContentCatalog next = CatalogOf("main", {&v3}, Base(), Base());
  Publish({&v3}, &next);
  Published(ServerDir() / "content" / "catalog.json");
  Published(ServerDir() / "content" / "catalog.hash");
  RestartEngine();
  ASSERT_THAT(Check(), ElementsAre("main"));
  Update();
  EXPECT_THAT(NewRequests(3), HasSubstr("GET /content/catalog.json HTTP/1.1 200 ")) << "after the bundle and the hash file";
  EXPECT_EQ(ReadFile(Catalogs() / "main.json"), next.ToJson());
  EXPECT_NE(Files().at("main.json.validators"), kept.at("main.json.validators"));
}

TEST_F(ConditionalUpdate, AHashFileChangedInTheSecondItIsServedKeepsNoValidators) {
  // Dated no earlier than the answer (a file changed in the second it is served, or a clock
  // ahead): a later version may share its validators.
  fs::last_write_time(ServerDir() / "content" / "catalog.hash", fs::file_time_type::clock::now() + std::chrono::seconds(30));
  EXPECT_THAT(Check(), ElementsAre("main"));
  EXPECT_FALSE(fs::exists(Catalogs() / "main.hash.validators"));
  EXPECT_THAT(Check(), ElementsAre("main"));
  const std::string log = NewRequests(2);
  EXPECT_EQ(Count(log, "GET /content/catalog.hash HTTP/1.1 200 - if-range=- if-none-match=- "), 2u) << log;
}

}  // namespace
