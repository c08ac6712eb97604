// Download size, bundle downloads into the cache (concurrency, byte counter, hash check, resume,
// failures) and cancelling by release, against a real local server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/AssetTestSupport.h"
#include "tests/support/ShellSettings.h"

using ::testing::HasSubstr;

namespace {

using namespace assets_test;
using Fault = test_support::TestHttpServer::Fault;

// Length of the noise each test bundle carries as data.bin. The offsets at which the tests cut or
// hold these bundles, 20000 at most, lie well inside it. The length of the bundle file itself is
// taken from Size().
constexpr std::size_t BUNDLE_BYTES = 40000;

class BundleDownload : public AssetFixture {
 protected:
  // Makes bundles a, b, c and d from noise seeds 1 to 4 and puts them on the server. No catalog is
  // shipped here, so a test must ship one before it asks for a size or a download.
  void SetUp() override {
    AssetFixture::SetUp();
    for (int i = 0; i < 4; ++i) bundles_.push_back(NoiseBundle(std::string(1, static_cast<char>('a' + i)), BUNDLE_BYTES, i + 1));
    Publish({&bundles_[0], &bundles_[1], &bundles_[2], &bundles_[3]});
  }

  // The reference stays valid through a test because the vector is not grown after the setup.
  const TestBundle& B(int i) const { return bundles_[static_cast<std::size_t>(i)]; }

  // Every bundle remote; "x" needs a and b, "y" needs b and c, "all" names every data.bin.
  ContentCatalog Catalog() {
    ContentCatalog catalog = CatalogOf("main", {&B(0), &B(1), &B(2), &B(3)}, RemoteBase());
    catalog.locations.push_back(AssetEntry("x", "data.bin", {&B(0), &B(1)}));
    catalog.locations.push_back(AssetEntry("y", "data.bin", {&B(1), &B(2)}));
    // The extra key goes to asset entries with exactly two keys. Bundle entries are passed over,
    // so "all" reaches the bundles through the assets that depend on them.
    for (auto& location : catalog.locations) {
      if (location.provider == ResourceLocation::ASSET_IN_BUNDLE && location.keys.size() == 2) location.keys.push_back("all");
    }
    return catalog;
  }
  // No bundles are handed over with the catalog, so a test that wants one in the package writes it
  // there itself.
  void Ship(const ContentCatalog& catalog) { ShipInPackage(catalog); }

  // Checks with EXPECT because the fatal ASSERT macros need a function that returns void. A failed
  // query is reported with its reason and the result is still returned.
  std::int64_t SizeOf(const std::vector<std::string>& keys) {
    const auto size = Assets::GetDownloadSizeAsync(keys);
    EXPECT_TRUE(WaitDone(size));
    EXPECT_EQ(size.Status(), AsyncOperationStatus::Succeeded) << size.OperationException();
    return size.Result();
  }

  // Returns the handle once it is done, whether it succeeded or failed; the caller checks the
  // status.
  AsyncOperationHandle<bool> Download(const std::string& key) {
    const auto download = Assets::DownloadDependenciesAsync(key);
    EXPECT_TRUE(WaitDone(download));
    return download;
  }

  // Puts the right bytes at the cached path directly, past the downloader, as a file copied by
  // hand would be.
  void Cache(const TestBundle& b) { WriteFile(CachedBundle(b), b.bytes); }

