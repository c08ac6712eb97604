// Catalogs in use (package and cache), the update check, the update, and the rewrite hook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/AssetTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Contains;
using ::testing::UnorderedElementsAre;

namespace {

using namespace assets_test;

// The package and the server hold the same asset key with different text, so the text a load
// returns tells which catalog is in use.
class CatalogUpdate : public AssetFixture {
 protected:
  // Package: catalog "main" with a local bundle "ui" holding a.txt = "v1"; the server publishes
  // an update whose bundle holds a.txt = "v2".
  void SetUp() override {
    AssetFixture::SetUp();
    v1_ = MakeBundle("ui", {{"a.txt", "v1"}});
    v2_ = MakeBundle("ui", {{"a.txt", "v2"}, {"new.txt", "added"}});
    // The third argument places the bundles, empty meaning inside the package, and the fourth
    // places the catalog's own remote files. Without the fourth a catalog cannot be updated, as a
    // later test shows.
    shipped_ = CatalogOf("main", {&v1_}, "", RemoteBase());
    update_ = CatalogOf("main", {&v2_}, RemoteBase(), RemoteBase());
    ShipInPackage(shipped_, {&v1_});
    Publish({&v2_}, &update_);
  }

  // The helper returns a value, so it has to use EXPECT: GoogleTest's ASSERT macros work only in
  // functions returning void. After a failure it carries on and returns whatever result the
  // operation holds.
  std::string LoadText(const std::string& key) {
    const auto load = Assets::LoadTextAsync(key);
    EXPECT_TRUE(WaitDone(load));
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.OperationException();
    return load.Result();
  }

  std::vector<std::string> Check() {
    const auto check = Assets::CheckForCatalogUpdates();
    EXPECT_TRUE(WaitDone(check));
    EXPECT_EQ(check.Status(), AsyncOperationStatus::Succeeded) << check.OperationException();
    return check.Result();
  }

  fs::path CachedCatalog() const { return CacheDir() / "catalogs" / "main.json"; }

