// The bundle finisher on its own, with real files and its real worker threads: the verdicts (a
// file digested behind its writes, emptied and written again, wrong or short), delivery only in
// Deliver, and shutdown with finishes queued, in progress and abandoned; bytes handed over in
// memory, written and digested by the workers, finishes started ahead of their submit, and files
// made by the workers or found unmakable.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/BundleCache.h"
#include "platform/assets/BundleFinisher.h"
#include "platform/assets/Sha256.h"
#include "platform/web/WebService.h"
#include "tests/support/AssetTestSupport.h"

using ::testing::HasSubstr;

namespace {

using namespace assets_test;

// Open descriptors of this process: what the finisher holds must come back to the same count.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class BundleFinisherTest : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    fs::create_directories(Partial());
    fs::create_directories(Bundles());
  }

  fs::path Partial() const { return DataDir() / "partial"; }
  fs::path Bundles() const { return DataDir() / "bundles"; }
  static WebService& Web() { return Engine::Current().Service<WebService>(); }

  BundleFinisher::Target TargetFor(const std::string& name, const std::string& bytes) const {
    BundleFinisher::Target target;
    target.partialPath = (Partial() / (name + ".part")).string();
    target.bundlePath = (Bundles() / name).string();
    target.bundleFolder = Bundles().string();
    target.sha256 = Sha256::Hex(bytes);
    target.size = static_cast<std::int64_t>(bytes.size());
    return target;
  }

  std::shared_ptr<BundleFinisher::Stream> OpenStream(BundleFinisher& finisher, const BundleFinisher::Target& target) {
    UniqueFd file(::open(target.partialPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!file) throw std::runtime_error("cannot create " + target.partialPath);
    return finisher.Open(std::move(file));
  }

  // Writes `bytes` at `from` in pieces of `piece`, telling the finisher after each, as a transfer does.
  static void WriteInPieces(BundleFinisher& finisher, const std::shared_ptr<BundleFinisher::Stream>& stream,
                            const std::string& bytes, std::size_t piece, std::size_t from = 0) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      ASSERT_EQ(::pwrite(stream->Fd(), bytes.data() + at, n, static_cast<off_t>(from + at)), static_cast<ssize_t>(n));
      finisher.Written(stream, static_cast<std::int64_t>(from + at + n));
    }
  }

  // Hands `bytes`, which belong at `from`, over in pieces of `piece`, as a transfer does with what it receives.
  static void AppendInPieces(BundleFinisher& finisher, const std::shared_ptr<BundleFinisher::Stream>& stream,
                             const std::string& bytes, std::size_t piece, std::size_t from = 0) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      finisher.Append(stream, bytes.substr(at, n), static_cast<std::int64_t>(from + at));
    }
  }

  // Waits, bounded, for something the workers make true. Counted as outside work meanwhile, so
  // that each round waits its time even when nothing has been submitted.
  static bool WaitFor(const std::function<bool()>& done) {
    struct Counted {
      Counted() { Web().AddOutsideWork(); }
      ~Counted() { Web().RemoveOutsideWork(); }
    } counted;
    for (int i = 0; i < 2000 && !done(); ++i) Web().WaitForActivity(20);
    return done();
  }

  // Delivers until `outcomes` outcomes have come; waits for the workers between the rounds.
  static bool DeliverUntil(BundleFinisher& finisher, const std::function<bool()>& done, int maxRounds = 2000) {
    for (int i = 0; i < maxRounds; ++i) {
      finisher.Deliver();
      if (done()) return true;
      Web().WaitForActivity(20);
    }
    return done();
  }

  std::optional<BundleFinisher::Outcome> FinishOne(BundleFinisher& finisher, std::shared_ptr<BundleFinisher::Stream> stream,
                                                   const BundleFinisher::Target& target) {
    std::optional<BundleFinisher::Outcome> got;
    int calls = 0;
    finisher.Submit(std::move(stream), target, [&](BundleFinisher::Outcome&& outcome) {
      ++calls;
      got = std::move(outcome);
    });
    EXPECT_TRUE(DeliverUntil(finisher, [&] { return got.has_value(); }));
    finisher.Deliver();
    EXPECT_EQ(calls, 1) << "each finish is delivered once";
    return got;
  }
};