  std::vector<TestBundle> bundles_;
};

// A size is the sum over the distinct bundles the keys need and the cache lacks. "x" needs a and
// b, "y" needs b and c, so both together count three bundles, not four.
TEST_F(BundleDownload, SizeCountsMissingBundlesOnceEach) {
  Ship(Catalog());
  EXPECT_EQ(SizeOf({"x"}), B(0).Size() + B(1).Size());
  EXPECT_EQ(SizeOf({"x", "y"}), B(0).Size() + B(1).Size() + B(2).Size()) << "b is shared and counted once";
  EXPECT_EQ(SizeOf({"all"}), B(0).Size() + B(1).Size() + B(2).Size() + B(3).Size());
  EXPECT_EQ(SizeOf({B(3).fileName}), B(3).Size()) << "a bundle's own key";
  // A file copied into the cache by hand counts from the next start: while the shell runs, files
  // come into its cache only through its own downloads.
  Cache(B(1));
  // The copied b is not noticed yet, so the sum is the same as before.
  EXPECT_EQ(SizeOf({"x", "y"}), B(0).Size() + B(1).Size() + B(2).Size());
  RestartEngine();
  EXPECT_EQ(SizeOf({"x", "y"}), B(0).Size() + B(2).Size()) << "cached bundles are present";
  // A cached file of the wrong size is not a verified copy.
  WriteFile(CachedBundle(B(0)), "short");
  // Bundle b has been accepted since the restart, so a is the one thing "x" still lacks; the short
  // file must not reduce the sum to zero.
  EXPECT_EQ(SizeOf({"x"}), B(0).Size());

  const auto single = Assets::GetDownloadSizeAsync("y");
  ASSERT_TRUE(WaitDone(single));
  EXPECT_EQ(single.Result(), B(2).Size());

  // One unknown key fails the whole query, even though "x" alone has an answer.
  const auto unknown = Assets::GetDownloadSizeAsync(std::vector<std::string>{"x", "nope"});
  ASSERT_TRUE(WaitDone(unknown));
  EXPECT_EQ(unknown.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(unknown.OperationException(), HasSubstr("no content catalog has the key 'nope'"));
  EXPECT_TRUE(Server().Requests().empty()) << "sizes come from the catalog";
}

// The transform hook redirects bundles a and c to package paths, but a's file alone is there. A
// redirected bundle that exists counts as present and is read in place; one that is absent is an
// error and is not fetched from the server instead.
TEST_F(BundleDownload, PackageBundlesCountAsPresentWhereTheHookFindsThem) {
  Ship(Catalog());
  WriteFile(PackageDir() / "content" / "Bundles" / B(0).fileName, B(0).bytes);
  const std::string local = Assets::LocalContentFolder() + "/Bundles/";
  Assets::SetInternalIdTransformFunc([&](const ResourceLocation& location) {
    // As the shell does for bundles listed as shipped: their package path.
    if (location.Data() != nullptr && (location.Data()->BundleName == "a" || location.Data()->BundleName == "c")) {
      return local + location.PrimaryKey();
    }
    return location.InternalId();
  });
  // Bundle a is found in the package, which leaves b to download.
  EXPECT_EQ(SizeOf({"x"}), B(1).Size());
  const auto download = Download("x");
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  // No request and no cached copy together show that a was used from the package.
  EXPECT_TRUE(Server().RequestsFor(BundlePath(B(0))).empty());
  EXPECT_FALSE(fs::exists(CachedBundle(B(0))));

  // "c" is mapped into the package but is not there: it cannot be downloaded.
  const auto missing = Download("y");
  EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(missing.OperationException(), HasSubstr("bundle 'c' is not in the package"));
}

// Holds each started transfer after 5000 bytes, so the number of transfers in flight stands still
// and can be counted. A limit of 2 gives 2 at once; a limit of 8 gives 4, because there are four
// bundles to fetch.
TEST_F(BundleDownload, RunsABoundedNumberOfTransfersAtOnceWithALiveCounter) {
  struct Case {
    std::string limit;
    int atOnce;
  };
  for (const Case& c : {Case{"2", 2}, Case{"8", 4}}) {
    SCOPED_TRACE("limit " + c.limit);
    std::error_code ignored;
    // The cache is emptied and the limit set before the restart, so the new engine starts without
    // bundles and with this case's limit.
    fs::remove_all(CacheDir(), ignored);
    test_support::ShellSettings().Set("content-transfers", c.limit);
    RestartEngine();
    // A server of its own lets each case count requests and held transfers from zero.
    test_support::TestHttpServer server(ServerDir().string());
    ContentCatalog catalog = CatalogOf("main", {&B(0), &B(1), &B(2), &B(3)}, server.Url("/content"));
    for (auto& location : catalog.locations) location.keys.push_back("all");
    Ship(catalog);
    constexpr std::size_t held = 5000;
    for (int i = 0; i < 4; ++i) server.Inject(BundlePath(B(i)), 0, Fault::Hold, held);

    const auto download = Assets::DownloadDependenciesAsync("all");
    // Waits for the byte counter as well as for the held transfers. The counter has to reach 2 *
    // 5000 = 10000 in the first case and 4 * 5000 = 20000 in the second.
    ASSERT_TRUE(StepUntil([&] {
      return server.HeldNow() == c.atOnce && download.GetDownloadStatus().DownloadedBytes == c.atOnce * std::int64_t{held};
    }));
    // A few more frames give a transfer beyond the limit the chance to start, if one were going
    // to.
    StepFrames(5);
    EXPECT_EQ(server.HeldNow(), c.atOnce);
    EXPECT_EQ(static_cast<int>(server.Requests().size()), c.atOnce) << "the others wait for a free slot";
    EXPECT_FALSE(download.IsDone());
    const DownloadStatus live = download.GetDownloadStatus();
    // The total covers the bundles still waiting for a slot too, so progress does not jump back
    // when they start. The four bundles have equal sizes, hence the product.
    EXPECT_EQ(live.TotalBytes, 4 * B(0).Size());
    EXPECT_EQ(live.DownloadedBytes, c.atOnce * std::int64_t{held});
    EXPECT_FALSE(live.IsDone);

    server.OpenGate();
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
    EXPECT_TRUE(download.Result());
    // The highest number held at once, read after everything finished, must still be the limit.
    EXPECT_EQ(server.MostHeld(), c.atOnce);
    const DownloadStatus done = download.GetDownloadStatus();
    EXPECT_EQ(done.DownloadedBytes, done.TotalBytes);
    EXPECT_EQ(done.Percent(), 1.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ReadFile(CachedBundle(B(i))), B(i).bytes);
      EXPECT_FALSE(fs::exists(PartialOf(B(i))));
    }
    RestartEngine();  // before this case's server goes
  }
}

// With both bundles of "x" in the cache the total is 0 bytes. The percentage must then read as
// complete, not as the result of dividing zero by zero.
TEST_F(BundleDownload, NothingToDownloadSucceedsWithoutRequests) {
  Ship(Catalog());
  Cache(B(0));
  Cache(B(1));
  const auto download = Download("x");
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(download.GetDownloadStatus().TotalBytes, 0);
  EXPECT_EQ(download.GetDownloadStatus().Percent(), 1.0f);
  EXPECT_TRUE(Server().Requests().empty());
}

// Gives bundle a the digest of b. The transfer itself goes well and has the right length, so the
// digest is what must stop the file from being accepted.
TEST_F(BundleDownload, ABundleThatDoesNotMatchItsHashNeverEntersTheCache) {
  ContentCatalog catalog = Catalog();
  // Same size, other bytes: the catalog names b's digest for a's file.
  for (auto& location : catalog.locations) {
    if (location.primaryKey == B(0).fileName) location.sha256 = B(1).sha256;
  }
  Ship(catalog);
  // Partial files are named after the digest, so the paths to check come from a copy that carries
  // the digest the catalog claims.
  TestBundle claimed = B(0);
  claimed.sha256 = B(1).sha256;
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(download.OperationException(), HasSubstr("SHA-256 mismatch"));
  EXPECT_THAT(download.OperationException(), HasSubstr("bundle 'a'"));
  EXPECT_THAT(download.GetDownloadStatus().ToString(), HasSubstr("failed: bundle 'a'"));
  EXPECT_FALSE(fs::exists(CachedBundle(claimed)));
  EXPECT_FALSE(fs::exists(PartialOf(claimed))) << "bytes that cannot be the bundle are not kept";
  EXPECT_FALSE(download.Result());
}

// After a failure the partial file is kept only if it can be the start of the bundle. A connection
// cut after 8192 bytes leaves those 8192 for a resume, while a complete answer of 1000 bytes
// leaves nothing.
TEST_F(BundleDownload, TransferFailuresFailTheDownloadAndCacheNothing) {
  struct Case {
    std::string name;
    Fault fault;
    std::size_t bytes;
    std::string message;
    std::int64_t kept;  // bytes left in the partial file for a resume
  };
  const std::vector<Case> cases = {
      // A whole response of another length cannot be the start of the bundle: nothing is kept.
      {"complete but short response", Fault::ShortBody, 1000, "the server's response has 1000 bytes", 0},
      {"connection dropped mid-body", Fault::DropAfter, 8192, "bundle 'a'", 8192},
      {"connection dropped before any answer", Fault::Drop, 0, "bundle 'a'", 0},
      {"server error", Fault::Status500, 0, "HTTP 500", 0},
  };
  Ship(Catalog());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Bytes kept by one case would turn the next download into a resume, so the cache is emptied
    // for every case. The old faults are cleared for the same reason.
    fs::remove_all(CacheDir(), ignored);
    Server().ClearFaults();
    Server().Inject(BundlePath(B(0)), 0, c.fault, c.bytes);
    const auto download = Download(B(0).fileName);
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(download.OperationException(), HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(CachedBundle(B(0))));
    // A missing partial file counts as 0 bytes kept, so one comparison covers both outcomes.
    const std::int64_t kept = fs::exists(PartialOf(B(0))) ? static_cast<std::int64_t>(fs::file_size(PartialOf(B(0)))) : 0;
    EXPECT_EQ(kept, c.kept);
  }
}

