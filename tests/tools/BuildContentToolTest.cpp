// Runs the real shell-tool build-content on real folders, then loads its output back through the
// asset service, from the package and from a local server.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/assets/ContentCatalog.h"
#include "platform/core/Texture.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/support/ProgramRun.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using namespace assets_test;

// Writes small source folders, runs the build-content command on them as a child process, and
// checks its exit code, its messages and the folder it produces. Run turns one command line into a
// ToolRun, Tree takes a snapshot of an output folder so that two builds can be compared byte for
// byte, and Await turns an asynchronous Assets call into a plain value. The tests start from the
// source tree that SetUp writes. Where a test builds several times into one folder, a later build
// is judged against what the earlier one left there, so the order of the Run calls matters.
struct ToolRun {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

class BuildContentTool : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // The sources lie beside the server folder and not in it, so what a test publishes under
    // ServerDir() never becomes input of the next build.
    src_ = ServerDir().parent_path() / "src";
    // Three of these files become assets, ui/hello.txt, ui/icons/logo.png and text/readme.md, in
    // the two bundles ui and text. The hidden folder and the loose file are there to be left out.
    // Adding a file here changes the counts that several tests expect, such as "2 bundles and 3
    // assets".
    WriteFile(src_ / "ui" / "hello.txt", "hello world");
    // A 2 by 2 texture takes 4 pixels of 4 bytes, hence the 16 bytes, all of them 200. The package
    // test builds the same texture again to compare a loaded pixel with.
    WriteFile(src_ / "ui" / "icons" / "logo.png", Texture(2, 2, std::vector<std::uint8_t>(16, 200)).EncodePng());
    WriteFile(src_ / "ui" / ".hidden" / "skipped.txt", "x");
    WriteFile(src_ / "text" / "readme.md", "# read me");
    WriteFile(src_ / "loose.txt", "not in a folder");
  }

  // The tool with the given arguments; `environment` entries are added to this process's.
  ToolRun Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    // Both captures lie outside src_, so they are never packed. Their names are the same for every
    // run, so the text has to be read into the ToolRun before the next run uses the files again.
    const fs::path out = src_.parent_path() / "tool.out";
    const fs::path err = src_.parent_path() / "tool.err";
    ToolRun run;
    run.exitCode = test_support::RunProgram(SHELL_TOOL_PATH, args, {.out = out, .err = err, .environment = environment});
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  // Every file under `dir` by relative path.
  static std::map<std::string, std::string> Tree(const fs::path& dir) {
    // A map compares names and contents in one step and does not depend on the order in which the
    // file system lists the files. The keys use '/' as separator, so lookups such as "Bundles/"
    // plus a name work.
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
      // Folders get no entry of their own, so an empty folder would not show up as a difference
      // between two trees.
      if (item.is_regular_file()) files[fs::relative(item.path(), dir).generic_string()] = ReadFile(item.path());
    }
    return files;
  }

  // Waits for the operation and gives its result. The checks are EXPECT and not ASSERT because a
  // fatal assertion can only be used in a function returning void. After a failure the function
  // therefore goes on to Result(), and a caller that dereferences the value has to check it first,
  // as the logo test does.
  template <class T>
  T Await(const AsyncOperationHandle<T>& handle) {
    EXPECT_TRUE(WaitDone(handle));
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationException();
    return handle.Result();
  }

  // The SRC argument of the builds; tests change files below it between two runs to get a
  // different catalog.
  fs::path src_;
};