  TestBundle v1_, v2_;
  ContentCatalog shipped_, update_;
};

TEST_F(CatalogUpdate, ACachedCatalogReplacesThePackagesWhenItIsValid) {
  struct Case {
    std::string name;
    std::optional<std::string> cached;
    std::string expected;
  };
  ContentCatalog otherId = update_;
  otherId.id = "other";
  // Whatever is wrong with a cached catalog, initialisation still succeeds and the package's
  // catalog is used. The valid case has only main.json in the cache, so a missing main.base does
  // not rule it out.
  const std::vector<Case> cases = {
      {"none", std::nullopt, "v1"},
      {"valid", update_.ToJson(), "v2"},
      {"not JSON", std::string("{garbage"), "v1"},
      {"unsafe name", std::string(R"({"format":1,"catalogId":"main","locations":[{"provider":"bundle","primaryKey":"../x",)"
                                  R"("keys":["x"],"internalId":"Bundles/x","bundleName":"x","size":1,"sha256":")") +
                          std::string(64, 'a') + "\"}]}",
       "v1"},
      {"another catalog's id", otherId.ToJson(), "v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Wiping the cache comes before the write, so neither a catalog nor a bundle from the previous
    // case is left. The restart comes last, because catalogs are read only once per engine run.
    fs::remove_all(CacheDir(), ignored);
    if (c.cached) WriteFile(CachedCatalog(), *c.cached);
    RestartEngine();
    const auto init = Assets::InitializeAsync();
    ASSERT_TRUE(WaitDone(init));
    EXPECT_EQ(init.Status(), AsyncOperationStatus::Succeeded) << init.OperationException();
    EXPECT_TRUE(init.Result());
    EXPECT_EQ(LoadText("ui/a.txt"), c.expected);
  }
}

// Unlike a bad cached catalog, a bad package catalog has nothing to fall back on, so the failure
// reaches the caller and names both the file and the missing field.
TEST_F(CatalogUpdate, ABrokenPackageCatalogFailsInitialisationClearly) {
  WriteFile(PackageDir() / "content" / "catalog.json", R"({"format":1,"catalogId":"main","locations":[{"provider":"x"}]})");
  const auto init = Assets::InitializeAsync();
  ASSERT_TRUE(WaitDone(init));
  EXPECT_EQ(init.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(init.OperationException(), HasSubstr("catalog.json"));
  EXPECT_THAT(init.OperationException(), HasSubstr("\"primaryKey\" is missing"));
  EXPECT_FALSE(init.Result());
  const auto load = Assets::LoadTextAsync("ui/a.txt");
  ASSERT_TRUE(WaitDone(load));
  EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed) << "every operation reads the catalogs first";
}

TEST_F(CatalogUpdate, InitialisingIsIdempotentAndDoneOnlyInACompletionsPhase) {
  const auto first = Assets::InitializeAsync();
  // The operation is not done when the call returns, even if it could finish at once. Callers can
  // therefore attach to it before it completes, and one frame step is enough here.
  EXPECT_FALSE(first.IsDone());
  Frames().Step();
  EXPECT_TRUE(first.IsDone());
  // The catalogs are read once: a broken file written now does not matter any more.
  WriteFile(PackageDir() / "content" / "catalog.json", "{broken");
  const auto second = Assets::InitializeAsync();
  ASSERT_TRUE(WaitDone(second));
  EXPECT_EQ(second.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(LoadText("ui/a.txt"), "v1");
}

TEST_F(CatalogUpdate, CheckComparesThePublishedHashWithTheCatalogInUse) {
  EXPECT_THAT(Check(), ElementsAre("main"));
  Publish({}, &shipped_);  // the server now publishes exactly what the package has
  EXPECT_THAT(Check(), IsEmpty());
  // One request per check: the second check asks the server again instead of reusing the first
  // answer, which is how it notices the newly published hash.
  EXPECT_EQ(Server().RequestsFor("/content/catalog.hash").size(), 2u);
  EXPECT_TRUE(Server().RequestsFor("/content/catalog.json").empty()) << "the check fetches hash files only";
}

TEST_F(CatalogUpdate, ACheckWhoseHashFileFailsFails) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string message;
  };
  // The lambdas run only when the loop calls them, after the faults of the previous case are
  // cleared. That order matters for the last case, whose bad file must really be served.
  const std::vector<Case> cases = {
      {"500", [&] { Server().Inject("/content/catalog.hash", 0, test_support::TestHttpServer::Fault::Status500); }, "HTTP 500"},
      {"dropped", [&] { Server().Inject("/content/catalog.hash", 0, test_support::TestHttpServer::Fault::Drop); }, "catalog.hash"},
      {"not a digest", [&] { WriteFile(ServerDir() / "content" / "catalog.hash", "<html>moved</html>"); }, "SHA-256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearFaults();
    c.arrange();
    const auto check = Assets::CheckForCatalogUpdates();
    ASSERT_TRUE(WaitDone(check));
    EXPECT_EQ(check.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(check.OperationException(), HasSubstr("cannot check catalog 'main'"));
    EXPECT_THAT(check.OperationException(), HasSubstr(c.message));
    // A failed check gives an empty list, the same as "nothing changed", so callers must look at
    // the status before trusting the result.
    EXPECT_THAT(check.Result(), IsEmpty());
  }
}

TEST_F(CatalogUpdate, UpdateWritesTheCacheAtomicallyAndSwitches) {
  ASSERT_THAT(Check(), ElementsAre("main"));
  const auto update = Assets::UpdateCatalogs({"main"});
  ASSERT_TRUE(WaitDone(update));
  ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationException();
  ASSERT_EQ(update.Result().size(), 1u);
  EXPECT_EQ(update.Result()[0]->LocatorId(), "main");
  // ElementsAre fixes the order as well as the set: the bundle's file name comes first, and "ui"
  // is listed once.
  EXPECT_THAT(update.Result()[0]->Keys(), ElementsAre(v2_.fileName, "ui/a.txt", "ui", "ui/new.txt"));

  // The cached file must equal the published document byte for byte, since the catalog's identity
  // is the digest of its bytes.
  EXPECT_EQ(ReadFile(CachedCatalog()), update_.ToJson());
  std::vector<std::string> names;
  // Directory iteration has no defined order, hence the unordered match. It is still exact, so a
  // leftover temporary file would fail it.
  for (const auto& item : fs::directory_iterator(CachedCatalog().parent_path())) names.push_back(item.path().filename());
  EXPECT_THAT(names, UnorderedElementsAre("main.json", "main.base")) << "no temporary file is left behind";
  EXPECT_EQ(ReadFile(CachedCatalog().parent_path() / "main.base"), Sha256::Hex(ReadFile(PackageDir() / "content/catalog.json")))
      << "the package catalog it was made on is recorded";

  // In use at once: the new asset's bundle is fetched from the server.
  EXPECT_EQ(LoadText("ui/new.txt"), "added");
  EXPECT_THAT(Check(), IsEmpty());
  // And after a restart, from the cache.
  RestartEngine();
  EXPECT_EQ(LoadText("ui/a.txt"), "v2");
}

TEST_F(CatalogUpdate, UpdateWithoutAnEarlierCheckFetchesTheHashFileFirst) {
  // The repeated id is handled once: one result, one hash request and one catalog request.
  const auto update = Assets::UpdateCatalogs({"main", "main"});
  ASSERT_TRUE(WaitDone(update));
  ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationException();
  EXPECT_EQ(update.Result().size(), 1u);
  EXPECT_EQ(Server().RequestsFor("/content/catalog.hash").size(), 1u);
  EXPECT_EQ(Server().RequestsFor("/content/catalog.json").size(), 1u);
}

TEST_F(CatalogUpdate, AFailedUpdateChangesNothing) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string message;
  };
  // Each case gets one step further than the one before: the fetch, the digest, the parser, then
  // the id. The last two publish a matching hash file, because otherwise the digest check would
  // refuse them first.
  const std::vector<Case> cases = {
      {"catalog fetch fails", [&] { Server().Inject("/content/catalog.json", 0, test_support::TestHttpServer::Fault::Status500); },
       "HTTP 500"},
      {"catalog does not match its hash",
       [&] { WriteFile(ServerDir() / "content" / "catalog.json", update_.ToJson() + " "); }, "but its hash file says"},
      {"catalog refused", [&] {
         const std::string bad = R"({"format":1,"catalogId":"../main","locations":[]})";
         WriteFile(ServerDir() / "content" / "catalog.json", bad);
         WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(bad));
       }, "contains '/'"},
      {"another catalog", [&] {
         ContentCatalog other = update_;
         other.id = "other";
         WriteFile(ServerDir() / "content" / "catalog.json", other.ToJson());
         WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(other.ToJson()));
       }, "it is the catalog 'other'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Good files are published again, faults cleared and the engine restarted before the case is
    // arranged, so each case breaks exactly one thing.
    Publish({}, &update_);
    Server().ClearFaults();
    RestartEngine();
    c.arrange();
    const auto update = Assets::UpdateCatalogs({"main"});
    ASSERT_TRUE(WaitDone(update));
    EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(update.OperationException(), HasSubstr("cannot update catalog 'main'"));
    EXPECT_THAT(update.OperationException(), HasSubstr(c.message));
    EXPECT_THAT(update.Result(), IsEmpty());
    EXPECT_FALSE(fs::exists(CachedCatalog()));
    // The status alone does not show what is in use, so a load confirms that the package's catalog
    // still answers.
    EXPECT_EQ(LoadText("ui/a.txt"), "v1");
  }
}