// Cuts the first transfer at 12288 bytes and holds the second after 4096 more, to look at the
// counter in the middle of a resume. The second request must ask from byte 12288, the first one
// not yet on disk.
TEST_F(BundleDownload, ResumesWithARangeAfterADroppedConnection) {
  Ship(Catalog());
  constexpr std::size_t first = 12288;
  constexpr std::size_t second = 4096;
  Server().Inject(BundlePath(B(0)), 1, Fault::DropAfter, first);
  const auto failed = Download(B(0).fileName);
  ASSERT_EQ(failed.Status(), AsyncOperationStatus::Failed);
  ASSERT_EQ(fs::file_size(PartialOf(B(0))), first);

  Server().Inject(BundlePath(B(0)), 2, Fault::Hold, second);
  const auto resumed = Assets::DownloadDependenciesAsync(B(0).fileName);
  // The counter includes what was kept: 12288 + 4096 = 16384, although this transfer has delivered
  // 4096.
  ASSERT_TRUE(StepUntil([&] { return resumed.GetDownloadStatus().DownloadedBytes == std::int64_t{first + second}; }));
  EXPECT_FALSE(resumed.IsDone());
  EXPECT_EQ(resumed.GetDownloadStatus().TotalBytes, B(0).Size()) << "the total is the bundle's full size";
  Server().OpenGate();
  ASSERT_TRUE(WaitDone(resumed));
  EXPECT_EQ(resumed.Status(), AsyncOperationStatus::Succeeded) << resumed.OperationException();
  EXPECT_EQ(resumed.GetDownloadStatus().DownloadedBytes, B(0).Size());

  // The first request has no range, since there was nothing to continue; the second starts where
  // the kept file ends.
  const auto requests = Server().RequestsFor(BundlePath(B(0)));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].range, "");
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(first) + "-");
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
  EXPECT_FALSE(fs::exists(PartialOf(B(0))));
}

// The first try is cut after 6000 bytes and leaves a ".range" file with the entity tag of the
// object it came from. The next request sends that tag in If-Range. If the object is still the
// same, the rest is appended; if it changed, the whole file comes and the old 6000 bytes must go.
// The request looks the same either way, and the answer decides.
TEST_F(BundleDownload, AResumeNamesItsObjectWithIfRangeAndAChangedObjectStartsFromZero) {
  // Small files keep the validator when their transfer stops short, large ones as their body begins.
  struct Case {
    std::string name;
    std::size_t size;
    bool changed;  // the first try got another object under the bundle's name (a stale cache's)
  };
  const std::vector<Case> cases = {
      {"small, same object", BUNDLE_BYTES, false},
      {"small, changed object", BUNDLE_BYTES, true},
      {"large, same object", 1536 * 1024, false},
      {"large, changed object", 1536 * 1024, true},
  };
  Server().SendValidators(true);
  // The seed moves on for each bundle made, so no case can profit from bytes that an earlier one
  // left behind.
  std::uint32_t seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestBundle right = NoiseBundle("r", c.size, ++seed);
    // The stale object has the same length as the right one, so a size check cannot tell them
    // apart.
    const std::string stale = NoiseBytes(right.bytes.size(), ++seed);
    const std::string firstServed = c.changed ? stale : right.bytes;
    // Each case has its own bundle and catalog, so the engine is restarted once the new catalog is
    // in place.
    ShipInPackage(CatalogOf("main", {&right}, RemoteBase()));
    RestartEngine();
    const fs::path served = ServerDir() / "content" / "Bundles" / right.fileName;
    WriteFile(served, firstServed);
    constexpr std::size_t kept = 6000;
    Server().Inject(BundlePath(right), 1, Fault::DropAfter, kept);
    const auto cut = Download(right.fileName);
    ASSERT_EQ(cut.Status(), AsyncOperationStatus::Failed);
    ASSERT_EQ(fs::file_size(PartialOf(right)), kept);
    const fs::path range = PartialOf(right).string() + ".range";
    // The expected tag is that of the bytes served first, which in the changed cases are not the
    // bundle's.
    EXPECT_EQ(ReadFile(range), test_support::TestHttpServer::EtagOf(firstServed) + "\n");

    // From here the server has the right object. In the unchanged cases this writes the same bytes
    // again.
    WriteFile(served, right.bytes);
    const auto again = Download(right.fileName);
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
    const auto last = Server().RequestsFor(BundlePath(right)).back();
    EXPECT_EQ(last.range, "bytes=" + std::to_string(kept) + "-");
    // The tag sent is the kept one, even when the server's file has another by now.
    EXPECT_EQ(last.Header("If-Range"), test_support::TestHttpServer::EtagOf(firstServed));
    EXPECT_EQ(ReadFile(CachedBundle(right)), right.bytes);
    EXPECT_FALSE(fs::exists(range)) << "the validator goes with the partial file";
  }
}