// A module file at the top of SRC would be skipped and never ship: it is refused, and the catalog
// in OUT stays as it was. Other loose files are only noted.
TEST_F(BuildContentTool, RefusesAModuleFileOutsideAFolder) {
  // All four refused builds share this folder. It gets no catalog from any of them, so the check
  // for catalog.json stays meaningful in each round.
  const fs::path out = ServerDir() / "refused";
  for (const char* name : {"FixData.bytes", "FixData", "game.lua", "module.bytes"}) {
    const fs::path loose = src_ / name;
    WriteFile(loose, "module bytes");
    const ToolRun run = Run({"build-content", src_.string(), out.string(), "--remote-base", "https://cdn.test/c/"});
    EXPECT_EQ(run.exitCode, 1) << name << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr("looks like the script module")) << name;
    // The message names the place where the module belongs, the same FixData/module.bytes under
    // SRC whatever the loose file was called.
    EXPECT_THAT(run.err, HasSubstr((src_ / "FixData" / "module.bytes").string())) << name;
    EXPECT_FALSE(fs::exists(out / "catalog.json")) << name;
    // Each name has to be refused on its own account, so the file goes away before the next round.
    // The build after the loop also needs this, since it expects exit code 0.
    fs::remove(loose);
  }
  WriteFile(src_ / "README.txt", "notes");
  const ToolRun noted = Run({"build-content", src_.string(), out.string(), "--remote-base", "https://cdn.test/c/"});
  EXPECT_EQ(noted.exitCode, 0) << noted.err;
  EXPECT_THAT(noted.err, HasSubstr("skipping"));
}

