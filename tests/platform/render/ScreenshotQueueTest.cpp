// Screenshots written on their own thread: every picture handed over is written, in order and
// numbered in order, or dropped with a warning and counted; none is lost silently.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Texture.h"
#include "platform/render/ScreenshotQueue.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder. Tests that submit many pictures don't assume how fast the
// writing thread is: they record what Submit accepted and derive the expected files and counts
// from that.
class ScreenshotQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the path, so it is emptied both before and after each one.
    folder_ = fs::temp_directory_path() / ("screenshot-queue-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A 64x32 picture filled with `shade`, so each file says which submit it came from.
  static std::unique_ptr<Texture> Picture(int shade) {
    std::vector<std::uint8_t> rgba(64 * 32 * 4, static_cast<std::uint8_t>(shade));
    // Bytes 3, 7, 11 and so on are alpha. They become opaque while red, green and blue keep the
    // shade, so channel 0 of any pixel gives the shade back.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return std::make_unique<Texture>(64, 32, std::move(rgba));
  }
  // A directory iterator gives no fixed order, hence the sort; the four-digit prefix makes text
  // order the same as number order. It throws when the folder is missing, so a call also requires
  // that the queue has made it.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(ScreenshotQueueTest, EveryPictureIsWrittenInOrderOrDroppedWithAWarning) {
  LogCapture log;
  std::vector<int> accepted;
  {
    // Room for three against 40 quick submits: which ones are dropped depends on timing, so only
    // the totals are fixed.
    ScreenshotQueue queue(folder_, 3);
    for (int i = 0; i < 40; ++i) {
      // The largest shade is 39 * 5 = 195, which still fits a byte, so every submit has a distinct
      // shade.
      if (queue.Submit(Picture(i * 5), "shot-" + std::to_string(i))) accepted.push_back(i);
    }
    // The counters are compared only after the flush, when no accepted picture is still on its way
    // to disk.
    queue.Flush();
    EXPECT_EQ(queue.written() + queue.dropped(), 40u);
    EXPECT_EQ(queue.written(), accepted.size());
  }
  ASSERT_FALSE(accepted.empty()) << "the first picture always finds room";
  EXPECT_EQ(accepted.front(), 0);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), accepted.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    char number[24];
    std::snprintf(number, sizeof number, "%04zu", n);
    // The prefix counts written pictures, not submits. If 0, 1, 2 and 7 were accepted, the fourth
    // file is 0003-shot-7.png and its red value is 35.
    EXPECT_EQ(names[n], std::string(number) + "-shot-" + std::to_string(accepted[n]) + ".png");
    const auto back = Texture::DecodePng(render_test::ReadAll(folder_ / names[n]));
    EXPECT_EQ(render_test::Channel(back->PixelAt(10, 10), 0), accepted[n] * 5) << names[n];
  }
  const std::vector<std::string> lines = log.Lines();
  const auto drops = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("warning: screenshot 'shot-") == 0 && line.find("' dropped: 3 pictures are still being written") !=
                                                              std::string::npos;
  });
  EXPECT_EQ(static_cast<std::size_t>(drops), 40 - accepted.size());
}

TEST_F(ScreenshotQueueTest, WithNoRoomEveryPictureIsDroppedAndCounted) {
  LogCapture log;
  ScreenshotQueue queue(folder_, 0);
  // The warning shows the name as made fit for a file: each slash becomes an underscore and dots
  // stay, so "a/../../b" is reported as "a_.._.._b".
  EXPECT_FALSE(queue.Submit(Picture(1), "a/../../b"));
  EXPECT_FALSE(queue.Submit(Picture(2), "c"));
  queue.Flush();
  EXPECT_EQ(queue.dropped(), 2u);
  EXPECT_EQ(queue.written(), 0u);
  EXPECT_TRUE(Names().empty());
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "warning: screenshot 'a_.._.._b' dropped: 0 pictures are still being written (1 dropped so far)");
  EXPECT_EQ(lines[1], "warning: screenshot 'c' dropped: 0 pictures are still being written (2 dropped so far)");
}

TEST_F(ScreenshotQueueTest, PicturesStillWaitingAreWrittenBeforeTheQueueEnds) {
  {
    // Room for all 16 means none can be refused even if nothing has been written yet. There is no
    // Flush: the closing brace destroys the queue, and that alone has to finish the waiting
    // pictures.
    ScreenshotQueue queue(folder_, 16);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(queue.Submit(Picture(i), "frame-" + std::to_string(i)));
  }
  EXPECT_EQ(Names().size(), 16u);
}

}  // namespace

namespace {

TEST_F(ScreenshotQueueTest, APictureThatMustBeKeptWaitsForRoomInsteadOfBeingDropped) {
  LogCapture log;
  {
    ScreenshotQueue queue(folder_, 1);
    // The third argument marks a picture that must be kept. With room for one, later submits have
    // to wait for the writer, yet each must still return true.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(queue.Submit(Picture(i), "stage-" + std::to_string(i), true));
    ScreenshotQueue none(folder_ / "none", 0);
    EXPECT_TRUE(none.Submit(Picture(1), "kept", true)) << "even with no room it goes to the writing thread";
    none.Flush();
    EXPECT_EQ(none.written(), 1u);
    queue.Flush();
    EXPECT_EQ(queue.written(), 12u);
    EXPECT_EQ(queue.dropped(), 0u);
  }
  // This subfolder lies inside folder_, so Names would count it as a thirteenth entry.
  fs::remove_all(folder_ / "none");
  EXPECT_EQ(Names().size(), 12u);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
}

}  // namespace