// Here the server sends the requested range although If-Range names another object. Appending it
// would join two different files, so the downloader must compare the tags itself, fail, and drop
// both the partial file and its validator.
TEST_F(BundleDownload, ARangeOfAnotherObjectThanTheKeptOneIsRefusedAndTheRetryStartsFromZero) {
  Ship(Catalog());
  Server().SendValidators(true);
  constexpr std::size_t kept = 5000;
  WriteFile(PartialOf(B(0)), NoiseBytes(kept, 99));  // the start of an object served earlier
  WriteFile(PartialOf(B(0)).string() + ".range", "\"earlier-object\"\n");
  // The fault is meant for the first request, so the retry meets a server that behaves normally.
  Server().Inject(BundlePath(B(0)), 1, Fault::IgnoreIfRange);
  const auto bad = Download(B(0).fileName);
  EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(bad.OperationException(), HasSubstr("the server's file changed since the partial download began"));
  EXPECT_FALSE(fs::exists(PartialOf(B(0))));
  EXPECT_FALSE(fs::exists(PartialOf(B(0)).string() + ".range"));
  const auto retry = Download(B(0).fileName);
  EXPECT_EQ(retry.Status(), AsyncOperationStatus::Succeeded) << retry.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(0))).back().range, "") << "the retry starts from the beginning";
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

// The partial file has no ".range" file beside it. The downloader still asks for the rest but
// sends no If-Range, though the server offers validators. A wrong join would be caught by the
// digest at the end.
TEST_F(BundleDownload, APartialFileWithoutAKeptValidatorResumesWithoutIfRange) {
  Ship(Catalog());
  Server().SendValidators(true);
  const std::size_t kept = 5000;
  WriteFile(PartialOf(B(0)), B(0).bytes.substr(0, kept));
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  const auto last = Server().RequestsFor(BundlePath(B(0))).back();
  EXPECT_EQ(last.range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(last.Header("If-Range"), "");
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

TEST_F(BundleDownload, APartialFileIsOnlyEverResumedForItsOwnHash) {
  Ship(Catalog());
  // Another version of bundle "a": its partial file is named after its own digest.
  TestBundle older = NoiseBundle("a", BUNDLE_BYTES, 99);
  WriteFile(PartialOf(older), older.bytes.substr(0, 20000));
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  // No range in the request shows that the older version's 20000 bytes were not taken for this
  // bundle's.
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(0))).at(0).range, "");
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
  EXPECT_EQ(fs::file_size(PartialOf(older)), 20000u) << "the other version's bytes are left alone";

  // Bytes under this bundle's name that are not its bytes: resumed, found wrong, thrown away.
  WriteFile(PartialOf(B(1)), older.bytes.substr(0, 20000));
  const auto wrong = Download(B(1).fileName);
  EXPECT_EQ(wrong.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(wrong.OperationException(), HasSubstr("SHA-256 mismatch"));
  EXPECT_FALSE(fs::exists(PartialOf(B(1))));
  EXPECT_FALSE(fs::exists(CachedBundle(B(1))));
  // The failed try deleted the wrong bytes, so this one has nothing to continue and asks for the
  // whole file.
  const auto retried = Download(B(1).fileName);
  EXPECT_EQ(retried.Status(), AsyncOperationStatus::Succeeded) << retried.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(1))).back().range, "");
}

// The server answers a range request with the complete file. The 15000 kept bytes must be
// replaced, not added to, and the counter must end at the bundle's size, not 15000 above it.
TEST_F(BundleDownload, AServerThatIgnoresTheRangeStartsTheFileAgain) {
  Ship(Catalog());
  WriteFile(PartialOf(B(0)), B(0).bytes.substr(0, 15000));
  Server().Inject(BundlePath(B(0)), 0, Fault::IgnoreRange);
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(0))).at(0).range, "bytes=15000-");
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes) << "not the kept bytes followed by the whole file";
  EXPECT_EQ(download.GetDownloadStatus().DownloadedBytes, B(0).Size());
}

