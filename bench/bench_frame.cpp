// What an engine frame costs for components that have nothing to do each frame.
//
//   BM_EmptyFrame       one frame on the manual clock with no scene objects (baseline)
//   BM_IdleFrame10k     one frame over 10,000 scene objects, each with its transform and one
//                       component overriding no frame step (the tree unchanged between frames)
//   BM_ChangedFrame10k  the same, with one object toggled active each frame, so the phases
//                       gather their snapshots afresh
//   BM_DestroyInOneFrame/N   N scene objects (each with one component) destroyed in one frame:
//                       the frame with the deferred destruction, per object; 10,000 and 100,000
//                       cost the same per object when destruction is linear
//   BM_DestroyAtEndOfFrame/N the same through script code's destroy, which leaves the objects
//                       live until the end of the frame
//
// At the end the ratios to the empty frame are printed (lower is better).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace {

constexpr int OBJECTS = 10000;

// Holds data only, as most components of a screen do.
class Idle : public Component {
 public:
  int value = 0;
};

struct World {
  ManualClock* clock = nullptr;
  std::unique_ptr<Engine> engine;
  SceneObject* toggled = nullptr;

  explicit World(int objects) {
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    engine = std::make_unique<Engine>(std::move(owned));
    for (int i = 0; i < objects; ++i) {
      SceneObject* object = SceneObject::Create("Idle");
      object->AddComponent<Idle>()->value = i;
      toggled = object;
    }
    Step();  // first-frame steps out of the way
  }
  void Step() {
    clock->Advance(0.016);
    engine->RunFrame();
  }
};

void BM_EmptyFrame(benchmark::State& state) {
  World world(0);
  for (auto _ : state) world.Step();
}
BENCHMARK(BM_EmptyFrame);

void BM_IdleFrame10k(benchmark::State& state) {
  World world(OBJECTS);
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_IdleFrame10k);

void BM_ChangedFrame10k(benchmark::State& state) {
  World world(OBJECTS);
  for (auto _ : state) {
    world.toggled->SetActive(!world.toggled->activeSelf());
    world.Step();
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_ChangedFrame10k);

template <void (Engine::*Destroy)(Object*)>
void DestroyObjectsInOneFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  World world(0);
  std::vector<SceneObject*> doomed;
  doomed.reserve(static_cast<std::size_t>(objects));
  for (auto _ : state) {
    state.PauseTiming();
    doomed.clear();
    for (int i = 0; i < objects; ++i) {
      SceneObject* object = SceneObject::Create("Doomed");
      object->AddComponent<Idle>()->value = i;
      doomed.push_back(object);
    }
    world.Step();
    state.ResumeTiming();
    for (SceneObject* object : doomed) (world.engine.get()->*Destroy)(object);
    world.Step();
  }
  state.SetItemsProcessed(state.iterations() * objects);
}

void BM_DestroyInOneFrame(benchmark::State& state) { DestroyObjectsInOneFrame<&Engine::Destroy>(state); }
BENCHMARK(BM_DestroyInOneFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DestroyAtEndOfFrame(benchmark::State& state) { DestroyObjectsInOneFrame<&Engine::DestroyAtEndOfFrame>(state); }
BENCHMARK(BM_DestroyAtEndOfFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  const double base = reporter.Mean("BM_EmptyFrame");
  for (const char* subject : {"BM_IdleFrame10k", "BM_ChangedFrame10k"}) {
    const double time = reporter.Mean(subject);
    if (time > 0 && base > 0) std::printf("ratio %s / BM_EmptyFrame: %.2f\n", subject, time / base);
  }
  for (const std::string subject : {"BM_DestroyInOneFrame", "BM_DestroyAtEndOfFrame"}) {
    const double small = reporter.Mean(subject + "/10000/iterations:3");
    const double large = reporter.Mean(subject + "/100000/iterations:3");
    if (small > 0 && large > 0) {
      std::printf("ratio per object %s/100000 / %s/10000: %.2f\n", subject.c_str(), subject.c_str(), large / small / 10);
    }
  }
  return 0;
}