TEST_F(CatalogUpdate, AHashFileOrCatalogPastItsCapIsRefusedAndNothingIsCached) {
  const std::string json = update_.ToJson();
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string message;
  };
  // Both documents would be acceptable apart from their size. The hash file starts with the right
  // digest and is 64 + 20000 = 20064 bytes against a cap of 16384; the padded catalog matches its
  // hash file but passes 1024 bytes.
  const std::vector<Case> cases = {
      {"hash file past the cap of small files",
       [&] { WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(json) + std::string(20000, '\n')); },
       "the response is larger than the 16384 bytes allowed"},
      {"catalog past the document size", [&] {
         test_support::ShellSettings().Set("max-document-size", "1024");
         const std::string padded = json + std::string(2048, ' ');
         WriteFile(ServerDir() / "content" / "catalog.json", padded);
         WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(padded));
       }, "the response is larger than the 1024 bytes allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Publish({}, &update_);
    // The limit is put back before each case, because the second one lowers it. It is lowered
    // after the restart, so the setting takes effect in a running engine.
    test_support::ShellSettings().Set("max-document-size", "16777216");
    RestartEngine();
    c.arrange();
    const auto update = Assets::UpdateCatalogs({"main"});
    ASSERT_TRUE(WaitDone(update));
    EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(update.OperationException(), HasSubstr("cannot update catalog 'main'"));
    EXPECT_THAT(update.OperationException(), HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(CachedCatalog()));
    EXPECT_FALSE(fs::exists(CacheDir() / "catalogs" / "main.hash"));
    EXPECT_EQ(LoadText("ui/a.txt"), "v1");
  }
  // The check takes the same hash file request.
  WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(json) + std::string(20000, '\n'));
  // The 1024-byte document limit of the last case is still set here, yet the message names 16384:
  // hash files have a cap of their own.
  const auto check = Assets::CheckForCatalogUpdates();
  ASSERT_TRUE(WaitDone(check));
  EXPECT_EQ(check.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(check.OperationException(), HasSubstr("the response is larger than the 16384 bytes allowed"));
}

