// Updates that fetch patches instead of whole bundles, against nginx serving a folder published by
// the real `shell-tool build-content` four times: from each of the last three catalogs, when the
// patch or its base is no good, after an interruption, and with signed catalogs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/BundlePatchCodec.h"
#include "platform/core/Log.h"
#include "platform/script/ModuleSignature.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShellSettings.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace assets_test;

// Publishes successive content versions into one nginx-served folder, turns the engine into a
// client of one of them, runs an update and judges it by nginx's request lines, the logged
// warnings and the bytes in the cache. The fixture copies the catalog of every published version
// to a scratch folder, because the next build overwrites the one in the site. Publishing has to
// come first, since the client's catalog comes from those copies and its bundles from the site.
// Damage to the client's files is done after it has been set up, because the setup wipes its data
// folder.
constexpr int VERSIONS = 4;
// Has to stay above 120 KiB, because the region that changes with the version covers 100 to 120
// KiB. At 400 KiB that region is a twentieth of the clip, which keeps a patch well below the
// quarter of the bundle that the first test allows.
constexpr std::size_t MEDIA_BYTES = 400 * 1024;

// The warnings logged while it lives.
class Warnings {
 public:
  // The handler captures `this`, so it is valid only while this object stays at its address.
  // Messages of other log types are dropped.
  Warnings() : handler_([this](const std::string& text, const std::string&, LogType type) {
      if (type == LogType::Warning) lines.push_back(text);
    }) {
    Log::Hook().Add(handler_);
  }
  // Runs before the members are destroyed, so the hook no longer holds a handler that would write
  // to a dead `lines`.
  ~Warnings() { Log::Hook().Remove(handler_); }
  // A copy's handler would still point at the original object. Deleting the copies also leaves the
  // class without a move.
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;
  // Gives an empty string when nothing was warned about, which the patch test compares with
  // directly.
  std::string All() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> lines;