// Checks the first build by computing the digests again from the files on disk, then builds the
// same sources into a second folder under changed conditions and expects an identical tree.
TEST_F(BuildContentTool, WritesHashNamedBundlesAndACatalogTheSameWayEveryTime) {
  const fs::path out = ServerDir() / "first";
  const ToolRun run = Run({"build-content", src_.string(), out.string(), "--remote-base", "https://cdn.test/c/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("2 bundles and 3 assets"));
  EXPECT_THAT(run.err, HasSubstr("skipping")) << "a file beside the folders is named";

  // The lookups below use at(), which throws for an absent name. A file that was not written
  // therefore fails the test instead of reading as empty text.
  const auto files = Tree(out);
  const std::string json = files.at("catalog.json");
  // The hash file holds the hex digest of the catalog's exact bytes and one line break, so any
  // change to how the catalog is written changes this file too.
  EXPECT_EQ(files.at("catalog.hash"), Sha256::Hex(json) + "\n");
  const ContentCatalog catalog = ContentCatalog::Parse(json);
  EXPECT_EQ(catalog.id, "main");
  EXPECT_EQ(catalog.remoteCatalog, "https://cdn.test/c/catalog.json");
  EXPECT_EQ(catalog.remoteHash, "https://cdn.test/c/catalog.hash");
  std::vector<std::string> summary;
  for (const CatalogEntry& entry : catalog.locations) {
    if (entry.provider == ResourceLocation::BUNDLE) {
      const std::string& bytes = files.at("Bundles/" + entry.primaryKey);
      // The digest of the zip is part of its name, as in ui_ followed by 64 hex digits and .zip.
      // Changed bytes thus get a new name and a new URL, while an unchanged bundle keeps the old
      // one.
      EXPECT_EQ(entry.primaryKey, entry.bundleName + "_" + Sha256::Hex(bytes) + ".zip");
      EXPECT_EQ(entry.sha256, Sha256::Hex(bytes));
      EXPECT_EQ(entry.size, static_cast<std::int64_t>(bytes.size()));
      EXPECT_EQ(entry.internalId, "https://cdn.test/c/Bundles/" + entry.primaryKey);
      summary.push_back("bundle " + entry.bundleName);
    } else {
      // For an asset, the primary key is the path from SRC and the internal id is the path inside
      // its folder: ui/icons/logo.png becomes icons/logo.png. The second key is the folder's name,
      // which is why "ui" works as a key for the whole bundle.
      summary.push_back(entry.primaryKey + " -> " + entry.internalId + " keys " + entry.keys.at(1));
    }
  }
  // The order is part of the check: text comes before ui although ui was written first, and each
  // bundle comes before its own assets.
  EXPECT_THAT(summary, ElementsAre("bundle text", "text/readme.md -> readme.md keys text", "bundle ui",
                                   "ui/hello.txt -> hello.txt keys ui", "ui/icons/logo.png -> icons/logo.png keys ui"));
  EXPECT_EQ(files.size(), 5u) << "two bundles, the catalog, its hash and the history for later patches";
  EXPECT_EQ(files.count("catalog-history.json"), 1u);

  // Other file times, another time zone: the same bytes.
  fs::last_write_time(src_ / "ui" / "hello.txt", fs::file_time_type::clock::now() - std::chrono::hours(50));
  const fs::path again = ServerDir() / "second";
  // This run also writes the option with '=' and leaves out the last slash of the base. The equal
  // trees show that neither changes the URLs in the catalog.
  ASSERT_EQ(Run({"build-content", src_.string(), again.string(), "--remote-base=https://cdn.test/c"}, {"TZ=Pacific/Kiritimati"})
                .exitCode,
            0);
  // The comparison includes the catalog, its hash and the history, so a time stamp or the output
  // folder's name in any of them would fail here.
  EXPECT_EQ(Tree(again), files);
}

TEST_F(BuildContentTool, LocalContentLoadsFromThePackage) {
  // The build goes straight into the package's content folder, so the catalog and the bundles are
  // both at hand and no server takes part.
  const fs::path content = PackageDir() / "content";
  const ToolRun run = Run({"build-content", src_.string(), content.string(), "--local", "--catalog-id", "base"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Await(Assets::LoadTextAsync("ui/hello.txt")), "hello world");
  EXPECT_EQ(Await(Assets::LoadTextAsync("text/readme.md")), "# read me");
  const auto logo = Await(Assets::LoadTextureAsync("ui/icons/logo.png"));
  // This one is fatal because the next line dereferences the texture.
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->PixelAt(1, 1), Texture(2, 2, std::vector<std::uint8_t>(16, 200)).PixelAt(1, 1));
  EXPECT_EQ(Await(Assets::GetDownloadSizeAsync("ui")), 0) << "package bundles are present";
  EXPECT_TRUE(Await(Assets::DownloadDependenciesAsync("ui")));
  EXPECT_THAT(Await(Assets::CheckForCatalogUpdates()), IsEmpty()) << "no remote base, nothing to check";
}

TEST_F(BuildContentTool, RemoteContentDownloadsAndUpdates) {
  const fs::path published = ServerDir() / "content";
  ASSERT_EQ(Run({"build-content", src_.string(), published.string(), "--remote-base", RemoteBase()}).exitCode, 0);
  // Only the catalog goes into the package. The bundles stay on the server, so the size query has
  // to count both and the loads depend on downloads. The catalog is in place before the first
  // Assets call, which needs it to find the keys.
  WriteFile(PackageDir() / "content" / "catalog.json", ReadFile(published / "catalog.json"));

  const std::int64_t size = Await(Assets::GetDownloadSizeAsync(std::vector<std::string>{"ui", "text"}));
  std::int64_t expected = 0;
  // The expected size is summed before the second build, while the folder holds just the bundles
  // of the catalog in use.
  for (const auto& item : fs::directory_iterator(published / "Bundles")) expected += static_cast<std::int64_t>(item.file_size());
  EXPECT_EQ(size, expected);
  EXPECT_TRUE(Await(Assets::DownloadDependenciesAsync("ui")));
  EXPECT_TRUE(Await(Assets::DownloadDependenciesAsync("text")));
  EXPECT_EQ(Await(Assets::GetDownloadSizeAsync(std::vector<std::string>{"ui", "text"})), 0);
  EXPECT_EQ(Await(Assets::LoadTextAsync("ui/hello.txt")), "hello world");
  EXPECT_THAT(Await(Assets::CheckForCatalogUpdates()), IsEmpty());

  WriteFile(src_ / "ui" / "hello.txt", "hello again");
  // Building into the same folder publishes a new catalog under the same URL. The package still
  // holds the old one, and that difference is what the check for updates finds.
  ASSERT_EQ(Run({"build-content", src_.string(), published.string(), "--remote-base", RemoteBase()}).exitCode, 0);
  EXPECT_THAT(Await(Assets::CheckForCatalogUpdates()), ElementsAre("main"));
  // The new catalog takes effect with this call. "main" is the id a build gets when no
  // --catalog-id is given.
  const auto locators = Await(Assets::UpdateCatalogs({"main"}));
  ASSERT_EQ(locators.size(), 1u);
  EXPECT_THAT(locators[0]->Keys(), ::testing::Contains("ui/hello.txt"));
  EXPECT_EQ(Await(Assets::GetDownloadSizeAsync("text")), 0) << "an unchanged bundle keeps its name and its cached copy";
  // No download call for ui comes before this, so the load itself has to fetch the new bundle. The
  // old text would mean that the earlier cached copy was used.
  EXPECT_EQ(Await(Assets::LoadTextAsync("ui/hello.txt")), "hello again");
}

TEST_F(BuildContentTool, RefusesBadUsageAndBadSources) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // All cases share this output path, and since every one is refused, no catalog may ever appear
  // in it.
  const std::string out = (ServerDir() / "out").string();
  // Three sources that are folders but cannot be built: one with a file and no folder in it, one
  // with a folder name containing a space, and one whose folder has no files.
  WriteFile(src_.parent_path() / "empty" / ".keep", "");
  WriteFile(src_.parent_path() / "spaced" / "has space" / "a.txt", "a");
  fs::create_directories(src_.parent_path() / "hollow" / "nothing");
  // Exit code 2 stands for a wrong command line, 1 for sources or a key that cannot be used. The
  // rows with the key "k" expect 2 although the test creates no such file, so the other options
  // are checked before the key is read.
  const std::vector<Case> cases = {
      {{}, 2, "needs SRC and OUT"},
      {{src_.string()}, 2, "needs SRC and OUT"},
      {{src_.string(), out}, 2, "needs --remote-base URL or --local"},
      {{src_.string(), out, "--remote-base", "ftp://x"}, 2, "http or https"},
      {{src_.string(), out, "--remote-base"}, 2, "needs a value"},
      {{src_.string(), out, "--local", "--catalog-id", "../x"}, 2, "--catalog-id '../x' contains '/'"},
      {{src_.string(), out, "--local", "--fast"}, 2, "unknown option '--fast'"},
      {{(src_.parent_path() / "absent").string(), out, "--local"}, 1, "is not a folder"},
      {{(src_.parent_path() / "empty").string(), out, "--local"}, 1, "has no folders"},
      {{(src_.parent_path() / "spaced").string(), out, "--local"}, 1, "folder 'has space'"},
      {{(src_.parent_path() / "hollow").string(), out, "--local"}, 1, "folder 'nothing' has no files"},
      {{src_.string(), out, "--local", "--channel", "live"}, 2, "they need --sign KEY"},
      {{src_.string(), out, "--local", "--expires", "30d"}, 2, "they need --sign KEY"},
      {{src_.string(), out, "--local", "--sign", "k", "--channel", "a/b"}, 2, "--channel 'a/b' must be 1 to 64"},
      {{src_.string(), out, "--local", "--sign", "k", "--expires", "2030-01-01"}, 2, "--expires must be a UTC time"},
      {{src_.string(), out, "--local", "--sign", "k", "--expires", "0d"}, 2, "--expires must be a UTC time"},
      {{src_.string(), out, "--local", "--sign", "k", "--expires", "x12h"}, 2, "--expires must be a UTC time"},
      {{src_.string(), out, "--local", "--sign", (src_.parent_path() / "absent.key").string()}, 1, "the signing key"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"build-content"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(fs::path(out) / "catalog.json")) << c.message;
  }
  const ToolRun help = Run({"build-content", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: shell-tool build-content SRC OUT"));
  EXPECT_THAT(Run({"--help"}).out, HasSubstr("build-content"));
}

}  // namespace

namespace {
// The number after "downloads " in the line about a player `who` ("before", "2 catalogs back").
long long Downloaded(const std::string& out, const std::string& who) {
  const std::string head = "build-content: a player on the catalog " + who + " downloads ";
  const std::size_t at = out.find(head);
  // Returning -1 keeps "no such line" apart from a real download of 0 bytes; the test below relies
  // on both.
  if (at == std::string::npos) return -1;
  // stoll stops at the first character that is not part of the number, so the unit and the counts
  // after it do no harm.
  return std::stoll(out.substr(at + head.size()));
}
}  // namespace

// Each build says what changed against the catalog it replaces and what a player on each of the
// last three catalogs downloads: nothing for a bundle they have, a patch from theirs where there
// is one, else the whole bundle.
TEST_F(BuildContentTool, SaysWhatChangedAndWhatPlayersOnEarlierCatalogsDownload) {
  const fs::path out = ServerDir() / "out";
  const std::vector<std::string> build = {"build-content", src_.string(), out.string(), "--remote-base", "https://cdn.test/c"};
  std::string big(200000, 'a');
  // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and so on, repeating after 26
  // bytes. '#' never occurs, so writing it later is sure to change the file.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919 % 26));
  WriteFile(src_ / "media" / "clip.bin", big);
  const ToolRun first = Run(build);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("build-content: the first catalog in this folder\n"));
  EXPECT_THAT(first.out, HasSubstr("3 bundles and 4 assets"));

  // One region of the media changes, a folder is added, one is removed.
  big[1000] = '#';
  WriteFile(src_ / "media" / "clip.bin", big);
  WriteFile(src_ / "extra" / "new.txt", "new");
  fs::remove_all(src_ / "text");
  const ToolRun second = Run(build);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_THAT(second.out, HasSubstr("build-content: against the catalog before: added extra; changed media; removed text\n"));
  EXPECT_THAT(second.out, HasSubstr("build-content: 1 patch from earlier bundles (1 written now)\n"));
  // Kept for the third build, where the player in question will be two catalogs back.
  const long long patched = Downloaded(second.out, "before");
  EXPECT_GT(patched, 0) << second.out;
  EXPECT_LT(patched, 100000) << "the patch, not the 200 kB bundle\n" << second.out;
  // The whole bundle is the added folder extra and the patch is for media. The ui bundle did not
  // change and costs nothing.
  EXPECT_THAT(second.out, HasSubstr("(1 bundle, 1 patch)"));
  EXPECT_EQ(Downloaded(second.out, "2 catalogs back"), -1) << "there is no such catalog yet\n" << second.out;

  // A rebuild changes nothing for a player on the newest catalog; one a catalog further back
  // still fetches the media patch and the added folder.
  const ToolRun again = Run(build);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("added none; changed none; removed none"));
  EXPECT_EQ(Downloaded(again.out, "before"), 0) << again.out;
  // Two back is now the first catalog. The newest catalog has the same content as the second, so
  // the amount has to equal the one reported then.
  EXPECT_EQ(Downloaded(again.out, "2 catalogs back"), patched) << again.out;
  EXPECT_THAT(again.err, Not(HasSubstr("warning"))) << "nothing was signed";
}