TEST_F(BundleFinisherTest, AFileDigestedBehindItsWritesEntersTheCacheWhole) {
  BundleFinisher finisher(Web());
  // Pieces of odd sizes, so the worker's steps never line up with them.
  const std::string bytes = NoiseBytes(3 * BundleFinisher::STEP_BYTES + 12345, 7);
  const auto target = TargetFor("whole", bytes);
  const auto stream = OpenStream(finisher, target);
  WriteInPieces(finisher, stream, bytes, 16411);
  const auto outcome = FinishOne(finisher, stream, target);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->succeeded) << outcome->error;
  EXPECT_EQ(ReadFile(target.bundlePath), bytes);
  EXPECT_FALSE(fs::exists(target.partialPath));
}

TEST_F(BundleFinisherTest, WhatWasReadOfAnEmptiedFileDoesNotCount) {
  BundleFinisher finisher(Web());
  const std::string bytes = NoiseBytes(4 * BundleFinisher::STEP_BYTES, 1);
  // Enough that the workers are well into the stale bytes when the file is emptied, as they are
  // with a resumed file whose server then ignores the range.
  const std::string stale = NoiseBytes(32 * BundleFinisher::STEP_BYTES, 2);
  const auto target = TargetFor("again", bytes);
  const auto stream = OpenStream(finisher, target);
  WriteInPieces(finisher, stream, stale, BundleFinisher::STEP_BYTES);
  // A server that ignored the range: the file starts again.
  finisher.Emptied(*stream);
  ASSERT_EQ(::ftruncate(stream->Fd(), 0), 0);
  WriteInPieces(finisher, stream, bytes, 20000);
  const auto outcome = FinishOne(finisher, stream, target);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->succeeded) << outcome->error;
  EXPECT_EQ(ReadFile(target.bundlePath), bytes);
}

TEST_F(BundleFinisherTest, WrongBytesAreThrownAwayAndAShortFileIsKept) {
  BundleFinisher finisher(Web());
  const std::string bytes = NoiseBytes(BundleFinisher::STEP_BYTES + 999, 3);

  std::string other = bytes;
  other[other.size() / 2] ^= 0x40;
  const auto wrongTarget = TargetFor("wrong", bytes);
  const auto wrong = OpenStream(finisher, wrongTarget);
  WriteInPieces(finisher, wrong, other, 30000);
  const auto mismatch = FinishOne(finisher, wrong, wrongTarget);
  ASSERT_TRUE(mismatch);
  EXPECT_FALSE(mismatch->succeeded);
  EXPECT_THAT(mismatch->error, HasSubstr("SHA-256 mismatch: the file has " + Sha256::Hex(other)));
  EXPECT_FALSE(fs::exists(wrongTarget.bundlePath));
  EXPECT_FALSE(fs::exists(wrongTarget.partialPath)) << "bytes that cannot be the bundle are not kept";

  const auto shortTarget = TargetFor("short", bytes);
  const auto cut = OpenStream(finisher, shortTarget);
  WriteInPieces(finisher, cut, bytes.substr(0, 5000), 5000);
  const auto shorter = FinishOne(finisher, cut, shortTarget);
  ASSERT_TRUE(shorter);
  EXPECT_FALSE(shorter->succeeded);
  EXPECT_THAT(shorter->error, HasSubstr("has 5000 bytes, the catalog says " + std::to_string(bytes.size())));
  EXPECT_FALSE(fs::exists(shortTarget.bundlePath));
  EXPECT_EQ(fs::file_size(shortTarget.partialPath), 5000u) << "a short file is only unfinished";
}

