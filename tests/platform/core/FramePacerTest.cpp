// The frame loop's pacing on a manual clock: a sleeper that wakes a little late and frames whose
// work takes time, so that every deadline the loop asks for can be checked against the schedule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/FramePacer.h"

namespace {

// A frame loop whose sleeps advance the manual clock to the deadline plus a wake-up delay.
struct PacedLoop {
  ManualClock clock;
  double wakeDelay = 0;
  std::vector<double> deadlines;  // what each sleep asked for
  std::vector<double> starts;     // when each frame began
  FramePacer pacer;

  explicit PacedLoop(double rate, double delay = 0, double origin = 1000)
      : wakeDelay(delay), pacer(clock, rate, [this](double until) {
          deadlines.push_back(until);
          if (until > clock.Now()) clock.Advance(until - clock.Now());
          clock.Advance(wakeDelay);
        }) {
    clock.Advance(origin);
  }
  // Begins a frame and spends `work` seconds in it.
  void Frame(double work) {
    pacer.WaitForFrame();
    starts.push_back(clock.Now());
    clock.Advance(work);
  }
};

TEST(FramePacer, FramesStartOnTheAbsoluteScheduleWhateverTheWorkAndWakeUpDelay) {
  // Each frame's own work and the late wake-up used to add up: 16.73 ms a frame, 59.5 per second.
  struct Case {
    double rate, work, wakeDelay;
  };
  for (const Case c : {Case{60, 0.005, 0.0004}, Case{60, 0.016, 0.0006}, Case{30, 0.001, 0.002}, Case{144, 0.003, 0.0001}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " fps, work " << c.work << " s, wake-up delay " << c.wakeDelay << " s");
    PacedLoop loop(c.rate, c.wakeDelay);
    const int frames = static_cast<int>(c.rate) * 10;
    for (int i = 0; i <= frames; ++i) loop.Frame(c.work);
    ASSERT_EQ(loop.deadlines.size(), static_cast<std::size_t>(frames)) << "every frame after the first waited";
    for (int k = 1; k <= frames; ++k) {
      ASSERT_NEAR(loop.deadlines[k - 1], 1000 + k / c.rate, 1e-9) << "frame " << k;
    }
    for (int k = 1; k <= frames; ++k) {
      ASSERT_NEAR(loop.starts[k], 1000 + k / c.rate + c.wakeDelay, 1e-9) << "the delay does not add up, frame " << k;
    }
    const double elapsed = loop.starts.back() - loop.starts[1];
    EXPECT_NEAR((frames - 1) / elapsed, c.rate, c.rate * 1e-9) << "frames per second of clock time";
    EXPECT_EQ(loop.pacer.SkippedSlots(), 0);
    EXPECT_EQ(loop.pacer.Slot(), frames);
  }
}

TEST(FramePacer, AFrameLateByLessThanAFrameRunsAtOnceAndTheNextIsBackOnSchedule) {
  PacedLoop loop(60);
  for (int i = 0; i < 5; ++i) loop.Frame(0.002);
  loop.Frame(0.025);  // frame 5 overruns into slot 6 (1.5 frames long)
  loop.Frame(0.002);  // frame 6: due already, no sleep
  loop.Frame(0.002);  // frame 7: on schedule again
  ASSERT_EQ(loop.starts.size(), 8u);
  EXPECT_NEAR(loop.starts[6], 1000 + 5 / 60.0 + 0.025, 1e-9) << "ran at once";
  EXPECT_NEAR(loop.starts[7], 1000 + 7 / 60.0, 1e-9);
  EXPECT_EQ(loop.deadlines.size(), 6u) << "frame 6 did not sleep";
  EXPECT_EQ(loop.pacer.SkippedSlots(), 0);
  EXPECT_EQ(loop.pacer.Slot(), 7);
}

TEST(FramePacer, AfterAStallTheMissedSlotsAreSkippedNotBurst) {
  PacedLoop loop(60);
  for (int i = 0; i < 10; ++i) loop.Frame(0.001);
  loop.Frame(0.19);  // frame 10, in slot 10, stalls for 11.4 frame lengths
  const std::size_t sleepsBefore = loop.deadlines.size();
  for (int i = 0; i < 20; ++i) loop.Frame(0.001);
  // The stall ends at 1000 + 10/60 + 0.19, inside slot 21.
  EXPECT_EQ(loop.pacer.SkippedSlots(), 10) << "slots 11 to 20 are gone";
  EXPECT_EQ(loop.deadlines.size(), sleepsBefore + 19) << "one frame ran at once, the rest waited for their slot";
  EXPECT_NEAR(loop.starts[11], 1000 + 10 / 60.0 + 0.19, 1e-9) << "the first frame after the stall runs at once";
  EXPECT_NEAR(loop.starts[12], 1000 + 22 / 60.0, 1e-9) << "the next one waits for its slot";
  for (std::size_t i = 13; i < loop.starts.size(); ++i) {
    EXPECT_NEAR(loop.starts[i], 1000 + (i + 10) / 60.0, 1e-9) << "frame " << i << " on the schedule";
  }
  EXPECT_EQ(loop.pacer.Slot(), 21 + 19);
}

TEST(FramePacer, RateZeroRunsFramesBackToBack) {
  for (const double rate : {0.0, -5.0, std::nan("")}) {
    PacedLoop loop(rate);
    for (int i = 0; i < 50; ++i) loop.Frame(0.001);
    EXPECT_TRUE(loop.deadlines.empty()) << rate;
    EXPECT_EQ(loop.pacer.Slot(), 49);
  }
}

TEST(FramePacer, TheDefaultSleeperWaitsOnTheClockItIsGiven) {
  // A manual clock already past every deadline: the real sleep has nothing left to wait for.
  ManualClock clock;
  FramePacer pacer(clock, 60);
  pacer.WaitForFrame();
  clock.Advance(1.0);
  pacer.WaitForFrame();
  EXPECT_EQ(pacer.Slot(), 60);
  EXPECT_EQ(pacer.SkippedSlots(), 59);
  EXPECT_DOUBLE_EQ(pacer.SlotStart(61), 61 / 60.0);
}

}  // namespace
