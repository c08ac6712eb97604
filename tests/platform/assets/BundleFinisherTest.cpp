// The bundle finisher on its own, with real files and its real worker threads: the verdicts (a
// file digested behind its writes, emptied and written again, wrong or short), delivery only in
// Deliver, and shutdown with finishes queued, in progress and abandoned.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace
