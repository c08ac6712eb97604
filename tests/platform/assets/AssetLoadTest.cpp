// Loading assets out of package bundles, operation handles and their callbacks, built-in text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Texture.h"
#include "tests/support/AssetTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using namespace assets_test;

// Makes a picture with a repeatable pattern: byte i is i * 7, cut to 8 bits. Bytes 4 to 7 are 28,
// 35, 42 and 49, and byte 37 wraps from 259 to 3. Equal sizes give equal pixels, so a test can
// build the expected picture again.
std::string Png(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  return Texture(width, height, rgba).EncodePng();
}

// Waits for a load the way the shell's managers do.
class LoadingRoutine : public Component {
 public:
  std::string text;
  // The handle is a local of the coroutine and so lives on in its frame while the routine is
  // suspended. The text stays empty until the load has finished, which is what the waiting test
  // looks for.
  Routine Run() {
    const auto load = Assets::LoadTextAsync("ui/hello.txt");
    co_await load;
    text = load.Result();
  }
};

class AssetLoad : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // Four entries, which is the number the ambiguous key "ui" reports in the failure test. The
    // binary one is built with an explicit length, since its first byte is zero and a plain
    // literal would end there.
    ui_ = MakeBundle("ui", {{"hello.txt", "hello world"},
                            {"icons/logo.png", Png(3, 2)},
                            {"raw.bin", std::string("\0\x01\xff", 3)},
                            {"../outside.txt", "read by name only"}});
    ContentCatalog catalog = CatalogOf("main", {&ui_}, "");
    // The catalog promises an entry that the zip does not hold, so the key is found and the load
    // fails later, inside the bundle.
    catalog.locations.push_back(AssetEntry("missing", "not-in-zip.txt", {&ui_}));
    ShipInPackage(catalog, {&ui_});
  }

  TestBundle ui_;
};