// A partial file of full length leaves no range to ask for. It is checked and moved into the cache
// without a transfer.
TEST_F(BundleDownload, ACompletePartialFileNeedsNoRequest) {
  Ship(Catalog());
  WriteFile(PartialOf(B(0)), B(0).bytes);
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  EXPECT_TRUE(Server().Requests().empty());
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

TEST_F(BundleDownload, CacheFoldersRemovedUnderARunningShellAreMadeAgain) {
  Ship(Catalog());
  // The first download makes and checks the cache folders, which sets up the case where one
  // disappears later.
  ASSERT_EQ(Download(B(0).fileName).Status(), AsyncOperationStatus::Succeeded);
  // The folders are checked once per run; one that goes away later is made again when needed.
  fs::remove_all(CacheDir() / "partial");
  const auto download = Download(B(1).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  EXPECT_EQ(ReadFile(CachedBundle(B(1))), B(1).bytes);
}

TEST_F(BundleDownload, APartialFileThatCannotBeMadeFailsTheDownloadNamingIt) {
  Ship(Catalog());
  // Downloading b first makes sure the folder for partial files exists, so that the link below can
  // be created in it.
  ASSERT_EQ(Download(B(1).fileName).Status(), AsyncOperationStatus::Succeeded);
  // The partial file's name leads into a folder that is not there: nothing to resume is seen, the
  // file cannot be made, and the transfer stops at its first bytes.
  fs::create_symlink(CacheDir() / "no-such-folder" / "x", PartialOf(B(0)));
  const auto download = Download(B(0).fileName);
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(download.OperationException(), HasSubstr("bundle 'a'"));
  EXPECT_THAT(download.OperationException(), HasSubstr("cannot open '" + PartialOf(B(0)).string() + "'"));
  EXPECT_FALSE(fs::exists(CachedBundle(B(0))));
  // Removes the link itself, not what it points to. With it gone the same download works, so the
  // failure left nothing that blocks a retry.
  fs::remove(PartialOf(B(0)));
  const auto again = Download(B(0).fileName);
  EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

// The space needed is what is still to come: the rest of a after its 10000 kept bytes, plus the
// whole of b. With bundles of exactly 40000 bytes that would be 30000 + 40000 = 70000.
TEST_F(BundleDownload, NotEnoughDiskSpaceFailsBeforeAnyTransfer) {
  Ship(Catalog());
  WriteFile(PartialOf(B(0)), B(0).bytes.substr(0, 10000));
  const std::int64_t need = B(0).Size() - 10000 + B(1).Size();
  struct Case {
    std::int64_t free;
    bool enough;
  };
  // Tests both sides of the limit: one byte too few fails, the exact amount is enough. The failing
  // case goes first because it must leave the partial file as it was; the other one uses it up.
  for (const Case& c : {Case{need - 1, false}, Case{need, true}}) {
    SCOPED_TRACE(c.free);
    // There is no restart between the cases, so the value has to take effect for the next download
    // of a running engine.
    test_support::ShellSettings().Set("content-free-space", std::to_string(c.free));
    const auto download = Download("x");
    if (c.enough) {
      EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
    } else {
      EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
      EXPECT_EQ(download.OperationException(), "not enough disk space: need " + std::to_string(need) + " bytes, " +
                                                   std::to_string(c.free) + " available");
      EXPECT_TRUE(Server().Requests().empty());
    }
  }
  test_support::ShellSettings().Set("content-free-space", "lots");
  // "x" is cached by now, so "y" is used: it still needs c, and free space matters only when
  // something is to be fetched. The value is not a number, and the error has to name the option.
  const auto bad = Download("y");
  EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(bad.OperationException(), HasSubstr("--content-free-space"));
}

// Stops a transfer in the middle by releasing its handle. The callback must not run and the bundle
// must not appear in the cache, but the 6000 bytes received stay on disk, and the next download
// continues from them.
TEST_F(BundleDownload, ReleaseCancelsTheTransferAndKeepsThePartialFile) {
  Ship(Catalog());
  constexpr std::size_t held = 6000;
  Server().Inject(BundlePath(B(0)), 1, Fault::Hold, held);
  const auto download = Assets::DownloadDependenciesAsync(B(0).fileName);
  bool called = false;
  download.Completed([&called](const AsyncOperationHandle<bool>&) { called = true; });
  ASSERT_TRUE(StepUntil([&] { return download.GetDownloadStatus().DownloadedBytes == std::int64_t{held}; }));
  // The release goes through a copy, so the state read from the first handle shows that the two
  // share one operation.
  const auto copy = download;
  copy.Release();
  EXPECT_FALSE(download.IsValid());
  EXPECT_TRUE(download.IsDone());
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(download.OperationException(), "released");
  copy.Release();  // idempotent
  // Lets the server go on and steps some frames, so a transfer that was not really cancelled would
  // have time to finish and be noticed.
  Server().OpenGate();
  StepFrames(20);
  EXPECT_FALSE(called);
  EXPECT_FALSE(fs::exists(CachedBundle(B(0)))) << "the transfer stopped with the release";
  EXPECT_EQ(fs::file_size(PartialOf(B(0))), held);

  const auto again = Download(B(0).fileName);
  EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(0))).back().range, "bytes=" + std::to_string(held) + "-");
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

// "x" needs a and b, "y" needs b and c, and b is held at the server. The two operations must make
// three requests in total, not four.
TEST_F(BundleDownload, TwoOperationsShareOneTransferOfABundle) {
  Ship(Catalog());
  Server().Inject(BundlePath(B(1)), 0, Fault::Hold, 3000);
  const auto x = Assets::DownloadDependenciesAsync("x");
  const auto y = Assets::DownloadDependenciesAsync("y");
  // Waits until a, b and c have been requested and b is held, so that b is surely in flight when
  // "x" is released.
  ASSERT_TRUE(StepUntil([&] { return Server().HeldNow() == 1 && Server().Requests().size() == 3; }));
  x.Release();  // y still wants b: its transfer goes on
  Server().OpenGate();
  ASSERT_TRUE(WaitDone(y));
  EXPECT_EQ(y.Status(), AsyncOperationStatus::Succeeded) << y.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(1))).size(), 1u);
  EXPECT_EQ(ReadFile(CachedBundle(B(1))), B(1).bytes);
}

// Starts from an empty cache: the load has to fetch the bundle first and then read the asset out
// of it. Both steps belong to the one operation the caller waits on.
TEST_F(BundleDownload, LoadingAnAssetFetchesItsUncachedBundle) {
  Ship(Catalog());
  const auto load = Assets::LoadBytesAsync("c/data.bin");
  ASSERT_TRUE(WaitDone(load));
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.OperationException();
  // Bundle c was made with seed 3 in the setup, so its content can be generated again for the
  // comparison.
  EXPECT_EQ(std::string(load.Result().data.begin(), load.Result().data.end()), NoiseBytes(BUNDLE_BYTES, 3));
  // The load's progress counts the bytes of the bundle file, not those of the asset inside it.
  EXPECT_EQ(load.GetDownloadStatus().DownloadedBytes, B(2).Size());
  EXPECT_TRUE(fs::exists(CachedBundle(B(2))));
  const auto again = Assets::LoadBytesAsync("c/data.bin");
  ASSERT_TRUE(WaitDone(again));
  EXPECT_EQ(again.Result(), load.Result());
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(2))).size(), 1u) << "the second load reads the cache";
}

