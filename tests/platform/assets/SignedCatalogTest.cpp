// Signed catalogs against nginx serving folders published by the real `shell-tool build-content`:
// each attack on a client with a content key (an older catalog, the same sequence with other
// bytes, another channel's catalog, an expired or frozen catalog, a forged hash file, a key not on
// the key list) is refused with nothing cached, and the client takes the real server's next
// catalog by itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/AssetSettings.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/SigningKeys.h"
#include "platform/script/ModuleSignature.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShellSettings.h"

using ::testing::HasSubstr;

namespace {

using namespace assets_test;

// 2029-06-01, 2030-01-01 and 2031-01-01, 00:00:00 UTC.
constexpr std::int64_t JUNE_2029 = 1874966400;
constexpr std::int64_t NEW_YEAR_2030 = 1893456000;
constexpr std::int64_t NEW_YEAR_2031 = 1924992000;

constexpr const char* PUBLISHED[] = {"catalog.json", "catalog.sig", "catalog.hash", "catalog.hash.signed"};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SignedCatalog : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    savedKey_ = test_support::ShellSettings().Get("content-key");
    fs::create_directories(Scratch());
    for (const char* name : {"old", "new", "attacker"}) {
      const ModuleSignature::KeyPair pair = ModuleSignature::Generate();
      WriteFile(Key(name), pair.privatePem);
      WriteFile(Pub(name), pair.publicPem);
    }
    UseKeys({"old"});
    AssetSettings::SetUnixTimeSource([this] { return now_; });
    nginx_ = std::make_unique<test_support::NginxServer>(ServerDir(), Scratch() / "nginx");
  }
  void TearDown() override {
    nginx_.reset();
    AssetSettings::SetUnixTimeSource({});
    test_support::ShellSettings().Set("content-key", savedKey_);
    AssetFixture::TearDown();
  }

  fs::path Scratch() const { return ServerDir().parent_path() / "scratch"; }
  fs::path Site() const { return ServerDir() / "content"; }
  std::string Base() const { return nginx_->Url("/content"); }
  fs::path Key(const std::string& name) const { return Scratch() / (name + ".key"); }
  fs::path Pub(const std::string& name) const { return Scratch() / (name + ".pub"); }

  // The shell's key list: the public keys named, in one file.
  void UseKeys(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += ReadFile(Pub(name));
    WriteFile(Scratch() / "keys.pub", list);
    test_support::ShellSettings().Set("content-key", (Scratch() / "keys.pub").string());
  }

  // Version v of the content: one picture changes with every version.
  void WriteSource(int v) {
    const fs::path src = Scratch() / "src";
    fs::remove_all(src);
    WriteFile(src / "ui" / "icon.bin", NoiseBytes(6 * 1024, static_cast<std::uint32_t>(100 + v)));
    WriteFile(src / "static" / "readme.txt", "never changes");
  }

  // Builds version v into `out` (the site by default), signed with the named keys.
  int Build(int v, const std::vector<std::string>& more, const fs::path& out = {}, const std::string& base = {}) {
    WriteSource(v);
    std::vector<std::string> args{"build-content",  (Scratch() / "src").string(), (out.empty() ? Site() : out).string(),
                                  "--remote-base", base.empty() ? Base() : base, "--patch-depth", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return test_support::RunProgram(SHELL_TOOL_PATH, args,
                                    {.out = (Scratch() / "tool.out").string(), .err = (Scratch() / "tool.err").string()});
  }
  std::vector<std::string> Signed(const std::string& channel = "live", const std::vector<std::string>& keys = {"old"}) {
    std::vector<std::string> options{"--channel", channel};
    for (const std::string& key : keys) options.insert(options.end(), {"--sign", Key(key).string()});
    return options;
  }

  // Keeps the published files of the site (its bundles stay in the site) under a name.
  void Snapshot(const std::string& name, const fs::path& from = {}) {
    for (const char* file : PUBLISHED) {
      const fs::path source = (from.empty() ? Site() : from) / file;
      if (fs::exists(source)) WriteFile(Scratch() / name / file, ReadFile(source));
    }
  }
  // Serves a snapshot's files (and the bundles of the folder it came from) as the site's.
  void Serve(const std::string& name, const fs::path& bundlesOf = {}) {
    for (const char* file : PUBLISHED) {
      std::error_code ignored;
      fs::remove(Site() / file, ignored);
      if (fs::exists(Scratch() / name / file)) WriteFile(Site() / file, ReadFile(Scratch() / name / file));
    }
    if (!bundlesOf.empty()) {
      fs::copy(bundlesOf / "Bundles", Site() / "Bundles", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
  }

  // A client whose package ships the snapshot's catalog, with an empty data folder.
  void BecomeClientOf(const std::string& name) {
    RestartEngine();
    std::error_code ignored;
    fs::remove_all(DataDir(), ignored);
    fs::create_directories(DataDir());
    WriteFile(PackageDir() / "content" / "catalog.json", ReadFile(Scratch() / name / "catalog.json"));
    RestartEngine();
  }

  std::string Cached() const {
    const fs::path cached = CacheDir() / "catalogs" / "main.json";
    return fs::exists(cached) ? ReadFile(cached) : std::string();
  }

  struct Outcome {
    std::string stage;  // "check", "update", "download" (where it failed) or "done"
    std::vector<std::string> changed;
    std::string failure;
    std::string requests;  // nginx's lines for this update
  };

  // The update flow's asset calls: check, update, survey, download of every key.
  Outcome Update() {
    Outcome outcome;
    const std::size_t logBefore = nginx_->AccessLog().size();
    const auto finish = [&](std::string stage, std::string failure) {
      outcome.stage = std::move(stage);
      outcome.failure = std::move(failure);
      outcome.requests = nginx_->AccessLog().substr(logBefore);
      return outcome;
    };
    const auto check = Assets::CheckForCatalogUpdates();
    EXPECT_TRUE(WaitDone(check));
    if (check.Status() != AsyncOperationStatus::Succeeded) return finish("check", check.OperationException());
    outcome.changed = check.Result();
    if (outcome.changed.empty()) return finish("done", "");
    const auto update = Assets::UpdateCatalogs(outcome.changed);
    EXPECT_TRUE(WaitDone(update));
    if (update.Status() != AsyncOperationStatus::Succeeded) return finish("update", update.OperationException());
    const std::vector<std::string> keys = update.Result().front()->Keys();
    const auto download = Assets::DownloadDependenciesAsync(keys);
    EXPECT_TRUE(WaitDone(download));
    if (download.Status() != AsyncOperationStatus::Succeeded) return finish("download", download.OperationException());
    return finish("done", "");
  }

  // A refused update: the reason is the one expected, nothing of the catalog is cached (the cache
  // holds `cachedBefore`) and no bundle was asked for.
  void ExpectRefused(const Outcome& outcome, const std::string& stage, const std::string& reason, const std::string& cachedBefore) {
    EXPECT_EQ(outcome.stage, stage) << outcome.failure;
    EXPECT_THAT(outcome.failure, HasSubstr("catalog 'main'"));
    EXPECT_THAT(outcome.failure, HasSubstr(reason));
    EXPECT_EQ(Cached(), cachedBefore) << "nothing of a refused catalog is cached";
    EXPECT_EQ(Count(outcome.requests, "/content/Bundles/"), 0u) << outcome.requests;
  }
  void ExpectAccepted(const Outcome& outcome, const std::string& name) {
    EXPECT_EQ(outcome.stage, "done") << outcome.failure;
    EXPECT_EQ(Cached(), ReadFile(Scratch() / name / "catalog.json"));
  }

  std::int64_t SequenceOf(const std::string& name) const {
    return ContentCatalog::Parse(ReadFile(Scratch() / name / "catalog.json")).sequence;
  }

  std::unique_ptr<test_support::NginxServer> nginx_;
  std::string savedKey_;
  std::int64_t now_ = JUNE_2029;
};

TEST_F(SignedCatalog, SignedBuildsNumberTheirCatalogsAndRebuildingUnchangedContentKeepsTheNumber) {
  for (int v = 1; v <= 3; ++v) {
    ASSERT_EQ(Build(v, Signed()), 0) << ReadFile(Scratch() / "tool.err");
    Snapshot("v" + std::to_string(v));
    EXPECT_EQ(SequenceOf("v" + std::to_string(v)), v);
  }
  ASSERT_EQ(Build(3, Signed()), 0);
  EXPECT_EQ(ReadFile(Site() / "catalog.json"), ReadFile(Scratch() / "v3" / "catalog.json")) << "nothing new to publish";
  // An unsigned build in between does not make the next signed one reuse a number.
  ASSERT_EQ(Build(4, {}), 0);
  EXPECT_FALSE(fs::exists(Site() / "catalog.hash.signed"));
  ASSERT_EQ(Build(5, Signed()), 0);
  EXPECT_EQ(ContentCatalog::Parse(ReadFile(Site() / "catalog.json")).sequence, 4);
  EXPECT_THAT(ReadFile(Scratch() / "tool.out"), HasSubstr("sequence 4, channel 'live', no expiry"));
}

TEST_F(SignedCatalog, ARollbackToAnOlderSignedCatalogIsRefusedEvenAfterTheCachedCatalogIsGone) {
  for (int v = 1; v <= 3; ++v) {
    ASSERT_EQ(Build(v, Signed()), 0) << ReadFile(Scratch() / "tool.err");
    Snapshot("v" + std::to_string(v));
  }
  BecomeClientOf("v1");
  ExpectAccepted(Update(), "v3");
  const std::string v3 = Cached();

  for (const char* older : {"v1", "v2"}) {
    SCOPED_TRACE(older);
    Serve(older);
    const Outcome rollback = Update();
    ExpectRefused(rollback, "update",
                  "its sequence " + std::to_string(SequenceOf(older)) + " is lower than 3 of the catalog in use", v3);
  }
  // v3's bundles are still in use: housekeeping keeps them.
  (void)Assets::RemoveUnusedFiles(10);
  for (const CatalogEntry& entry : ContentCatalog::Parse(v3).locations) {
    if (entry.provider == ResourceLocation::BUNDLE) {
      EXPECT_TRUE(fs::exists(CacheDir() / "bundles" / entry.sha256));
    }
  }

  // The cached catalog lost (a reinstall of the package drops it): the recorded sequence still
  // refuses the older catalog.
  fs::remove(CacheDir() / "catalogs" / "main.json");
  RestartEngine();
  Serve("v2");
  ExpectRefused(Update(), "update", "its sequence 2 is lower than 3 of the highest catalog accepted before", "");

  // The real server publishes the next catalog: it is taken by itself.
  Serve("v3");
  ASSERT_EQ(Build(4, Signed()), 0);
  Snapshot("v4");
  ExpectAccepted(Update(), "v4");
}

TEST_F(SignedCatalog, TheSameSequenceWithOtherBytesIsRefusedAndTheSameBytesAreTaken) {
  ASSERT_EQ(Build(1, Signed()), 0);
  Snapshot("v1");
  ASSERT_EQ(Build(2, Signed()), 0);
  Snapshot("v2");
  // A second build folder (a stale build machine) numbers other content 2 as well.
  const fs::path other = Scratch() / "other-out";
  ASSERT_EQ(Build(1, Signed(), other), 0);
  ASSERT_EQ(Build(7, Signed(), other), 0);
  Snapshot("other2", other);
  ASSERT_EQ(SequenceOf("other2"), 2);

  BecomeClientOf("v1");
  ExpectAccepted(Update(), "v2");
  Serve("other2", other);
  ExpectRefused(Update(), "update", "its sequence 2 is the sequence 2 of the catalog in use, but the bytes differ", ReadFile(Scratch() / "v2" / "catalog.json"));

  // The same catalog again (its download cut short, fetched once more) is no rollback.
  Serve("v2");
  fs::remove_all(CacheDir() / "bundles");
  RestartEngine();
  ExpectAccepted(Update(), "v2");
}

TEST_F(SignedCatalog, AnotherChannelsCatalogIsRefusedAndCannotSteerLaterChecks) {
  // Channel beta's server, with catalogs of the same id signed by the same key.
  const fs::path betaRoot = Scratch() / "beta-site";
  fs::create_directories(betaRoot / "content");
  test_support::NginxServer beta(betaRoot, Scratch() / "beta-nginx");
  const std::string betaBase = beta.Url("/content");
  ASSERT_EQ(Build(1, Signed()), 0);
  Snapshot("v1");
  ASSERT_EQ(Build(2, Signed()), 0);
  Snapshot("v2");
  for (int v = 1; v <= 5; ++v) ASSERT_EQ(Build(10 + v, Signed("beta"), betaRoot / "content", betaBase), 0);
  Snapshot("beta5", betaRoot / "content");

  BecomeClientOf("v1");
  Serve("beta5", betaRoot / "content");
  ExpectRefused(Update(), "update", "the catalog is on channel 'beta', this client on channel 'live'", "");
  EXPECT_EQ(beta.AccessLog(), "") << "the client never asks channel beta's server";

  // The real server answers again: the client takes its catalog by itself.
  Serve("v2");
  ExpectAccepted(Update(), "v2");

  // A catalog in use that names other update addresses (one that came in before the channel was
  // checked): later checks still go to the package catalog's addresses, and the real server's
  // catalog replaces it.
  ASSERT_EQ(Build(3, Signed(), Scratch() / "steering", betaBase), 0);
  Snapshot("steering", Scratch() / "steering");
  fs::remove(CacheDir() / "catalogs" / "main.sequence");
  WriteFile(CacheDir() / "catalogs" / "main.json", ReadFile(Scratch() / "steering" / "catalog.json"));
  RestartEngine();
  ExpectAccepted(Update(), "v2");
  EXPECT_EQ(beta.AccessLog(), "");
  // Without a content key addresses come from the catalog in use, as they always did.
  WriteFile(CacheDir() / "catalogs" / "main.json", ReadFile(Scratch() / "steering" / "catalog.json"));
  test_support::ShellSettings().Set("content-key", "");
  RestartEngine();
  (void)Update();
  EXPECT_THAT(beta.AccessLog(), HasSubstr("GET /content/catalog.hash "));
}

TEST_F(SignedCatalog, AnExpiredCatalogIsRefusedAndAFrozenServerIsNoticedAtTheExpiry) {
  ASSERT_EQ(Build(1, Signed()), 0);
  Snapshot("v1");
  ASSERT_EQ(Build(2, {"--channel", "live", "--sign", Key("old").string(), "--expires", "2030-01-01T00:00:00Z"}), 0)
      << ReadFile(Scratch() / "tool.err");
  Snapshot("v2");
  BecomeClientOf("v1");

  now_ = NEW_YEAR_2031;
  ExpectRefused(Update(), "update", "the catalog expired at 2030-01-01T00:00:00Z (it is 2031-01-01T00:00:00Z)", "");
  now_ = JUNE_2029;
  ExpectAccepted(Update(), "v2");

  // The server keeps answering with what the client has (frozen, or an attacker replaying the
  // signed hash file): nothing to do until the expiry, then the check fails.
  const Outcome before = Update();
  EXPECT_EQ(before.stage, "done") << before.failure;
  EXPECT_TRUE(before.changed.empty());
  now_ = NEW_YEAR_2030;
  const Outcome frozen = Update();
  EXPECT_EQ(frozen.stage, "check");
  EXPECT_THAT(frozen.failure, HasSubstr("the catalog in use expired at 2030-01-01T00:00:00Z and the server still publishes it"));

  // A hash file the attacker writes for another catalog does not verify.
  WriteFile(Site() / "catalog.hash.signed", ReadFile(Scratch() / "v1" / "catalog.hash") + ReadFile(Scratch() / "v2" / "catalog.sig"));
  ExpectRefused(Update(), "check", "the hash file's signature does not verify against the content key", ReadFile(Scratch() / "v2" / "catalog.json"));

  // The operator publishes a catalog good for longer: the client takes it by itself.
  ASSERT_EQ(Build(3, {"--channel", "live", "--sign", Key("old").string(), "--expires", "2032-01-01T00:00:00Z"}), 0);
  Snapshot("v3");
  ExpectAccepted(Update(), "v3");
}

TEST_F(SignedCatalog, ACatalogSignedWithAnyKeyOfTheKeyListIsTaken) {
  ASSERT_EQ(Build(1, Signed()), 0);
  Snapshot("v1");
  struct Case {
    std::vector<std::string> signers;  // of the published catalog
    std::vector<std::string> keyList;  // the shell's
    bool taken;
  };
  // The rotation: both keys in the package, catalogs signed with both, then with the new key only.
  const std::vector<Case> cases = {
      {{"old"}, {"old"}, true},           {{"old", "new"}, {"old"}, true},  {{"old", "new"}, {"new"}, true},
      {{"old", "new"}, {"old", "new"}, true}, {{"new"}, {"old", "new"}, true}, {{"new"}, {"old"}, false},
      {{"attacker"}, {"old", "new"}, false},
  };
  int version = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.signers) + " against " + ::testing::PrintToString(c.keyList));
    ASSERT_EQ(Build(version++, Signed("live", c.signers)), 0) << ReadFile(Scratch() / "tool.err");
    Snapshot("now");
    UseKeys(c.keyList);
    BecomeClientOf("v1");
    const Outcome outcome = Update();
    if (c.taken) {
      ExpectAccepted(outcome, "now");
    } else {
      ExpectRefused(outcome, "check", "the hash file's signature does not verify against the content key", "");
    }
  }
  // The catalog's own signature is checked with the list too, not only the hash file's.
  ASSERT_EQ(Build(version, Signed("live", {"new"})), 0);
  WriteFile(Site() / "catalog.sig", SigningKeys::Sign(ReadFile(Site() / "catalog.json"), {ReadFile(Key("attacker"))}));
  UseKeys({"old", "new"});
  BecomeClientOf("v1");
  ExpectRefused(Update(), "update", "the catalog's signature does not verify against the content key", "");
}

}  // namespace
