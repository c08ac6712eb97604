// The longest frame while a burst of 1,000 error lines is posted to a log collector on 127.0.0.1,
// one post per line through the web pump's bounded connections.
//
//   BM_ErrorBurst     1,000 errors logged on the frame thread, then frames until every post is
//                     done; the time reported is the longest single frame (manual time)
//   BM_WarningBurst   baseline: the same loop with 1,000 warnings, which are handled by the log
//                     hook but never posted
//
//   BM_SilentBurst/N  N errors logged in one frame to a collector on 127.0.0.1 that takes the
//                     connections and never answers, then 120 frames of a chatty widget (one error a
//                     frame); the time reported is the longest frame
//   BM_SilentWarnings/N  baseline: the same with warnings, which nothing keeps
//
// Counters: burst_frame_ms (the frame that starts the posts), frames (until all are answered),
// posts (received by the collector in that iteration); for the silent collector heap_kb (heap in
// use after the frames, over what it was before the burst), waiting (lines still queued) and
// after_ms (the longest of the frames after the burst). At the
// end the longest frames are printed against a 60 fps frame budget, the ratio of the two
// benchmarks, and the silent collector's heap and longest frame for each N against its baseline.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "device/COutLogManager.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/web/WebService.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/SilentHttpPeer.h"

namespace {

constexpr int kLines = 1000;

LogCollector& Collector() {
  static LogCollector collector;
  return collector;
}

void Burst(benchmark::State& state, LogType type) {
  Log::SetConsoleOutput(nullptr);
  test_support::ShellSettings().Set("log-collector", Collector().Url());
  double longestOverall = 0;
  double burstFrame = 0;
  int frames = 0;
  std::size_t posts = 0;
  for (auto _ : state) {
    TestEngine t;
    COutLogManager::Instance()->RegLogEvent();
    t.Step();
    const std::size_t before = Collector().Count();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kLines; ++i) Log::Write(type, "burst line " + std::to_string(i));
    t.Step();
    double longest = std::chrono::duration<double>(Clock::now() - start).count();
    burstFrame = longest;
    frames = 1;
    WebService& web = t.engine->Service<WebService>();
    while (web.TransferCount() > 0 && frames < 100000) {
      web.WaitForActivity(5);  // between frames, not part of any
      const Clock::time_point frameStart = Clock::now();
      t.Step();
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - frameStart).count());
      ++frames;
    }
    posts = Collector().Count() - before;
    longestOverall = std::max(longestOverall, longest);
    state.SetIterationTime(longest);
  }
  state.counters["burst_frame_ms"] = burstFrame * 1000;
  state.counters["frames"] = frames;
  state.counters["posts"] = static_cast<double>(posts);
  state.counters["longest_ms"] = longestOverall * 1000;
  test_support::ShellSettings().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

void BM_ErrorBurst(benchmark::State& state) { Burst(state, LogType::Error); }
void BM_WarningBurst(benchmark::State& state) { Burst(state, LogType::Warning); }

BENCHMARK(BM_ErrorBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WarningBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);


std::size_t HeapInUse() { return mallinfo2().uordblks; }

void Silent(benchmark::State& state, LogType type) {
  static test_support::SilentHttpPeer silent;
  Log::SetConsoleOutput(nullptr);
  test_support::ShellSettings().Set("log-collector", silent.Url("/log"));
  const auto lines = static_cast<int>(state.range(0));
  double heapKb = 0;
  double longestOverall = 0;
  double chattyOverall = 0;  // the longest of the frames after the burst
  std::size_t waiting = 0;
  for (auto _ : state) {
    TestEngine t;
    COutLogManager* manager = COutLogManager::Instance();
    manager->RegLogEvent();
    t.Step();
    const std::size_t before = HeapInUse();
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < lines; ++i) Log::Write(type, "burst line " + std::to_string(i));
    t.Step();
    double longest = std::chrono::duration<double>(Clock::now() - start).count();
    double chatty = 0;
    for (int frame = 0; frame < 120; ++frame) {
      start = Clock::now();
      Log::Write(type, "scroll step " + std::to_string(frame));
      t.Step(1.0 / 60);
      chatty = std::max(chatty, std::chrono::duration<double>(Clock::now() - start).count());
    }
    chattyOverall = std::max(chattyOverall, chatty);
    longest = std::max(longest, chatty);
    heapKb = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / 1024;
    waiting = manager->PostsWaiting();
    longestOverall = std::max(longestOverall, longest);
    state.SetIterationTime(longest);
  }
  state.counters["heap_kb"] = heapKb;
  state.counters["waiting"] = static_cast<double>(waiting);
  state.counters["longest_ms"] = longestOverall * 1000;
  state.counters["after_ms"] = chattyOverall * 1000;
  test_support::ShellSettings().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

std::map<std::string, double>& HeapOf() {
  static std::map<std::string, double> heap;
  return heap;
}

void BM_SilentBurst(benchmark::State& state) {
  Silent(state, LogType::Error);
  HeapOf()["error/" + std::to_string(state.range(0))] = state.counters["heap_kb"];
}
void BM_SilentWarnings(benchmark::State& state) {
  Silent(state, LogType::Warning);
  HeapOf()["warning/" + std::to_string(state.range(0))] = state.counters["heap_kb"];
}

BENCHMARK(BM_SilentBurst)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SilentWarnings)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  const double errors = reporter.Mean("BM_ErrorBurst/iterations:5/manual_time");
  const double warnings = reporter.Mean("BM_WarningBurst/iterations:5/manual_time");
  if (errors > 0) std::printf("longest frame of a 1,000-error burst: %.2f ms (60 fps budget 16.67 ms)\n", errors);
  if (errors > 0 && warnings > 0) std::printf("ratio error burst / warning burst: %.2f\n", errors / warnings);
  for (const char* n : {"1000", "10000", "100000"}) {
    const double burst = reporter.Mean(std::string("BM_SilentBurst/") + n + "/iterations:3/manual_time");
    const double base = reporter.Mean(std::string("BM_SilentWarnings/") + n + "/iterations:3/manual_time");
    if (burst <= 0 || base <= 0) continue;
    std::printf("silent collector, %6s errors: heap +%.0f KiB (warnings +%.0f KiB), longest frame %.2f ms (warnings %.2f ms, ratio %.2f)\n",
                n, HeapOf()[std::string("error/") + n], HeapOf()[std::string("warning/") + n], burst, base, burst / base);
  }
  return 0;
}