// Restarts the engine while a transfer is held. The handle outlives its service and must still
// answer: done, failed and with a reason, so that code polling it does not wait forever.
TEST_F(BundleDownload, TheEngineGoingAwayEndsOperationsInFlight) {
  Ship(Catalog());
  Server().Inject(BundlePath(B(0)), 0, Fault::Hold, 2000);
  const auto download = Assets::DownloadDependenciesAsync(B(0).fileName);
  bool called = false;
  download.Completed([&called](const AsyncOperationHandle<bool>&) { called = true; });
  ASSERT_TRUE(StepUntil([&] { return Server().HeldNow() == 1; }));
  RestartEngine();
  EXPECT_TRUE(download.IsDone());
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(download.OperationException(), HasSubstr("aborted"));
  EXPECT_FALSE(called);
  // A callback attached now has no service left to deliver it, so it must stay uncalled even when
  // the new engine steps.
  download.Completed([&called](const AsyncOperationHandle<bool>&) { called = true; });
  StepFrames(3);
  EXPECT_FALSE(called) << "no callback runs once its service is gone";
}

// Every byte of the download has arrived (on the disk or handed to the finisher's workers); the
// bundles are then being finished, or about to be once the transfers' completions are delivered.
bool AllBytesIn(const AsyncOperationHandle<bool>& download) {
  // Before anything is known about the sizes both numbers can be 0, which would look complete; the
  // test for a positive total prevents that. A finished operation also ends the wait, so a failure
  // does not have to run into the time limit.
  const DownloadStatus status = download.GetDownloadStatus();
  return download.IsDone() || (status.TotalBytes > 0 && status.DownloadedBytes == status.TotalBytes);
}

// Covers a release that comes after the bytes arrived but before the bundle is in the cache. The
// finish goes on and the file is accepted, the callback stays silent, and a new download uses that
// result, so the server sees one request in total.
TEST_F(BundleDownload, ReleaseWhileFinishingLetsTheBundleInAndCallsNothing) {
  Ship(Catalog());
  const auto download = Assets::DownloadDependenciesAsync(B(0).fileName);
  bool called = false;
  download.Completed([&called](const AsyncOperationHandle<bool>&) { called = true; });
  // The finish is held until the release, so it is surely under way when the release comes.
  BundleDownloader& downloader = Engine::Current().Service<AssetService>().Downloader();
  downloader.HoldFinishesForTesting(true);
  // Every byte is in as soon as the transfer thread has it; the hand-over to the finisher comes
  // with the transfer's completion, in a frame after that.
  const auto finishing = [&] {
    // Asking for the same bundle returns the fetch that is already under way, so this call serves
    // to read its phase.
    return downloader.Fetch(B(0).Options(), Server().Url(BundlePath(B(0))), std::nullopt, false)->GetPhase() ==
           BundleFetch::Phase::Finishing;
  };
  ASSERT_TRUE(StepUntil([&] { return AllBytesIn(download) && finishing(); }));
  // If the operation were done already, the release below would test nothing.
  ASSERT_FALSE(download.IsDone()) << "still being finished";
  download.Release();
  // Another operation wants the bundle at once: it is handed the finish under way, not a second
  // download onto the same partial file. No frame has run since, so nothing was delivered yet.
  EXPECT_EQ(downloader.Fetch(B(0).Options(), Server().Url(BundlePath(B(0))), std::nullopt, false)->GetPhase(), BundleFetch::Phase::Finishing);
  // The hold must be lifted before the next wait, since the new operation depends on the finish
  // being held.
  downloader.HoldFinishesForTesting(false);
  const auto again = Assets::DownloadDependenciesAsync(B(0).fileName);
  ASSERT_TRUE(WaitDone(again));
  EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
  StepFrames(5);
  EXPECT_FALSE(called) << "no callback after the release";
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(0))).size(), 1u);
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
  EXPECT_FALSE(fs::exists(PartialOf(B(0))));
}

// Ends the engine when the four bundles have arrived but none has been reported. The operation
// fails as aborted, yet the bytes must survive in one place or the other, so that the next run
// needs no transfer.
TEST_F(BundleDownload, TheEngineGoingAwayWhileBundlesAreFinishedLosesNoBytes) {
  Ship(Catalog());
  const auto download = Assets::DownloadDependenciesAsync("all");
  bool called = false;
  download.Completed([&called](const AsyncOperationHandle<bool>&) { called = true; });
  // Held finishes: the engine surely goes while every bundle is in and none has been delivered.
  Engine::Current().Service<AssetService>().Downloader().HoldFinishesForTesting(true);
  ASSERT_TRUE(StepUntil([&] { return AllBytesIn(download); }));
  ASSERT_FALSE(download.IsDone()) << "still being finished";
  RestartEngine();
  EXPECT_TRUE(download.IsDone());
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(download.OperationException(), HasSubstr("aborted"));
  EXPECT_FALSE(called);
  // Each bundle was either finished into the cache or left whole in its partial file.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(B(i).name);
    const bool cached = fs::exists(CachedBundle(B(i)));
    // Two flags that differ mean that exactly one of the files exists: not both, and not neither.
    EXPECT_NE(cached, fs::exists(PartialOf(B(i))));
    // Whichever file is there must be complete, not cut off by the shutdown.
    EXPECT_EQ(ReadFile(cached ? CachedBundle(B(i)) : PartialOf(B(i))), B(i).bytes);
  }
  // The request count is remembered here because the new download must leave it unchanged.
  const std::size_t requests = Server().Requests().size();
  const auto again = Download("all");
  EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
  EXPECT_EQ(Server().Requests().size(), requests) << "whole partial files are finished without a transfer";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadFile(CachedBundle(B(i))), B(i).bytes);
  EXPECT_FALSE(called);
}