 private:
  Log::Handler handler_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" in "aaa"
// gives 2.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PatchedUpdate : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // The setting outlives a single test, so its value is kept here and put back in TearDown.
    savedKey_ = test_support::ShellSettings().Get("content-key");
    test_support::ShellSettings().Set("content-key", "");
    // Created once the base class has set up ServerDir(). Base() and BuildContent() need the
    // running server, because its URL is written into the catalogs.
    nginx_ = std::make_unique<test_support::NginxServer>(ServerDir(), Scratch() / "nginx");
  }
  // Undoes SetUp in reverse: the server goes before the base class tears down the fixture whose
  // folder it serves.
  void TearDown() override {
    nginx_.reset();
    test_support::ShellSettings().Set("content-key", savedKey_);
    AssetFixture::TearDown();
  }

  // Lies beside the served folder, not in it, so sources, saved catalogs and private keys are not
  // reachable through nginx.
  fs::path Scratch() const { return ServerDir().parent_path() / "scratch"; }
  fs::path Site() const { return ServerDir() / "content"; }
  std::string Base() const { return nginx_->Url("/content"); }

  // Version v of the content: a media clip with one region that changes every version, ten small
  // UI pictures of which one changes every version, and a folder that never changes.
  void WriteSource(int v) {
    const fs::path src = Scratch() / "src";
    // Starts from an empty folder, so the version is made up of just the files written below.
    fs::remove_all(src);
    // The seed is the same for every version, so all bytes outside the replaced region stay equal.
    std::string clip = NoiseBytes(MEDIA_BYTES, 7);
    // Replaces 20 KiB with 20 KiB, so the length stays MEDIA_BYTES and nothing after the region
    // shifts. The seeds are 51 to 54 for versions 1 to 4.
    clip.replace(100 * 1024, 20 * 1024, NoiseBytes(20 * 1024, static_cast<std::uint32_t>(50 + v)));
    WriteFile(src / "media" / "clip.bin", clip);
    for (int i = 0; i < 10; ++i) {
      // Picture v gets its special seed and the others their usual one, so two pictures differ
      // between any two versions. From version 1 to 4, icon1 goes back from seed 201 to 101 and
      // icon4 goes from 104 to 204: 16 of the 80 KiB.
      const std::uint32_t seed = i == v ? static_cast<std::uint32_t>(200 + v) : static_cast<std::uint32_t>(100 + i);
      WriteFile(src / "ui" / ("icon" + std::to_string(i) + ".bin"), NoiseBytes(8 * 1024, seed));
    }
    WriteFile(src / "static" / "readme.txt", "never changes");
  }

  int BuildContent(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"build-content", (Scratch() / "src").string(), Site().string(), "--remote-base", Base()};
    // Extra options go after the fixed ones. The result is the tool's exit code, and its error
    // output is left in tool.err for the failure messages.
    args.insert(args.end(), more.begin(), more.end());
    return test_support::RunProgram(SHELL_TOOL_PATH, args, {.out = (Scratch() / "tool.out").string(), .err = (Scratch() / "tool.err").string()});
  }

  // Publishes versions 1 to 4, keeping each catalog as a client of that version has it.
  void PublishVersions(const std::vector<std::string>& more = {}) {
    // All versions go into the same site folder, so the later builds can offer patches from the
    // earlier ones and the old bundles are there for BecomeClientOf().
    for (int v = 1; v <= VERSIONS; ++v) {
      WriteSource(v);
      ASSERT_EQ(BuildContent(more), 0) << ReadFile(Scratch() / "tool.err");
      fs::copy_file(Site() / "catalog.json", Scratch() / ("v" + std::to_string(v) + ".json"), fs::copy_options::overwrite_existing);
    }
  }
  // Reads the saved copy, which stays as published even when a test rebuilds or alters the site's
  // catalog.
  ContentCatalog CatalogOfVersion(int v) const { return ContentCatalog::Parse(ReadFile(Scratch() / ("v" + std::to_string(v) + ".json"))); }
  // Throws when the bundle is not listed, which gtest reports as a failure of the test, so callers
  // need no check.
  static CatalogEntry BundleOf(const ContentCatalog& catalog, const std::string& name) {
    for (const CatalogEntry& entry : catalog.locations) {
      if (entry.provider == ResourceLocation::BUNDLE && entry.bundleName == name) return entry;
    }
    throw std::runtime_error("no bundle " + name);
  }
  // Patches are looked up by the digest of the old bundle, not by a version number. No match is a
  // normal answer and gives nullopt.
  static std::optional<CatalogPatch> PatchFrom(const CatalogEntry& bundle, const std::string& from) {
    for (const CatalogPatch& patch : bundle.patches) {
      if (patch.fromSha256 == from) return patch;
    }
    return std::nullopt;
  }

  // A client that has version v: its package catalog, and every bundle of it in the cache.
  void BecomeClientOf(int v) {
    // The engine is restarted before the files change and again after, so it starts on the new
    // catalog and cache and not on state from an earlier update.
    RestartEngine();
    std::error_code ignored;
    fs::remove_all(DataDir(), ignored);
    fs::create_directories(DataDir());
    WriteFile(PackageDir() / "content" / "catalog.json", ReadFile(Scratch() / ("v" + std::to_string(v) + ".json")));
    for (const CatalogEntry& entry : CatalogOfVersion(v).locations) {
      // The site names a bundle file by its primary key, the cache by its SHA-256. This works for
      // an old version because its bundles are still in the site.
      if (entry.provider == ResourceLocation::BUNDLE) WriteFile(CacheDir() / "bundles" / entry.sha256, ReadFile(Site() / "Bundles" / entry.primaryKey));
    }
    RestartEngine();
  }

  struct Outcome {
    // Stays -1 when the flow ended before the survey.
    std::int64_t surveyed = -1;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    std::string failure;
    DownloadStatus download;
    std::string requests;  // nginx's lines for this update
  };

  // The update flow's asset calls: check, update, survey, download of every key.
  Outcome Update() {
    Outcome outcome;
    // The log grows through the whole test. Cutting it at this length leaves out the requests of
    // earlier updates and builds the counts on this one alone.
    const std::size_t logBefore = nginx_->AccessLog().size();
    const auto check = Assets::CheckForCatalogUpdates();
    // An EXPECT, because gtest's ASSERT macros can only be used in functions that return void.
    EXPECT_TRUE(WaitDone(check));
    // With a content key a refusal can come as early as the signed hash file, in the check.
    if (check.Status() != AsyncOperationStatus::Succeeded) {
      outcome.status = check.Status();
      outcome.failure = check.OperationException();
      outcome.requests = nginx_->AccessLog().substr(logBefore);
      return outcome;
    }
    const auto update = Assets::UpdateCatalogs(check.Result());
    EXPECT_TRUE(WaitDone(update));
    // An update that succeeds without a catalog ends here too, because front() below needs at
    // least one. The status is then Succeeded while `surveyed` is still -1.
    if (update.Status() != AsyncOperationStatus::Succeeded || update.Result().empty()) {
      outcome.status = update.Status();
      outcome.failure = update.OperationException();
      outcome.requests = nginx_->AccessLog().substr(logBefore);
      return outcome;
    }
    const std::vector<std::string> keys = update.Result().front()->Keys();
    // The survey runs before the download, while the bytes it is to count are still missing from
    // the cache.
    const auto size = Assets::GetDownloadSizeAsync(keys);
    EXPECT_TRUE(WaitDone(size));
    outcome.surveyed = size.Result();
    const auto download = Assets::DownloadDependenciesAsync(keys);
    EXPECT_TRUE(WaitDone(download));
    outcome.status = download.Status();
    outcome.failure = download.OperationException();
    outcome.download = download.GetDownloadStatus();
    outcome.requests = nginx_->AccessLog().substr(logBefore);
    return outcome;
  }

  // Every bundle of the newest catalog is in the cache with the published bytes, as after a full
  // download, and nothing is left half done.
  void ExpectCacheOfNewest() {
    // Goes by the saved catalog of version 4, so it also holds while a test has a changed catalog
    // in the site.
    for (const CatalogEntry& entry : CatalogOfVersion(VERSIONS).locations) {
      if (entry.provider != ResourceLocation::BUNDLE) continue;
      const fs::path cached = CacheDir() / "bundles" / entry.sha256;
      ASSERT_TRUE(fs::exists(cached)) << entry.bundleName;
      EXPECT_EQ(ReadFile(cached), ReadFile(Site() / "Bundles" / entry.primaryKey)) << entry.bundleName;
    }
    std::error_code ignored;
    // With an error code, is_empty() returns false for a folder that does not exist, so the folder
    // must be there and be empty.
    EXPECT_TRUE(fs::is_empty(CacheDir() / "partial", ignored)) << "no partial file or patch is left";
  }

  std::unique_ptr<test_support::NginxServer> nginx_;
  std::string savedKey_;
};