// An unsigned build over a signed catalog makes every shell with the content key refuse the
// content: it is built, with a warning.
TEST_F(BuildContentTool, WarnsWhenAnUnsignedBuildReplacesASignedCatalog) {
  const fs::path out = ServerDir() / "out";
  const fs::path key = ServerDir() / "content.key";
  // keygen takes the private key's path first and the public key's second. The builds below sign
  // with the private one.
  ASSERT_EQ(Run({"keygen", key.string(), (ServerDir() / "content.pub").string()}).exitCode, 0);
  const std::vector<std::string> build = {"build-content", src_.string(), out.string(), "--remote-base", "https://cdn.test/c"};
  std::vector<std::string> signedBuild = build;
  signedBuild.insert(signedBuild.end(), {"--sign", key.string()});
  ASSERT_EQ(Run(signedBuild).exitCode, 0);
  // A signed build over a signed catalog is the normal case and must stay quiet, so the warning
  // below can come only from leaving out the signature.
  const ToolRun resigned = Run(signedBuild);
  EXPECT_EQ(resigned.exitCode, 0);
  EXPECT_THAT(resigned.err, Not(HasSubstr("warning")));
  const ToolRun plain = Run(build);
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_THAT(plain.err, HasSubstr("shell-tool build-content: warning: '" + out.string() +
                                   "' held a signed catalog and this build is not signed: shells given --content-key refuse "
                                   "the new catalog (sign it with --sign KEY)\n"));
  const ToolRun afterwards = Run(build);
  EXPECT_THAT(afterwards.err, Not(HasSubstr("warning"))) << "the catalog it replaces is unsigned now";
}