TEST_F(BundleDownload, ALargeResumedFileIsCheckedAsAWhole) {
  // Large enough that the kept bytes, and then the rest, are digested in several steps while the
  // transfer runs.
  const TestBundle big = NoiseBundle("big", 1500000, 42);
  // Replaces what the setup published for this test; the catalog below names this one bundle.
  Publish({&big});
  ContentCatalog catalog = CatalogOf("main", {&big}, RemoteBase());
  Ship(catalog);
  // Splits the 1500000 bytes of noise into 700000 already on disk and the rest to be transferred.
  // The digest has to cover both parts in order.
  constexpr std::size_t kept = 700000;
  WriteFile(PartialOf(big), big.bytes.substr(0, kept));
  const auto resumed = Download(big.fileName);
  EXPECT_EQ(resumed.Status(), AsyncOperationStatus::Succeeded) << resumed.OperationException();
  EXPECT_EQ(Server().RequestsFor(BundlePath(big)).at(0).range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(ReadFile(CachedBundle(big)), big.bytes);

  // The same prefix, with a server that sends the whole file again: what was digested of the kept
  // bytes is dropped with them.
  fs::remove(CachedBundle(big));
  // Puts the same prefix back, so the restart begins from the state the resume had.
  WriteFile(PartialOf(big), big.bytes.substr(0, kept));
  Server().Inject(BundlePath(big), 0, Fault::IgnoreRange);
  const auto restarted = Download(big.fileName);
  EXPECT_EQ(restarted.Status(), AsyncOperationStatus::Succeeded) << restarted.OperationException();
  EXPECT_EQ(ReadFile(CachedBundle(big)), big.bytes);

  // Kept bytes that are not the bundle's, past the first step: found wrong once the rest is in.
  fs::remove(CachedBundle(big));
  std::string wrong = big.bytes.substr(0, kept);
  // Flips one bit of byte 233333 (700000 / 3). The length stays right, so the final digest is what
  // reveals it.
  wrong[kept / 3] ^= 0x01;
  WriteFile(PartialOf(big), wrong);
  // With the fault still set the server would send the whole file and replace the wrong bytes, and
  // the mismatch would not occur.
  Server().ClearFaults();
  const auto mismatch = Download(big.fileName);
  EXPECT_EQ(mismatch.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(mismatch.OperationException(), HasSubstr("SHA-256 mismatch"));
  EXPECT_FALSE(fs::exists(PartialOf(big)));
  EXPECT_FALSE(fs::exists(CachedBundle(big)));
}

}  // namespace

namespace {

// Each case makes the server give an answer that cannot be joined to what is kept. The download
// must fail and delete the partial file; otherwise the retry would resume from bad bytes and fail
// again.
TEST_F(BundleDownload, AResponseThatCannotContinueThePartialFileDropsItAndTheFirstRetryWorks) {
  struct Case {
    std::string name;
    bool partialFirst;  // a dropped connection leaves a partial file before the bad answer
    Fault fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"proxy error page with its length", false, Fault::ErrorPage, "the server's response has"},
      {"proxy error page without a length", false, Fault::ErrorPageChunked, "truncated"},
      {"error page answering a range request", true, Fault::ErrorPage, "the server's response has"},
      {"range answered from byte 0", true, Fault::RangeFromZero, "a range that was not asked for"},
  };
  Ship(Catalog());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Case i uses bundle i, so no case starts with the cached file or the request history of
    // another.
    const TestBundle& b = B(static_cast<int>(i));
    // Numbers the requests to be faulted and ends as the expected count. Without a partial file:
    // the bad answer is request 1, n becomes 2, and two requests are expected. With one: the drop
    // is 1, the bad answer is 2, n becomes 3, and three are expected.
    int n = 1;
    if (c.partialFirst) {
      Server().Inject(BundlePath(b), n++, Fault::DropAfter, 12288);
      ASSERT_EQ(Download(b.fileName).Status(), AsyncOperationStatus::Failed);
      ASSERT_EQ(fs::file_size(PartialOf(b)), 12288u);
    }
    Server().Inject(BundlePath(b), n++, c.fault);
    const auto bad = Download(b.fileName);
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(bad.OperationException(), HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(PartialOf(b))) << "bytes that cannot continue the bundle are not kept";
    const auto retry = Download(b.fileName);
    EXPECT_EQ(retry.Status(), AsyncOperationStatus::Succeeded) << retry.OperationException();
    EXPECT_EQ(ReadFile(CachedBundle(b)), b.bytes);
    const auto requests = Server().RequestsFor(BundlePath(b));
    // The retry is the last of these requests and the one no fault was set for.
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(requests.back().range, "") << "the retry starts from the beginning";
  }
}

// The response announces no length and does not end by itself, so the catalog's size is the limit
// that stops it. What came in so far is the start of something that is not the bundle and is
// deleted.
TEST_F(BundleDownload, AnEndlessBodyWithoutALengthStopsAtTheCatalogsSizeAndNothingIsKept) {
  Ship(Catalog());
  Server().Inject(BundlePath(B(0)), 1, Fault::EndlessChunked);
  const auto bad = Download(B(0).fileName);
  EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(bad.OperationException(), HasSubstr("the server sent more than the catalog's " + std::to_string(B(0).Size()) + " bytes"));
  EXPECT_FALSE(fs::exists(PartialOf(B(0))));
  EXPECT_FALSE(fs::exists(CachedBundle(B(0))));
  const auto retry = Download(B(0).fileName);
  EXPECT_EQ(retry.Status(), AsyncOperationStatus::Succeeded) << retry.OperationException();
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
}