TEST_F(BundleFinisherTest, OutcomesArriveOnlyInDeliver) {
  BundleFinisher finisher(Web());
  const std::string bytes = NoiseBytes(70000, 4);
  const auto target = TargetFor("later", bytes);
  const auto stream = OpenStream(finisher, target);
  WriteInPieces(finisher, stream, bytes, 70000);
  int calls = 0;
  finisher.Submit(stream, target, [&calls](BundleFinisher::Outcome&&) { ++calls; });
  EXPECT_EQ(finisher.Pending(), 1u);
  // The worker renames the file before it posts the outcome: once it is there, only Deliver is
  // missing.
  for (int i = 0; i < 2000 && !fs::exists(target.bundlePath); ++i) Web().WaitForActivity(20);
  ASSERT_TRUE(fs::exists(target.bundlePath));
  // An ended finish that only waits for Deliver no longer counts as work: the downloader's
  // backlog does not hold new transfers back for it until the next frame.
  for (int i = 0; i < 2000 && finisher.InWork() != 0; ++i) Web().WaitForActivity(20);
  EXPECT_EQ(finisher.InWork(), 0u);
  EXPECT_EQ(finisher.Pending(), 1u);
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(DeliverUntil(finisher, [&] { return calls == 1; }));
  EXPECT_EQ(finisher.Pending(), 0u);
  EXPECT_EQ(finisher.InWork(), 0u);
  finisher.Deliver();
  EXPECT_EQ(calls, 1);
}

TEST_F(BundleFinisherTest, GoingAwayWithFinishesInFlightRunsNoCompletionAndLeavesEveryFileWholeSomewhere) {
  WebService& web = Web();  // its own descriptors are there before the count
  const std::size_t descriptors = OpenDescriptors();
  constexpr int COUNT = 12;
  std::vector<std::string> contents;
  std::vector<BundleFinisher::Target> targets;
  auto calls = std::make_shared<int>(0);
  {
    BundleFinisher finisher(web);
    for (int i = 0; i < COUNT; ++i) {
      contents.push_back(NoiseBytes(2 * BundleFinisher::STEP_BYTES + 100, static_cast<std::uint32_t>(10 + i)));
      targets.push_back(TargetFor("b" + std::to_string(i), contents.back()));
      auto stream = OpenStream(finisher, targets.back());
      WriteInPieces(finisher, stream, contents.back(), 65536);
      // Each completion holds something of its own, so that a leak or a double free shows.
      finisher.Submit(std::move(stream), targets.back(),
                      [calls, owned = std::make_shared<std::string>(contents.back())](BundleFinisher::Outcome&&) { ++*calls; });
    }
    // Streams written and dropped without a submit, some of them still being digested.
    for (int i = 0; i < 3; ++i) {
      auto target = TargetFor("dropped" + std::to_string(i), contents[0]);
      auto stream = OpenStream(finisher, target);
      WriteInPieces(finisher, stream, contents[0], 65536);
      finisher.Abandon(*stream);
    }
    // Gone at once: most finishes are still queued or running.
  }
  EXPECT_EQ(*calls, 0) << "no completion runs once the finisher is gone";
  EXPECT_EQ(calls.use_count(), 1) << "the completions were destroyed";
  EXPECT_EQ(OpenDescriptors(), descriptors) << "every partial file was closed";
  for (int i = 0; i < COUNT; ++i) {
    SCOPED_TRACE(targets[static_cast<std::size_t>(i)].bundlePath);
    const auto& target = targets[static_cast<std::size_t>(i)];
    const bool cached = fs::exists(target.bundlePath);
    EXPECT_NE(cached, fs::exists(target.partialPath)) << "in the cache or still partial, never both or neither";
    EXPECT_EQ(ReadFile(cached ? target.bundlePath : target.partialPath), contents[static_cast<std::size_t>(i)]);
  }
}

// When the frame thread's submit comes, relative to the finish the transfer started ahead.
enum class SubmitComes { RightAfter, AfterTheFinishEnded, WhileTheFinishIsHeld };

