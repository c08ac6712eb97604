// The background task's states: running, finished, cancelled before it ran, failed.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/net/BackgroundTask.h"
#include "tests/support/NetTestSupport.h"

namespace nettest {
namespace {

// Runs BackgroundTask on real threads and checks the status it reports at each stage. Tests that
// must catch Running hold the routine in a loop, on an atomic flag or on the shutdown signal, so
// the state stays put until the test lets go. WaitFor polls for a state that the other thread has
// yet to reach. Routines capture locals by reference, so each test sees its task end before those
// locals go out of scope.
TEST(BackgroundTaskTest, RunsThenFinishes) {
  std::atomic<bool> release{false};
  BackgroundTask task([&](const ShutdownSignal&) {
    while (!release) std::this_thread::yield();
  }, CancellationToken());
  EXPECT_EQ(task.Status(), TaskStatus::Created);
  task.Start();
  ASSERT_TRUE(WaitFor([&] { return task.Status() == TaskStatus::Running; }));
  // Dispose and a second Start both throw while the routine runs; Dispose is accepted below, once
  // the task has completed.
  EXPECT_THROW(task.Dispose(), std::logic_error);
  EXPECT_THROW(task.Start(), std::logic_error);
  release = true;
  ASSERT_TRUE(WaitFor([&] { return task.Status() == TaskStatus::RanToCompletion; }));
  EXPECT_TRUE(task.IsCompleted());
  task.Dispose();
}

TEST(BackgroundTaskTest, ATokenCancelledBeforeItRunsStopsIt_OnceRunningItIsIgnored) {
  CancellationTokenSource early;
  early.Cancel();
  bool ran = false;
  BackgroundTask cancelled([&](const ShutdownSignal&) { ran = true; }, early.Token());
  cancelled.Start();
  ASSERT_TRUE(WaitFor([&] { return cancelled.Status() == TaskStatus::Canceled; }));
  EXPECT_FALSE(ran);

  CancellationTokenSource late;
  std::atomic<bool> release{false};
  BackgroundTask running([&](const ShutdownSignal&) {
    while (!release) std::this_thread::yield();
  }, late.Token());
  running.Start();
  ASSERT_TRUE(WaitFor([&] { return running.Status() == TaskStatus::Running; }));
  // The token counts only until the routine starts, so a late Cancel leaves the task Running and
  // it ends as RanToCompletion, not Canceled.
  late.Cancel();
  EXPECT_EQ(running.Status(), TaskStatus::Running);
  release = true;
  ASSERT_TRUE(WaitFor([&] { return running.IsCompleted(); }));
  EXPECT_EQ(running.Status(), TaskStatus::RanToCompletion);
}

TEST(BackgroundTaskTest, AnErrorEndsItFailedWithTheText) {
  BackgroundTask task([](const ShutdownSignal&) { throw std::runtime_error("pass failed"); }, CancellationToken());
  task.Start();
  ASSERT_TRUE(WaitFor([&] { return task.Status() == TaskStatus::Faulted; }));
  EXPECT_EQ(task.Error(), "pass failed");
  EXPECT_STREQ(TaskStatusName(task.Status()), "failed");
}

TEST(BackgroundTaskTest, ShutdownStopsARoutineThatOnlyWatchesTheShutdownSignal) {
  BackgroundTask task([](const ShutdownSignal& shutdown) {
    while (!shutdown.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, CancellationToken());
  task.Start();
  ASSERT_TRUE(WaitFor([&] { return task.Status() == TaskStatus::Running; }));
  BackgroundTask::ShutdownAll();  // returns only once the thread has ended
  // The routine left its loop and returned normally, which counts as completion even though
  // shutdown caused it.
  EXPECT_EQ(task.Status(), TaskStatus::RanToCompletion);
  // Tasks started afterwards run again.
  std::atomic<bool> ran{false};
  BackgroundTask next([&](const ShutdownSignal&) { ran = true; }, CancellationToken());
  next.Start();
  ASSERT_TRUE(WaitFor([&] { return next.IsCompleted(); }));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace nettest