// Damages cached files in three ways, from easy to hard to notice: another length, the same length
// with a new time, and the same length and time. The first two are found when sizes are asked for,
// the third when the bundle is read.
TEST_F(BundleDownload, ADamagedCachedBundleIsRemovedAndFetchedAgain) {
  Ship(Catalog());
  ASSERT_EQ(Download("all").Status(), AsyncOperationStatus::Succeeded);
  ASSERT_EQ(SizeOf({"all"}), 0);

  // Cut short: no longer counted, removed, fetched again.
  fs::resize_file(CachedBundle(B(0)), 100);
  // Asking for the size is also what removes the short file, as the next check shows.
  EXPECT_EQ(SizeOf({"x"}), B(0).Size());
  EXPECT_FALSE(fs::exists(CachedBundle(B(0))));
  // Changed in place, same size: the recorded check no longer fits the file, so it is hashed again.
  {
    // Opening for both reading and writing keeps the content; opening for output alone would empty
    // the file.
    std::fstream file(CachedBundle(B(1)), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(20000);
    file.put('\x01');
  }
  // Both damaged bundles are missing again, so "x" needs a and b in full.
  EXPECT_EQ(SizeOf({"x"}), B(0).Size() + B(1).Size());
  ASSERT_EQ(Download("x").Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(ReadFile(CachedBundle(B(0))), B(0).bytes);
  EXPECT_EQ(ReadFile(CachedBundle(B(1))), B(1).bytes);

  // Damage that even keeps the file's time shows when the bundle is read: that load fails, the
  // copy is removed, and the next load fetches it again instead of failing the same way.
  const fs::path path = CachedBundle(B(2));
  // The time is saved here and set back after the change, so the file still matches its recorded
  // check.
  const auto time = fs::last_write_time(path);
  std::string bytes = ReadFile(path);
  const std::size_t at = bytes.size() / 2;
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    // The exclusive or with a non-zero value is sure to change the byte, whatever it was.
    file.put(static_cast<char>(bytes[at] ^ 0x40));
  }
  fs::last_write_time(path, time);
  const std::size_t requestsBefore = Server().RequestsFor(BundlePath(B(2))).size();
  const auto broken = Assets::LoadBytesAsync("c/data.bin");
  ASSERT_TRUE(WaitDone(broken));
  EXPECT_EQ(broken.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(broken.OperationException(), HasSubstr("removed from the cache"));
  EXPECT_FALSE(fs::exists(path));
  const auto again = Assets::LoadBytesAsync("c/data.bin");
  ASSERT_TRUE(WaitDone(again));
  ASSERT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
  EXPECT_EQ(again.Result().data.size(), BUNDLE_BYTES);
  // One request more than before: the failing load read the cached copy, and the second load
  // fetched a new one.
  EXPECT_EQ(Server().RequestsFor(BundlePath(B(2))).size(), requestsBefore + 1);
}

// The record of checked bundles is in the file "verified" and lists their digests. Files that it
// lists count after a restart; files that it does not list are hashed first, and then join the
// record or are removed.
TEST_F(BundleDownload, ARestartTrustsTheRecordAndHashesWhatItDoesNotList) {
  Ship(Catalog());
  ASSERT_EQ(Download("x").Status(), AsyncOperationStatus::Succeeded);
  RestartEngine();  // the record is made durable as the cache goes
  const std::string record = ReadFile(CacheDir() / "verified");
  EXPECT_THAT(record, HasSubstr(B(0).sha256));
  EXPECT_THAT(record, HasSubstr(B(1).sha256));
  // Renamed into the cache just before a power loss, never flushed: the record does not list it.
  // Its bytes are hashed before it counts; good bytes count, others are removed.
  Cache(B(2));
  std::string wrong = B(3).bytes;
  wrong.resize(B(3).bytes.size());
  // One changed bit leaves the length right, so hashing is what rejects the file.
  wrong[10] ^= 1;
  WriteFile(CachedBundle(B(3)), wrong);
  // Bundles a and b are in the record, c passes its hash and d does not, which leaves d's size to
  // download.
  EXPECT_EQ(SizeOf({"all"}), B(3).Size());
  EXPECT_FALSE(fs::exists(CachedBundle(B(3))));
  EXPECT_TRUE(fs::exists(CachedBundle(B(2))));
  RestartEngine();
  EXPECT_THAT(ReadFile(CacheDir() / "verified"), HasSubstr(B(2).sha256)) << "a bundle checked at start joins the record";
}

// Builds a catalog in which each bundle's size is allowed by itself but the sum for one asset
// passes the range of a signed 64-bit number. A wrapped sum could look small or negative, so both
// the size query and the download must fail.
TEST_F(BundleDownload, SizesThatAddUpBeyondTheRangeFailInsteadOfWrapping) {
  ContentCatalog catalog;
  catalog.id = "main";
  CatalogEntry huge = AssetEntry("huge", "data.bin", {});
  // At the largest size allowed for a bundle, 1100 of them are enough to pass 2^63. The bundles
  // exist only as catalog entries; no files are made for them.
  for (int i = 0; i < 1100; ++i) {
    CatalogEntry bundle;
    bundle.provider = ResourceLocation::BUNDLE;
    bundle.primaryKey = "b" + std::to_string(i) + ".zip";
    bundle.keys = {bundle.primaryKey};
    bundle.internalId = RemoteBase() + "/Bundles/" + bundle.primaryKey;
    bundle.bundleName = "b" + std::to_string(i);
    bundle.size = ContentCatalog::MAX_BUNDLE_SIZE;
    // Hashing the index gives each entry a well-formed digest that differs from the others.
    bundle.sha256 = Sha256::Hex(std::to_string(i));
    huge.dependencies.push_back(bundle.primaryKey);
    catalog.locations.push_back(bundle);
  }
  catalog.locations.push_back(huge);
  Ship(catalog);
  const auto size = Assets::GetDownloadSizeAsync(std::vector<std::string>{"huge"});
  ASSERT_TRUE(WaitDone(size));
  EXPECT_EQ(size.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(size.OperationException(), HasSubstr("beyond 2^63"));
  const auto download = Download("huge");
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(download.OperationException(), HasSubstr("beyond 2^63"));
  // The sum is checked before any transfer, so not even the first bundle is asked for.
  EXPECT_TRUE(Server().RequestsFor("/content/Bundles/b0.zip").empty());
}

}  // namespace