// Compares what the catalog says about a patch with the file in the site, then checks that a
// rebuild and the patch depth option act on the list as expected.
TEST_F(PatchedUpdate, BuildContentWritesPatchesFromTheLastThreeCatalogsOnlyWhereTheyPayOff) {
  PublishVersions();
  const ContentCatalog newest = CatalogOfVersion(VERSIONS);
  // These two change in every version, so each has a different old digest in each of the three
  // earlier catalogs.
  for (const char* name : {"media", "ui"}) {
    SCOPED_TRACE(name);
    const CatalogEntry bundle = BundleOf(newest, name);
    ASSERT_EQ(bundle.patches.size(), 3u) << "one from each of the three catalogs before";
    for (int v = 1; v < VERSIONS; ++v) {
      const CatalogEntry old = BundleOf(CatalogOfVersion(v), name);
      const std::optional<CatalogPatch> patch = PatchFrom(bundle, old.sha256);
      ASSERT_TRUE(patch.has_value()) << "from version " << v;
      EXPECT_EQ(patch->fromSize, old.size);
      EXPECT_EQ(patch->internalId, Base() + "/Patches/" + old.sha256 + "_" + bundle.sha256 + ".zst");
      const std::string bytes = ReadFile(Site() / "Patches" / (old.sha256 + "_" + bundle.sha256 + ".zst"));
      EXPECT_EQ(patch->size, static_cast<std::int64_t>(bytes.size()));
      EXPECT_EQ(patch->sha256, Sha256::Hex(bytes));
      // The limit is a quarter of the bundle. About a twentieth of the clip changes and a fifth of
      // the pictures, and noise hardly compresses, so `ui` comes closest to it.
      EXPECT_LT(patch->size * 4, bundle.size) << "a changed region or picture, not the whole bundle";
    }
  }
  EXPECT_TRUE(BundleOf(newest, "static").patches.empty()) << "unchanged since the first version";
  // Rebuilding the same source changes nothing, patches included.
  const std::string before = ReadFile(Site() / "catalog.json");
  ASSERT_EQ(BuildContent(), 0) << ReadFile(Scratch() / "tool.err");
  // Byte equality means the rebuild still lists the patches from versions 1 to 3 and does not
  // count the unchanged version 4 as one more old catalog.
  EXPECT_EQ(ReadFile(Site() / "catalog.json"), before);
  // Without patches the catalog keeps the older form.
  ASSERT_EQ(BuildContent({"--patch-depth", "0"}), 0);
  EXPECT_THAT(ReadFile(Site() / "catalog.json"), Not(HasSubstr("patches")));
  // A depth that is not a number ends the tool with exit code 2.
  EXPECT_EQ(BuildContent({"--patch-depth", "x"}), 2);
}