TEST_F(CatalogUpdate, UnknownOrNonUpdatableIdsFail) {
  const auto unknown = Assets::UpdateCatalogs({"nope"});
  ASSERT_TRUE(WaitDone(unknown));
  EXPECT_EQ(unknown.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(unknown.OperationException(), HasSubstr("no catalog in use has that id"));

  // Built without the fourth argument, this catalog names no remote files. An explicit update of
  // it fails, while a check passes over it and still succeeds.
  ShipInPackage(CatalogOf("main", {&v1_}, ""), {&v1_});
  RestartEngine();
  const auto local = Assets::UpdateCatalogs({"main"});
  ASSERT_TRUE(WaitDone(local));
  EXPECT_EQ(local.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(local.OperationException(), HasSubstr("names no remote catalog"));
  EXPECT_THAT(Check(), IsEmpty()) << "a catalog without a hash file is never reported as changed";
}

TEST_F(CatalogUpdate, TheHookPlacesEveryLocationUsed) {
  // Every remote address in the documents names a port where nothing listens; only the hook's
  // answer reaches the server.
  const std::string dead = "http://127.0.0.1:9/content";
  update_ = CatalogOf("main", {&v2_}, dead, dead);
  ShipInPackage(CatalogOf("main", {&v1_}, "", dead), {&v1_});
  Publish({&v2_}, &update_);
  std::vector<std::string> seen;
  const std::string live = RemoteBase();
  // The lambda keeps references to locals of this test, so they must outlive every call of the
  // hook.
  Assets::SetInternalIdTransformFunc([&seen, &dead, &live](const ResourceLocation& location) {
    seen.push_back(location.ProviderId() + " " + location.PrimaryKey());
    std::string id = location.InternalId();
    // Comparing rfind at position 0 with 0 tests for a prefix. Only that prefix is exchanged, so
    // dead + "/catalog.hash" becomes live + "/catalog.hash", and ids of files in the package come
    // back unchanged.
    if (id.rfind(dead, 0) == 0) id = live + id.substr(dead.size());
    return id;
  });

  ASSERT_THAT(Check(), ElementsAre("main"));
  const auto update = Assets::UpdateCatalogs({"main"});
  ASSERT_TRUE(WaitDone(update));
  ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.OperationException();
  seen.clear();
  EXPECT_EQ(LoadText("ui/new.txt"), "added");
  // The hook sees the asset's location first and then the bundle it depends on, each once for this
  // load.
  EXPECT_THAT(seen, ElementsAre("asset in bundle ui/new.txt", "bundle " + v2_.fileName));
  // The single request also shows that the catalog update did not download the bundle; the load
  // did.
  EXPECT_EQ(Server().RequestsFor(BundlePath(v2_)).size(), 1u);

  seen.clear();
  Publish({}, &shipped_);
  Check();
  Assets::UpdateCatalogs({"main"});
  // The check also places the cached catalog's bundles, to tell whether its update was finished.
  std::vector<std::string> catalogs;
  for (const std::string& item : seen) {
    // The prefix "catalog" matches both "catalog main" and "catalog hash main" and leaves out the
    // bundle entries, which are checked separately below.
    if (item.rfind("catalog", 0) == 0) catalogs.push_back(item);
  }
  EXPECT_THAT(catalogs, ElementsAre("catalog hash main", "catalog main", "catalog hash main"));
  EXPECT_THAT(seen, Contains("bundle " + v2_.fileName));
}

}  // namespace