TEST_F(AssetLoad, BytesTextAndTexturesComeOutOfAPackageBundle) {
  const auto bytes = Assets::LoadBytesAsync("ui/raw.bin");
  const auto text = Assets::LoadTextAsync("ui/hello.txt");
  const auto texture = Assets::LoadTextureAsync("ui/icons/logo.png");
  const auto dotted = Assets::LoadTextAsync("ui/../outside.txt");
  // The four loads are started before any wait, so they are in flight together.
  ASSERT_TRUE(StepUntil([&] { return bytes.IsDone() && text.IsDone() && texture.IsDone() && dotted.IsDone(); }));
  EXPECT_EQ(bytes.Result().data, (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_EQ(text.Result(), "hello world");
  ASSERT_NE(texture.Result(), nullptr) << texture.OperationException();
  EXPECT_EQ(texture.Result()->width(), 3);
  EXPECT_EQ(texture.Result()->height(), 2);
  // The expected pixel comes from decoding the same generated picture, not from numbers written
  // here.
  EXPECT_EQ(texture.Result()->PixelAt(1, 0), Texture::DecodePng(Png(3, 2))->PixelAt(1, 0));
  EXPECT_EQ(dotted.Result(), "read by name only");
  // The entry's name is used for lookup inside the zip. If it were joined to a folder and
  // unpacked, the file would turn up here.
  EXPECT_FALSE(fs::exists(PackageDir() / "content" / "outside.txt"));
  EXPECT_FALSE(fs::exists(CacheDir() / "bundles")) << "package bundles are read in place";
}

// The table covers failures that need an intact bundle: an unknown key, an ambiguous one, a
// bundle's own key, an absent entry and a text loaded as a picture. The bundle file itself is
// spoiled afterwards, because those cases would otherwise fail for the wrong reason.
TEST_F(AssetLoad, LoadFailuresSayWhy) {
  struct Case {
    std::string key;
    bool texture;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"nope", false, "no content catalog has the key 'nope'"},
      {"ui", false, "the key 'ui' names 4 assets"},
      {ui_.fileName, false, "names no asset"},
      {"missing", false, "has no entry 'not-in-zip.txt'"},
      {"ui/hello.txt", true, "asset 'ui/hello.txt' is not a picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string failure;
    if (c.texture) {
      const auto load = Assets::LoadTextureAsync(c.key);
      ASSERT_TRUE(WaitDone(load));
      EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
      EXPECT_EQ(load.Result(), nullptr);
      failure = load.OperationException();
    } else {
      const auto load = Assets::LoadTextAsync(c.key);
      ASSERT_TRUE(WaitDone(load));
      EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
      EXPECT_EQ(load.Result(), "");
      failure = load.OperationException();
    }
    EXPECT_THAT(failure, HasSubstr(c.message));
  }
  fs::remove(PackageDir() / "content" / "Bundles" / ui_.fileName);
  const auto gone = Assets::LoadTextAsync("ui/hello.txt");
  ASSERT_TRUE(WaitDone(gone));
  EXPECT_THAT(gone.OperationException(), HasSubstr("bundle 'ui' is not in the package"));

  // A file is back under the right name but cannot be opened as a zip, which must be reported
  // differently from a missing one.
  WriteFile(PackageDir() / "content" / "Bundles" / ui_.fileName, "not a zip");
  const auto damaged = Assets::LoadTextAsync("ui/hello.txt");
  ASSERT_TRUE(WaitDone(damaged));
  EXPECT_THAT(damaged.OperationException(), HasSubstr("cannot open the bundle"));
}

TEST_F(AssetLoad, CallbacksRunInACompletionsPhaseEvenWhenAttachedLate) {
  std::vector<std::string> journal;
  const auto load = Assets::LoadTextAsync("ui/hello.txt");
  load.Completed([&journal](const AsyncOperationHandle<std::string>& done) { journal.push_back("first " + done.Result()); });
  // The throwing callback sits between two good ones, so "second" in the journal shows that one
  // failure does not stop the callbacks behind it.
  load.Completed([](const AsyncOperationHandle<std::string>&) { throw std::runtime_error("a failing callback"); });
  load.Completed([&journal](const AsyncOperationHandle<std::string>&) { journal.push_back("second"); });
  EXPECT_FALSE(load.IsDone()) << "never done on the call";
  // The count may already include earlier exceptions, so the check below looks at the difference.
  const auto exceptionsBefore = Log::Count(LogType::Exception);
  ASSERT_TRUE(WaitDone(load));
  EXPECT_THAT(journal, ElementsAre("first hello world", "second"));
  EXPECT_EQ(Log::Count(LogType::Exception), exceptionsBefore + 1) << "the throwing callback is logged";

  load.Completed([&journal](const AsyncOperationHandle<std::string>& done) {
    journal.push_back(std::string("late ") + (done.IsDone() ? "done" : "not done"));
  });
  EXPECT_EQ(journal.size(), 2u) << "not run on the call";
  Frames().Step();
  EXPECT_THAT(journal, ElementsAre("first hello world", "second", "late done"));
  Frames().Step();
  EXPECT_EQ(journal.size(), 3u) << "once";
}

// Copies refer to one operation: waiting on the copy finishes the original, and releasing the copy
// empties both. After the release a finished operation keeps its status but loses its result, and
// a callback still waiting for its frame is dropped.
TEST_F(AssetLoad, HandlesAreSharedAndReleaseDropsTheResult) {
  const auto load = Assets::LoadTextAsync("ui/hello.txt");
  const AsyncOperationHandle<std::string> copy = load;
  ASSERT_TRUE(WaitDone(copy));
  EXPECT_TRUE(load.IsValid());
  EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(copy.Result(), "hello world");
  EXPECT_EQ(load.OperationException(), "");
  bool called = false;
  // The load is already done here, so this callback is due in the next frame; the release comes
  // before that frame.
  load.Completed([&called](const AsyncOperationHandle<std::string>&) { called = true; });
  copy.Release();
  Frames().Step();
  EXPECT_FALSE(called) << "a released operation runs no callback";
  EXPECT_FALSE(load.IsValid());
  EXPECT_TRUE(load.IsDone());
  EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << "a finished operation keeps its status";
  EXPECT_EQ(load.Result(), "");
  // Releasing a second time, through the other handle, must do no harm.
  load.Release();

  // A default-made handle has no operation behind it. It counts as done and failed, so code that
  // waits on it does not hang, but attaching a callback throws.
  const AsyncOperationHandle<std::string> empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_TRUE(empty.IsDone());
  EXPECT_EQ(empty.Status(), AsyncOperationStatus::Failed);
  EXPECT_TRUE(empty.GetDownloadStatus().IsDone);
  EXPECT_THROW(empty.Completed([](const AsyncOperationHandle<std::string>&) {}), std::logic_error);
  // A null callback is refused as a bad argument even on a handle that was already released.
  EXPECT_THROW(load.Completed(nullptr), std::invalid_argument);
}

// Covers the coroutine path: the routine suspends on the handle, and stepping frames must resume
// it with the result ready.
TEST_F(AssetLoad, ARoutineCanAwaitAnOperation) {
  auto* host = SceneObject::Create("loader")->AddComponent<LoadingRoutine>();
  host->StartRoutine(host->Run());
  ASSERT_TRUE(StepUntil([&] { return !host->text.empty(); }, 50));
  EXPECT_EQ(host->text, "hello world");
}

// Separates two outcomes: a well-formed name with no file gives an empty optional, while a name
// that could lead elsewhere throws. The last bad name has an explicit length of 3, which keeps the
// zero byte in its middle.
TEST_F(AssetLoad, BuiltInTextResourcesAreReadFromThePackageFolderOnly) {
  WriteFile(PackageDir() / "ResListInApk", "ui\ntext\n");
  EXPECT_EQ(Assets::LoadTextResource("ResListInApk"), "ui\ntext\n");
  EXPECT_EQ(Assets::LoadTextResource("Absent"), std::nullopt);
  for (const std::string& bad : std::vector<std::string>{"", "..", "../ResListInApk", "content/catalog.json", "a\\b", std::string("a\0b", 3)}) {
    EXPECT_THROW(Assets::LoadTextResource(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
