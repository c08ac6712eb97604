// 1,000 running position tweens against the plainest form of the same work.
//
//   BM_TweenFrame           one engine frame on the manual clock with 1,000 enabled tweens (loop
//                           style, so none finishes): the frame loop's ticks, each easing its
//                           factor and writing its object's local position
//   BM_TweenUpdates         the 1,000 tweens' frame updates called directly, without the frame loop
//   BM_PlainTransformLoop   baseline: a loop over the same 1,000 transforms writing the same
//                           interpolated positions, the factor advanced by hand
//   BM_FrameWithoutTweens   one engine frame over the same 1,000 objects with their tweens
//                           disabled: what the frame loop costs by itself
//
// At the end the ratios to the baseline are printed (lower is better), including the frame's
// cost beyond BM_FrameWithoutTweens, which is what the tweens add to a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "ui/TweenPosition.h"

namespace {

constexpr int TWEENS = 1000;

struct Scene {
  ManualClock* clock = nullptr;
  std::unique_ptr<Engine> engine;
  std::vector<TweenPosition*> tweens;
  std::vector<Transform*> transforms;

  explicit Scene(bool enabled = true) {
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    engine = std::make_unique<Engine>(std::move(owned));
    for (int i = 0; i < TWEENS; ++i) {
      SceneObject* object = SceneObject::Create("Tweened");
      auto* tween = object->AddComponent<TweenPosition>();
      tween->Setfrom({0, 0, 0});
      tween->Setto({100.0f + static_cast<float>(i), 50, 0});
      tween->Setstyle(Tweener::Style::Loop);
      tween->Setduration(2);
      tweens.push_back(tween);
      transforms.push_back(&object->transform());
    }
    clock->Advance(0.016);
    engine->RunFrame();  // first-frame steps out of the way
    for (TweenPosition* tween : tweens) tween->SetEnabled(enabled);
  }
};

void BM_TweenFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.clock->Advance(0.016);
    scene.engine->RunFrame();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * TWEENS);
}
BENCHMARK(BM_TweenFrame);

void BM_FrameWithoutTweens(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    scene.clock->Advance(0.016);
    scene.engine->RunFrame();
  }
  state.SetItemsProcessed(state.iterations() * TWEENS);
}
BENCHMARK(BM_FrameWithoutTweens);

void BM_TweenUpdates(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (TweenPosition* tween : scene.tweens) tween->UpdateTween();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * TWEENS);
}
BENCHMARK(BM_TweenUpdates);

void BM_PlainTransformLoop(benchmark::State& state) {
  Scene scene;
  std::vector<Vector3> to;
  for (TweenPosition* tween : scene.tweens) to.push_back(tween->to());
  std::vector<float> factors(TWEENS, 0.0f);
  const float step = 0.016f / 2;
  for (auto _ : state) {
    for (int i = 0; i < TWEENS; ++i) {
      float f = factors[i] + step;
      if (f > 1) f -= 1;
      factors[i] = f;
      scene.transforms[i]->SetLocalPosition(Vector3{0, 0, 0} * (1 - f) + to[i] * f);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * TWEENS);
}
BENCHMARK(BM_PlainTransformLoop);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  const double base = reporter.Mean("BM_PlainTransformLoop");
  for (const char* subject : {"BM_TweenFrame", "BM_TweenUpdates"}) {
    const double time = reporter.Mean(subject);
    if (time > 0 && base > 0) std::printf("ratio %s / BM_PlainTransformLoop: %.2f\n", subject, time / base);
  }
  const double frame = reporter.Mean("BM_TweenFrame");
  const double bare = reporter.Mean("BM_FrameWithoutTweens");
  if (frame > 0 && bare > 0 && base > 0) {
    std::printf("ratio (BM_TweenFrame - BM_FrameWithoutTweens) / BM_PlainTransformLoop: %.2f\n", (frame - bare) / base);
  }
  return 0;
}