TEST_F(PatchedUpdate, AnUpdateFromEachOfTheLastThreeCatalogsFetchesPatchesAndEndsWithTheFullCache) {
  PublishVersions();
  const ContentCatalog newest = CatalogOfVersion(VERSIONS);
  for (int v = 1; v < VERSIONS; ++v) {
    SCOPED_TRACE("from version " + std::to_string(v));
    BecomeClientOf(v);
    // Created after the client is set up, so warnings from the restarts do not count against the
    // update.
    const Warnings warnings;
    const Outcome outcome = Update();
    ASSERT_EQ(outcome.status, AsyncOperationStatus::Succeeded) << outcome.failure;
    // The expected total is the sum of two patches. `static` adds nothing, because its bundle is
    // unchanged and already in the cache.
    std::int64_t patchBytes = 0;
    for (const char* name : {"media", "ui"}) {
      const std::optional<CatalogPatch> patch = PatchFrom(BundleOf(newest, name), BundleOf(CatalogOfVersion(v), name).sha256);
      ASSERT_TRUE(patch.has_value());
      patchBytes += patch->size;
    }
    EXPECT_EQ(outcome.surveyed, patchBytes) << "the survey counts the bytes really fetched";
    EXPECT_EQ(outcome.download.TotalBytes, patchBytes);
    EXPECT_EQ(outcome.download.DownloadedBytes, patchBytes);
    EXPECT_EQ(Count(outcome.requests, "GET /content/Patches/"), 2u) << outcome.requests;
    // Zero whole bundles also covers `static`: an unchanged bundle is not fetched again.
    EXPECT_EQ(Count(outcome.requests, "GET /content/Bundles/"), 0u) << outcome.requests;
    EXPECT_EQ(warnings.All(), "");
    ExpectCacheOfNewest();
    // The bundles load like downloaded ones.
    const auto clip = Assets::LoadBytesAsync("media/clip.bin");
    ASSERT_TRUE(WaitDone(clip));
    EXPECT_EQ(clip.Result().data.size(), MEDIA_BYTES);
  }
}

