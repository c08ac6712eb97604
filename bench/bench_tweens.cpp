// Running position tweens against the plainest form of the same work, for 1,000 and 10,000 tweens.
//
//   BM_TweenFrame/N          one engine frame on the manual clock with N enabled tweens (loop
//                            style, so none finishes): the tween system's pass over the running
//                            tweens, each easing its factor and writing its object's local position
//   BM_TweenFrameAmongFinished/N  the same frame with 9 N more tweens on other objects whose Once
//                            runs have finished: what finished tweens cost (nothing, ideally)
//   BM_TweenUpdates/N        the N tweens' frame updates called one by one (UpdateTween), outside
//                            the frame's pass
//   BM_PlainTransformLoop/N  baseline: a loop over the same N transforms writing the same
//                            interpolated positions, the factor advanced by hand
//   BM_FrameWithoutTweens/N  one engine frame over the same N objects with their tweens disabled:
//                            what the frame loop costs by itself
//
// At the end the ratios to the baseline of the same N are printed (lower is better), including
// the frame's cost beyond BM_FrameWithoutTweens, which is what the tweens add to a frame.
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
#include "ui/TweenPosition.h"

namespace {

struct Scene {
  ManualClock* clock = nullptr;
  std::unique_ptr<Engine> engine;
  std::vector<TweenPosition*> tweens;
  std::vector<Transform*> transforms;

  // `count` looping tweens, enabled or not, and `finished` tweens whose Once runs are over.
  Scene(int count, bool enabled, int finished = 0) {
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    engine = std::make_unique<Engine>(std::move(owned));
    for (int i = 0; i < count; ++i) {
      SceneObject* object = SceneObject::Create("Tweened");
      auto* tween = object->AddComponent<TweenPosition>();
      tween->Setfrom({0, 0, 0});
      tween->Setto({100.0f + static_cast<float>(i), 50, 0});
      tween->Setstyle(Tweener::Style::Loop);
      tween->Setduration(2);
      tweens.push_back(tween);
      transforms.push_back(&object->transform());
    }
    for (int i = 0; i < finished; ++i) {
      SceneObject* object = SceneObject::Create("Done");
      auto* tween = object->AddComponent<TweenPosition>();
      tween->Setto({1, 2, 3});
      tween->Setduration(0.01f);
    }
    clock->Advance(0.016);
    engine->RunFrame();  // first-frame steps out of the way; the short Once runs end here
    clock->Advance(0.016);
    engine->RunFrame();
    for (TweenPosition* tween : tweens) tween->SetEnabled(enabled);
  }
};

void Frames(benchmark::State& state, Scene& scene) {
  for (auto _ : state) {
    scene.clock->Advance(0.016);
    scene.engine->RunFrame();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.tweens.size()));
}

void BM_TweenFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), true);
  Frames(state, scene);
}
BENCHMARK(BM_TweenFrame)->Arg(1000)->Arg(10000);

void BM_TweenFrameAmongFinished(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), true, 9 * static_cast<int>(state.range(0)));
  Frames(state, scene);
}
BENCHMARK(BM_TweenFrameAmongFinished)->Arg(1000)->Arg(10000);

void BM_FrameWithoutTweens(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), false);
  Frames(state, scene);
}
BENCHMARK(BM_FrameWithoutTweens)->Arg(1000)->Arg(10000);

void BM_TweenUpdates(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    for (TweenPosition* tween : scene.tweens) tween->UpdateTween();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.tweens.size()));
}
BENCHMARK(BM_TweenUpdates)->Arg(1000)->Arg(10000);

void BM_PlainTransformLoop(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Scene scene(static_cast<int>(count), true);
  std::vector<Vector3> to;
  for (TweenPosition* tween : scene.tweens) to.push_back(tween->to());
  std::vector<float> factors(count, 0.0f);
  const float step = 0.016f / 2;
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      float f = factors[i] + step;
      if (f > 1) f -= 1;
      factors[i] = f;
      scene.transforms[i]->SetLocalPosition(Vector3{0, 0, 0} * (1 - f) + to[i] * f);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(scene.transforms.front()->LocalPosition());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_PlainTransformLoop)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  for (const char* n : {"1000", "10000"}) {
    const std::string suffix = std::string("/") + n;
    const double base = reporter.Mean("BM_PlainTransformLoop" + suffix);
    if (base <= 0) continue;
    for (const char* subject : {"BM_TweenFrame", "BM_TweenFrameAmongFinished", "BM_TweenUpdates"}) {
      const double time = reporter.Mean(subject + suffix);
      if (time > 0) std::printf("ratio %s%s / BM_PlainTransformLoop%s: %.2f\n", subject, suffix.c_str(), suffix.c_str(), time / base);
    }
    const double frame = reporter.Mean("BM_TweenFrame" + suffix);
    const double bare = reporter.Mean("BM_FrameWithoutTweens" + suffix);
    if (frame > 0 && bare > 0) {
      std::printf("ratio (BM_TweenFrame%s - BM_FrameWithoutTweens%s) / BM_PlainTransformLoop%s: %.2f\n", suffix.c_str(),
                  suffix.c_str(), suffix.c_str(), (frame - bare) / base);
    }
  }
  return 0;
}
