// The longest frame while a burst of 1,000 error lines is posted to a log collector on 127.0.0.1,
// one post per line through the web pump's bounded connections.
//
//   BM_ErrorBurst     1,000 errors logged on the frame thread, then frames until every post is
//                     done; the time reported is the longest single frame (manual time)
//   BM_WarningBurst   baseline: the same loop with 1,000 warnings, which are handled by the log
//                     hook but never posted
//
// Counters: burst_frame_ms (the frame that starts the posts), frames (until all are answered),
// posts (received by the collector in that iteration). At the end the longest frames are printed
// against a 60 fps frame budget, and the ratio of the two benchmarks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/RatioReporter.h"
#include "device/COutLogManager.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/web/WebService.h"
#include "tests/core/EngineTestSupport.h"
#include "tests/device/LogCollector.h"

namespace {

constexpr int kLines = 1000;

LogCollector& Collector() {
  static LogCollector collector;
  return collector;
}

void Burst(benchmark::State& state, LogType type) {
  Log::SetConsoleOutput(nullptr);
  Settings::Current().Set("log-collector", Collector().Url());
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
  Settings::Current().Set("log-collector", "");
  Log::SetConsoleOutput(stderr);
}

void BM_ErrorBurst(benchmark::State& state) { Burst(state, LogType::Error); }
void BM_WarningBurst(benchmark::State& state) { Burst(state, LogType::Warning); }

BENCHMARK(BM_ErrorBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WarningBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  const double errors = reporter.Mean("BM_ErrorBurst/iterations:5/manual_time");
  const double warnings = reporter.Mean("BM_WarningBurst/iterations:5/manual_time");
  if (errors > 0) std::printf("longest frame of a 1,000-error burst: %.2f ms (60 fps budget 16.67 ms)\n", errors);
  if (errors > 0 && warnings > 0) std::printf("ratio error burst / warning burst: %.2f\n", errors / warnings);
  return 0;
}