TEST_F(PatchedUpdate, APatchThatCannotBeUsedFallsBackToTheWholeBundle) {
  PublishVersions();
  const ContentCatalog newest = CatalogOfVersion(VERSIONS);
  const CatalogEntry media = BundleOf(newest, "media");
  const CatalogEntry oldMedia = BundleOf(CatalogOfVersion(VERSIONS - 1), "media");
  const fs::path patchFile = Site() / "Patches" / (oldMedia.sha256 + "_" + media.sha256 + ".zst");
  // The good patch, catalog and hash are kept in memory, so every case can start from the site as
  // published.
  const std::string goodPatch = ReadFile(patchFile);
  const std::string publishedCatalog = ReadFile(Site() / "catalog.json");
  const std::string publishedHash = ReadFile(Site() / "catalog.hash");

  struct Case {
    std::string name;
    // Run after the client is set up and before the update, because one case damages a file in the
    // client's cache.
    std::function<void()> spoil;
    // Part of a warning that has to be logged. It shows that the fallback happened for the
    // expected reason and not for another one.
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a damaged patch",
       [&] {
         std::string bad = goodPatch;
         // Flips one bit and keeps the length, so the size still matches and the digest has to
         // reveal the damage.
         bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x20);
         WriteFile(patchFile, bad);
       },
       "SHA-256 mismatch"},
      {"a missing patch", [&] { fs::remove(patchFile); }, "HTTP 404"},
      {"a base damaged in the cache",
       [&] {
         // The old bundle is the base the patch is applied to. It is in the cache only once
         // BecomeClientOf() has put it there.
         const fs::path base = CacheDir() / "bundles" / oldMedia.sha256;
         std::string bytes = ReadFile(base);
         bytes[5000] = static_cast<char>(bytes[5000] ^ 1);
         WriteFile(base, bytes);
       },
       "removing the damaged bundle 'media'"},
      {"a patch to the wrong bytes",
       [&] {
         // A well-formed patch, listed with its own size and digest, whose result is not the bundle.
         const std::string wrong = BundlePatchCodec::Make(ReadFile(Site() / "Bundles" / oldMedia.primaryKey),
                                                          ReadFile(Site() / "Bundles" / oldMedia.primaryKey));
         // Made from the old bundle to itself, so it decodes without error but yields the old
         // bytes. Its size and digest are listed correctly below, which leaves the digest of the
         // result to give it away.
         WriteFile(patchFile, wrong);
         ContentCatalog catalog = ContentCatalog::Parse(publishedCatalog);
         for (CatalogEntry& entry : catalog.locations) {
           for (CatalogPatch& patch : entry.patches) {
             if (patch.fromSha256 != oldMedia.sha256) continue;
             patch.size = static_cast<std::int64_t>(wrong.size());
             patch.sha256 = Sha256::Hex(wrong);
           }
         }
         const std::string json = catalog.ToJson();
         WriteFile(Site() / "catalog.json", json);
         // The hash file holds the hex digest of catalog.json and a newline. It is written from
         // the same string, so the changed catalog and its hash agree.
         WriteFile(Site() / "catalog.hash", Sha256::Hex(json) + "\n");
       },
       "the patched bundle has SHA-256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BecomeClientOf(VERSIONS - 1);
    c.spoil();
    const Warnings warnings;
    const Outcome outcome = Update();
    ASSERT_EQ(outcome.status, AsyncOperationStatus::Succeeded) << outcome.failure << "\n" << warnings.All();
    EXPECT_THAT(warnings.All(), HasSubstr(c.why));
    // One request for the whole bundle: the fallback happens, and happens once.
    EXPECT_EQ(Count(outcome.requests, "GET /content/Bundles/" + media.primaryKey), 1u) << outcome.requests;
    ExpectCacheOfNewest();
    // All three files are put back whichever one the case touched, so the order of the cases does
    // not matter.
    WriteFile(patchFile, goodPatch);
    WriteFile(Site() / "catalog.json", publishedCatalog);
    WriteFile(Site() / "catalog.hash", publishedHash);
  }
  // A failed patch is not tried again in the same run: the survey then counts the whole bundle.
}

TEST_F(PatchedUpdate, AnInterruptedPatchDownloadIsResumed) {
  PublishVersions();
  const CatalogEntry media = BundleOf(CatalogOfVersion(VERSIONS), "media");
  const std::optional<CatalogPatch> patch = PatchFrom(media, BundleOf(CatalogOfVersion(VERSIONS - 1), "media").sha256);
  ASSERT_TRUE(patch.has_value());
  // Comes before the partial file is planted, because setting up the client wipes its data folder.
  BecomeClientOf(VERSIONS - 1);
  // What a shell killed halfway through the patch left behind.
  const std::string bytes = ReadFile(Site() / "Patches" / (patch->fromSha256 + "_" + media.sha256 + ".zst"));
  const std::size_t half = bytes.size() / 2;
  // A partial download is named by the digest of the file being fetched, here the patch and not
  // the bundle it leads to.
  WriteFile(CacheDir() / "partial" / (patch->sha256 + ".part"), bytes.substr(0, half));
  const Outcome outcome = Update();
  ASSERT_EQ(outcome.status, AsyncOperationStatus::Succeeded) << outcome.failure;
  // Status 206 with this range shows that nginx sent just the rest. For a patch of 21000 bytes,
  // the request asks for `bytes=10500-`.
  EXPECT_THAT(outcome.requests, HasSubstr("/content/Patches/" + patch->fromSha256 + "_" + media.sha256 + ".zst HTTP/1.1 206 bytes=" +
                                          std::to_string(half) + "-"));
  // Together with the cache check below, this shows that the two halves were joined into a patch
  // that worked, with no fallback to the bundle.
  EXPECT_EQ(Count(outcome.requests, "GET /content/Bundles/"), 0u) << outcome.requests;
  ExpectCacheOfNewest();
}