TEST_F(BundleFinisherTest, BytesHandedOverAndFinishedAheadEnterTheCacheWholeWheneverTheSubmitComes) {
  BundleFinisher finisher(Web());
  BundleCache cache(CacheDir().string());
  const std::string bytes = NoiseBytes(3 * BundleFinisher::STEP_BYTES + 12345, 21);
  for (const SubmitComes when : {SubmitComes::RightAfter, SubmitComes::AfterTheFinishEnded, SubmitComes::WhileTheFinishIsHeld}) {
    const int index = static_cast<int>(when);
    SCOPED_TRACE(index);
    const auto target = TargetFor("ahead" + std::to_string(index), bytes);
    // A stale partial file, longer than the bundle: the file the worker makes starts empty.
    const std::string stale = NoiseBytes(bytes.size() + 5000, 99);
    WriteFile(target.partialPath, stale);
    const bool held = when == SubmitComes::WhileTheFinishIsHeld;
    finisher.SetHeldForTesting(held);
    const auto stream = finisher.OpenLater(target.partialPath, cache);
    // Pieces of odd sizes, so the worker's steps never line up with them.
    AppendInPieces(finisher, stream, bytes, 16411);
    finisher.FinishAhead(stream, target);
    // The worker renames the file before it keeps the outcome for the submit.
    if (when == SubmitComes::AfterTheFinishEnded) {
      ASSERT_TRUE(WaitFor([&] { return fs::exists(target.bundlePath); }));
    }
    int calls = 0;
    std::optional<BundleFinisher::Outcome> got;
    finisher.Submit(stream, target, [&](BundleFinisher::Outcome&& outcome) {
      ++calls;
      got = std::move(outcome);
    });
    EXPECT_EQ(calls, 0) << "a completion runs only in Deliver";
    EXPECT_EQ(finisher.Pending(), 1u);
    if (held) {
      finisher.Deliver();
      EXPECT_EQ(calls, 0);
      EXPECT_FALSE(fs::exists(target.bundlePath));
      EXPECT_EQ(ReadFile(target.partialPath), stale) << "no worker has taken the stream up yet";
      finisher.SetHeldForTesting(false);
    }
    ASSERT_TRUE(DeliverUntil(finisher, [&] { return calls != 0; }));
    finisher.Deliver();
    EXPECT_EQ(calls, 1) << "each finish is delivered once";
    EXPECT_EQ(finisher.Pending(), 0u);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->succeeded) << got->error;
    EXPECT_EQ(ReadFile(target.bundlePath), bytes);
    EXPECT_FALSE(fs::exists(target.partialPath));
  }
}

