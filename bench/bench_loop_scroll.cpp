// One scroll step of the recycling list (the start index moves by one row) with 100 and with
// 1,000,000 entries, as a ratio in the same run; then the number of clones over 10,000 random
// scroll steps against the pool bound createCount + 2 * (cacheCount / 2).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>

#include "bench/RatioReporter.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "ui/LoopScrollView.h"

namespace {

constexpr float PITCH = 120;  // cell 100 + gap 20; 5 cells per row in a 600-wide view

// A vertical list of 600x600 on a canvas, shown with `count` entries and a filling callback.
struct ListBench {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(std::make_unique<ManualClock>());
  RectTransform* content = nullptr;
  LoopScrollView* view = nullptr;
  std::uint64_t filled = 0;

  explicit ListBench(std::int32_t count) {
    SceneObject* canvas = SceneObject::CreateWith<RectTransform>("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* list = SceneObject::CreateWith<RectTransform>("list", &canvas->transform());
    static_cast<RectTransform&>(list->transform()).SetSizeDelta({600, 600});
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->SetHorizontal(false);
    SceneObject* c = SceneObject::CreateWith<RectTransform>("Content", &list->transform());
    content = static_cast<RectTransform*>(&c->transform());
    content->SetPivot({0, 1});
    scroll->SetContent(content);
    SceneObject* prefab = SceneObject::CreateWith<RectTransform>("cell", &canvas->transform());
    prefab->AddComponent<Image>();
    view = list->AddComponent<LoopScrollView>();
    view->prefabGo = Handle<SceneObject>(prefab);
    view->cellSize = {100, 100};
    view->cellPadding = {20, 20};
    view->Show(count, [this](SceneObject*, std::int32_t index, const std::vector<Value>*) { filled += static_cast<std::uint64_t>(index); },
               std::nullopt, true);
  }
  void ScrollToRow(std::int64_t row) {
    content->SetAnchoredPosition({0, static_cast<float>(row) * PITCH + 1});
    view->OnValueChanged({});
  }
};

// Alternates between two neighbouring rows in the middle of the list: every step changes the
// start index by one row, releases one row of cells and refills one.
void BM_ScrollStep(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  ListBench bench(count);
  const std::int64_t rows = (count + 4) / 5;
  const std::int64_t row = std::max<std::int64_t>(1, rows / 2 - 7);
  bench.ScrollToRow(row);
  bool down = true;
  for (auto _ : state) {
    bench.ScrollToRow(down ? row + 1 : row);
    down = !down;
  }
  benchmark::DoNotOptimize(bench.filled);
  state.counters["cells"] = static_cast<double>(bench.view->GoList().size());
}
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void ReportClones() {
  ListBench bench(1'000'000);
  std::mt19937 random(2024);
  const std::int64_t rows = 200'000;
  std::uniform_int_distribution<std::int64_t> anyRow(-3, rows);
  std::uniform_int_distribution<int> nearby(-3, 3);
  std::int64_t row = 0;
  for (int step = 0; step < 10'000; ++step) {
    row = (step % 4 == 0) ? anyRow(random) : std::clamp<std::int64_t>(row + nearby(random), -3, rows);
    bench.ScrollToRow(row);
  }
  const LoopScrollView& v = *bench.view;
  const std::uint64_t bound = static_cast<std::uint64_t>(v.createCount() + 2 * (v.cacheCount / 2));
  std::printf("clones over 10000 random scroll steps: %llu (createCount %d, cacheCount %d, bound %llu): %s\n",
              static_cast<unsigned long long>(v.cloneCount()), v.createCount(), v.cacheCount,
              static_cast<unsigned long long>(bound), v.cloneCount() <= bound ? "within the bound" : "OVER THE BOUND");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Log::SetConsoleOutput(nullptr);
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double small = reporter.Mean("BM_ScrollStep/100");
  const double large = reporter.Mean("BM_ScrollStep/1000000");
  if (small > 0 && large > 0) std::printf("ratio BM_ScrollStep/1000000 / BM_ScrollStep/100: %.2f\n", large / small);
  ReportClones();
  return 0;
}