TEST_F(PatchedUpdate, WithAContentKeyOnlyACatalogWithAGoodSignatureIsUsed) {
  const fs::path key = Scratch() / "content.key";
  const fs::path pub = Scratch() / "content.pub";
  const fs::path otherKey = Scratch() / "other.key";
  const ModuleSignature::KeyPair pair = ModuleSignature::Generate();
  WriteFile(key, pair.privatePem);
  WriteFile(pub, pair.publicPem);
  // A valid key whose public half is thrown away, so its signatures are well formed but do not
  // match `pub`.
  WriteFile(otherKey, ModuleSignature::Generate().privatePem);
  fs::create_directories(Scratch());
  WriteSource(1);
  ASSERT_EQ(BuildContent({"--sign", key.string()}), 0) << ReadFile(Scratch() / "tool.err");
  // The client's version. It is saved before the builds of version 2 overwrite the site's catalog.
  fs::copy_file(Site() / "catalog.json", Scratch() / "v1.json");
  // The source stays at version 2 for all the cases, which differ only in how the catalog is
  // signed and which key the client has.
  WriteSource(2);

  struct Case {
    std::string name;
    std::vector<std::string> build;  // options of the build that publishes version 2
    std::string contentKey;
    std::string refusal;             // empty: accepted
  };
  const std::vector<Case> cases = {
      {"signed, key set", {"--sign", key.string()}, pub.string(), ""},
      {"not signed, key set", {}, pub.string(), "hash file '" + Base() + "/catalog.hash.signed': HTTP 404"},
      {"signed with another key, key set", {"--sign", otherKey.string()}, pub.string(), "does not verify against the content key"},
      {"not signed, no key", {}, "", ""},
      {"signed with another key, no key", {"--sign", otherKey.string()}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BuildContent(c.build), 0) << ReadFile(Scratch() / "tool.err");
    // An unsigned build must also remove the signature of the build before it, as in the second
    // case, which follows a signed one.
    EXPECT_EQ(fs::exists(Site() / "catalog.sig"), !c.build.empty());
    // Set before BecomeClientOf(), whose restarts let the engine start with this key.
    test_support::ShellSettings().Set("content-key", c.contentKey);
    BecomeClientOf(1);
    const Outcome outcome = Update();
    if (c.refusal.empty()) {
      EXPECT_EQ(outcome.status, AsyncOperationStatus::Succeeded) << outcome.failure;
      EXPECT_TRUE(fs::exists(CacheDir() / "catalogs" / "main.json"));
    } else {
      EXPECT_EQ(outcome.status, AsyncOperationStatus::Failed);
      EXPECT_THAT(outcome.failure, HasSubstr("catalog 'main'"));
      EXPECT_THAT(outcome.failure, HasSubstr(c.refusal));
      EXPECT_FALSE(fs::exists(CacheDir() / "catalogs" / "main.json")) << "nothing of a refused catalog is cached";
      EXPECT_EQ(Count(outcome.requests, "/content/Bundles/"), 0u);
    }
  }
  // A signature that is not even Base64 is refused the same way.
  ASSERT_EQ(BuildContent({"--sign", key.string()}), 0);
  // Replaces the catalog's own signature and leaves the signed hash file as built, so the refusal
  // comes from reading catalog.sig.
  WriteFile(Site() / "catalog.sig", "not a signature\n");
  test_support::ShellSettings().Set("content-key", pub.string());
  BecomeClientOf(1);
  const Outcome garbled = Update();
  EXPECT_EQ(garbled.status, AsyncOperationStatus::Failed);
  EXPECT_THAT(garbled.failure, HasSubstr("it does not hold a signature in Base64"));
  // A key file that is not there refuses the update rather than trusting the catalog.
  test_support::ShellSettings().Set("content-key", (Scratch() / "missing.pub").string());
  BecomeClientOf(1);
  EXPECT_THAT(Update().failure, HasSubstr("--content-key"));
}

}  // namespace