TEST_F(BundleFinisherTest, AResumedFileIsDigestedFromItsKeptBytesOnThroughTheOnesHandedOver) {
  BundleFinisher finisher(Web());
  const std::string bytes = NoiseBytes(4 * BundleFinisher::STEP_BYTES + 333, 31);
  struct Case {
    const char* name;
    std::size_t kept;  // bytes on the disk when the transfer resumes
    bool spoiled;      // one of them is wrong
  };
  // A kept part shorter than a step is digested when the first bytes are handed over, a longer
  // one as soon as the writer says it is there.
  const Case cases[] = {{"short", 1000, false}, {"long", 2 * BundleFinisher::STEP_BYTES + 7, false},
                        {"spoiled", 2 * BundleFinisher::STEP_BYTES + 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = TargetFor(std::string("resumed-") + c.name, bytes);
    std::string kept = bytes.substr(0, c.kept);
    if (c.spoiled) kept[c.kept / 3] ^= 0x01;
    const auto stream = OpenStream(finisher, target);
    WriteInPieces(finisher, stream, kept, 40000);
    AppendInPieces(finisher, stream, bytes.substr(c.kept), 17389, c.kept);
    finisher.FinishAhead(stream, target);
    const auto outcome = FinishOne(finisher, stream, target);
    ASSERT_TRUE(outcome);
    if (c.spoiled) {
      EXPECT_FALSE(outcome->succeeded);
      EXPECT_THAT(outcome->error, HasSubstr("SHA-256 mismatch: the file has " + Sha256::Hex(kept + bytes.substr(c.kept))));
      EXPECT_FALSE(fs::exists(target.bundlePath));
      EXPECT_FALSE(fs::exists(target.partialPath)) << "bytes that cannot be the bundle are not kept";
    } else {
      ASSERT_TRUE(outcome->succeeded) << outcome->error;
      EXPECT_EQ(ReadFile(target.bundlePath), bytes);
      EXPECT_FALSE(fs::exists(target.partialPath));
    }
  }
}

TEST_F(BundleFinisherTest, AbandonLeavesEveryByteHandedOverInThePartialFile) {
  BundleFinisher finisher(Web());
  BundleCache cache(CacheDir().string());
  const std::string bytes = NoiseBytes(2 * BundleFinisher::STEP_BYTES + 4321, 41);
  // Held: no worker takes the streams up, so every byte handed over is still queued at Abandon.
  finisher.SetHeldForTesting(true);
  const auto laterTarget = TargetFor("abandoned-later", bytes);
  const auto later = finisher.OpenLater(laterTarget.partialPath, cache);
  AppendInPieces(finisher, later, bytes, 9973);
  ASSERT_FALSE(fs::exists(laterTarget.partialPath));
  finisher.Abandon(*later);
  EXPECT_EQ(ReadFile(laterTarget.partialPath), bytes) << "made by Abandon, every byte at its place";

  // A resumed file: the queued bytes follow the kept ones.
  const std::size_t kept = 5000;
  const auto resumedTarget = TargetFor("abandoned-resumed", bytes);
  const auto resumed = OpenStream(finisher, resumedTarget);
  WriteInPieces(finisher, resumed, bytes.substr(0, kept), kept);
  AppendInPieces(finisher, resumed, bytes.substr(kept), 9973, kept);
  finisher.Abandon(*resumed);
  EXPECT_EQ(ReadFile(resumedTarget.partialPath), bytes);

  // Not held: a worker may be writing the stream when Abandon comes. Abandon waits for it, and
  // between them every byte is written.
  finisher.SetHeldForTesting(false);
  const auto busyTarget = TargetFor("abandoned-busy", bytes);
  const auto busy = finisher.OpenLater(busyTarget.partialPath, cache);
  AppendInPieces(finisher, busy, bytes, 9973);
  finisher.Abandon(*busy);
  EXPECT_EQ(ReadFile(busyTarget.partialPath), bytes);

  for (const auto* target : {&laterTarget, &resumedTarget, &busyTarget}) {
    EXPECT_FALSE(fs::exists(target->bundlePath)) << "an abandoned stream is never finished";
  }
}

TEST_F(BundleFinisherTest, GoingAwayWithBytesStillQueuedWritesThemAllAndRunsNoCompletion) {
  WebService& web = Web();  // its own descriptors are there before the count
  BundleCache cache(CacheDir().string());
  const std::size_t descriptors = OpenDescriptors();
  constexpr int COUNT = 6;
  constexpr std::size_t KEPT = 3000;  // on the disk before the opened streams resume
  std::vector<std::string> contents;
  std::vector<BundleFinisher::Target> targets;
  auto calls = std::make_shared<int>(0);
  {
    BundleFinisher finisher(web);
    finisher.SetHeldForTesting(true);
    for (int i = 0; i < COUNT; ++i) {
      contents.push_back(NoiseBytes(BundleFinisher::STEP_BYTES + 777 * static_cast<std::size_t>(i) + 1,
                                    static_cast<std::uint32_t>(50 + i)));
      targets.push_back(TargetFor("left" + std::to_string(i), contents.back()));
      // Made by the finisher, or opened and resumed.
      const bool later = i % 2 == 0;
      const std::size_t from = later ? 0 : KEPT;
      auto stream = later ? finisher.OpenLater(targets.back().partialPath, cache) : OpenStream(finisher, targets.back());
      if (!later) WriteInPieces(finisher, stream, contents.back().substr(0, KEPT), KEPT);
      AppendInPieces(finisher, stream, contents.back().substr(from), 10007, from);
      // Most have every byte in and their finish submitted; the others are still being received.
      if (i % 3 != 2) {
        finisher.FinishAhead(stream, targets.back());
        finisher.Submit(std::move(stream), targets.back(),
                        [calls, owned = std::make_shared<std::string>(contents.back())](BundleFinisher::Outcome&&) { ++*calls; });
      }
    }
    finisher.Deliver();
  }
  EXPECT_EQ(*calls, 0) << "no completion runs once the finisher is gone";
  EXPECT_EQ(calls.use_count(), 1) << "the completions were destroyed";
  EXPECT_EQ(OpenDescriptors(), descriptors) << "every partial file was closed";
  for (int i = 0; i < COUNT; ++i) {
    const auto& target = targets[static_cast<std::size_t>(i)];
    SCOPED_TRACE(target.partialPath);
    EXPECT_FALSE(fs::exists(target.bundlePath)) << "held: no finish began";
    ASSERT_TRUE(fs::exists(target.partialPath));
    EXPECT_EQ(ReadFile(target.partialPath), contents[static_cast<std::size_t>(i)]);
  }
}

TEST_F(BundleFinisherTest, AStreamWhoseFileCannotBeMadeOrWrittenFailsAndItsFinishSaysWhy) {
  BundleFinisher finisher(Web());
  BundleCache cache(CacheDir().string());
  const std::string bytes = NoiseBytes(50000, 61);
  // A plain file where a folder is expected.
  WriteFile(Partial() / "plain", "x");
  // A link into a folder that does not exist, outside the cache's folders: making those again
  // does not help.
  const fs::path nowhere = DataDir().parent_path() / "nowhere";
  fs::create_symlink(nowhere / "x.part", Partial() / "dangling.part");
  // A file the stream can read and not write.
  WriteFile(Partial() / "readonly.part", "");
  struct Case {
    std::string path;
    bool later;  // made by the finisher, or opened (read-only) here
    std::string says;
    bool notMade;
  };
  const std::string underPlain = (Partial() / "plain" / "x.part").string();
  const std::string dangling = (Partial() / "dangling.part").string();
  const std::string readonly = (Partial() / "readonly.part").string();
  const Case cases[] = {
      {underPlain, true, "cannot open '" + underPlain + "': ", true},
      {dangling, true, "cannot open '" + dangling + "': ", true},
      {readonly, false, "cannot write the partial file: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto target = TargetFor("unmade", bytes);
    target.partialPath = c.path;
    std::shared_ptr<BundleFinisher::Stream> stream;
    if (c.later) {
      stream = finisher.OpenLater(c.path, cache);
    } else {
      UniqueFd file(::open(c.path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(file);
      stream = finisher.Open(std::move(file));
    }
    EXPECT_FALSE(stream->Failed());
    AppendInPieces(finisher, stream, bytes, 20000);
    ASSERT_TRUE(WaitFor([&] { return stream->Failed(); }));
    bool notMade = !c.notMade;
    const std::string why = finisher.FailureOf(*stream, &notMade);
    EXPECT_THAT(why, HasSubstr(c.says));
    EXPECT_EQ(notMade, c.notMade);
    finisher.FinishAhead(stream, target);
    const auto outcome = FinishOne(finisher, stream, target);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->succeeded);
    EXPECT_EQ(outcome->error, why);
    EXPECT_FALSE(fs::exists(target.bundlePath));
  }
  EXPECT_FALSE(fs::exists(nowhere)) << "nothing was made outside the cache's folders";
  EXPECT_EQ(fs::file_size(readonly), 0u);
}

TEST_F(BundleFinisherTest, AFileCutUnderTheWriterStopsItAndLateBytesAreRefused) {
  BundleFinisher finisher(Web());
  const std::string bytes = NoiseBytes(40000, 71);
  const auto target = TargetFor("cut", bytes);
  const auto stream = OpenStream(finisher, target);
  // Kept bytes shorter than a step: digested only once the next ones come, by which time another
  // hand has cut the file.
  WriteInPieces(finisher, stream, bytes.substr(0, 1000), 1000);
  ASSERT_EQ(::ftruncate(stream->Fd(), 500), 0);
  finisher.Append(stream, bytes.substr(1000, 20000), 1000);
  ASSERT_TRUE(WaitFor([&] { return stream->Failed(); })) << "the transfer is told to stop at once";
  EXPECT_THAT(finisher.FailureOf(*stream), HasSubstr("got shorter"));
  finisher.Abandon(*stream);
  EXPECT_THROW(finisher.Append(stream, bytes.substr(21000), 21000), std::logic_error)
      << "nobody would write bytes handed over after the stream was abandoned";
}

}  // namespace
