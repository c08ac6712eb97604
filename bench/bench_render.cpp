// Drawing with the software renderer at 1280x720 on one core.
//
//   BM_Clear              baseline: clearing the screen and finishing the frame, nothing drawn
//   BM_LoadingPanel       the update scene's loading panel (title, tips, bar, percentage)
//   BM_LoadingPanelFrame  the same with a new progress every frame: ShowLoadingInfo, the
//                         engine's frame (layout and meshes rebuilt) and the drawing
//   BM_TextLabels200      a screen of 200 text labels
//   BM_TextChange         one label's text changes each frame among glyphs already in the atlas;
//                         counts glyph rasterisations per change (aim: 0)
//   BM_ScreenshotInFrame  baseline for screenshots: the changing loading panel with a picture of
//                         every frame encoded and written on the frame thread
//   BM_ScreenshotQueued   the same frames handing each picture to the screenshot queue (its
//                         thread encodes; pictures that find it full are dropped and counted)
//
// At the end frames per second are printed (aims: loading panel >= 120, 200 labels >= 60) and the
// ratio of each drawing to the clear baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "bench/RatioReporter.h"
#include "flow/CHotFixMgr.h"
#include "flow/UpdateScene.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/FontService.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenshotQueue.h"
#include "platform/render/ScreenshotWriter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// Members are destroyed in reverse order: the renderer first, then the measurer installation,
// which points into the font, then the font, and the engine last. Keep the declarations in this
// order.
struct World {
  ManualClock* clock = nullptr;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FontService> font;
  std::unique_ptr<TextMeasurerInstallation> installed;
  std::unique_ptr<Renderer> renderer;
  World() {
    auto owned = std::make_unique<ManualClock>();
    // The pointer is kept before ownership moves to the engine; it is valid as long as the engine
    // is.
    clock = owned.get();
    engine = std::make_unique<Engine>(std::move(owned));
    // Without a CJK font both font and installed stay empty; the other benchmarks still run, while
    // BM_TextChange skips itself.
    if (auto file = FontFinder::FindCjkFont()) font = std::make_unique<FontService>(*file);
    if (font) installed = std::make_unique<TextMeasurerInstallation>(font.get());
    renderer = Renderer::CreateOffscreen(1280, 720);
  }
  // The destructor body runs before the members go, so the manager is reset while the engine still
  // exists, and nothing it holds reaches the next benchmark's World.
  ~World() { CHotFixMgr::Instance.Reset(); }
  void Step() {
    // A fixed step of 1/60 s makes every frame advance the same time, however long it really took.
    clock->Advance(1.0 / 60);
    engine->RunFrame();
  }
};

void BM_Clear(benchmark::State& state) {
  World w;
  SceneObject::CreateWith<RectTransform>("Canvas")->AddComponent<Canvas>();
  // One frame before the loop gets the first-frame work out of the way, so only drawing is timed.
  w.Step();
  for (auto _ : state) w.renderer->DrawFrame();
  // kIsRate divides the iteration count by the benchmark's duration, which gives frames per
  // second.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

UIHotFixPanel* LoadingScreen() {
  SceneObject* canvas = UpdateScene::BuildCanvas();
  UIHotFixPanel* panel = UpdateScene::BuildLoadingPanel(canvas->transform());
  UpdateScene::BuildPrompt(canvas->transform());
  // The title as the package ships it: a 128 x 32 picture stretched over its rect.
  return panel;
}

void BM_LoadingPanel(benchmark::State& state) {
  World w;
  UIHotFixPanel* panel = LoadingScreen();
  // The library may call this function several times, each with a new World. The texture and
  // sprite are static so that they outlive every panel that refers to them through a handle. The
  // picture takes 4 bytes a pixel, 16,384 in all.
  static Texture title(128, 32, std::vector<std::uint8_t>(128 * 32 * 4, 200));
  static auto sprite = Sprite::Create(title);
  panel->titleImage()->SetSprite(Handle<Sprite>(sprite.get()));
  panel->titleImage()->SetEnabled(true);
  panel->ShowLoadingInfo("下载更新(2.86MB/5.73MB)\n校验文件数量(4/19)", 0.5f);
  // Works the new text, progress and title into the layout once; the loop then draws an unchanged
  // screen.
  w.Step();
  for (auto _ : state) w.renderer->DrawFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(w.renderer->trianglesDrawn());
}

// One frame of the loading panel whose progress text and bar changed since the last one.
void DrawChangedLoadingFrame(World& w, UIHotFixPanel* panel, int frame) {
  const int step = frame % 1000;
  panel->ShowLoadingInfo("下载更新(" + std::to_string(step) + "MB/1000MB)\n校验文件数量(4/19)", static_cast<float>(step) / 1000);
  w.Step();
  w.renderer->DrawFrame();
}

void BM_LoadingPanelFrame(benchmark::State& state) {
  World w;
  UIHotFixPanel* panel = LoadingScreen();
  w.Step();
  int i = 0;
  for (auto _ : state) {
    DrawChangedLoadingFrame(w, panel, i++);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A folder of its own for the screenshots of one benchmark, removed at the end.
struct ShotFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("bench-render-shots-" + std::to_string(::getpid()));
  ShotFolder() { std::filesystem::remove_all(path); }
  ~ShotFolder() { std::filesystem::remove_all(path); }
};

void BM_ScreenshotInFrame(benchmark::State& state) {
  World w;
  UIHotFixPanel* panel = LoadingScreen();
  ShotFolder folder;
  ScreenshotWriter writer(folder.path);
  w.Step();
  int i = 0;
  for (auto _ : state) {
    DrawChangedLoadingFrame(w, panel, i++);
    // What a lean writer does on the frame thread: capture, encode with the default setting, write.
    const std::unique_ptr<Texture> picture = w.renderer->Capture();
    const std::string png = picture->EncodePng();
    std::ofstream(folder.path / ("shot-" + std::to_string(i % 16) + ".png"), std::ios::binary) << png;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScreenshotQueued(benchmark::State& state) {
  World w;
  UIHotFixPanel* panel = LoadingScreen();
  ShotFolder folder;
  std::uint64_t written = 0, dropped = 0;
  {
    ScreenshotQueue queue(folder.path, 8);
    w.Step();
    int i = 0;
    for (auto _ : state) {
      DrawChangedLoadingFrame(w, panel, i++);
      queue.Submit(w.renderer->Capture(), "loading");
    }
    // After the timed loop: the pictures still waiting are written, untimed.
    queue.Flush();
    written = queue.written();
    dropped = queue.dropped();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["written"] = static_cast<double>(written);
  state.counters["dropped"] = static_cast<double>(dropped);
}

// Lays the labels out in four columns, 320 apart, and rows 14 apart. Label 7 is in column 3, row
// 1, at (970, 24); 200 labels make 50 rows, which end at 710 and so fit a height of 720.
std::vector<Text*> Labels(int count) {
  SceneObject* canvas = SceneObject::CreateWith<RectTransform>("Canvas");
  canvas->AddComponent<Canvas>();
  std::vector<Text*> labels;
  for (int i = 0; i < count; ++i) {
    SceneObject* o = SceneObject::CreateWith<RectTransform>("label" + std::to_string(i), &canvas->transform());
    auto& rt = static_cast<RectTransform&>(o->transform());
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetAnchoredPosition({10.0f + 320.0f * static_cast<float>(i % 4), 10.0f + 14.0f * static_cast<float>(i / 4)});
    rt.SetSizeDelta({310, 14});
    Text* text = o->AddComponent<Text>();
    text->SetFontSize(12);
    // The index makes each text different. Label 1 reads "第1行 更新中... item 37", which BM_TextChange
    // relies on.
    text->SetText("第" + std::to_string(i) + "行 更新中... item " + std::to_string(i * 37));
    labels.push_back(text);
  }
  return labels;
}

void BM_TextLabels200(benchmark::State& state) {
  World w;
  Labels(200);
  w.Step();
  for (auto _ : state) w.renderer->DrawFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(w.renderer->trianglesDrawn());
}

void BM_TextChange(benchmark::State& state) {
  World w;
  // Without a font there is no rasterisation count to read. SkipWithError does not leave the
  // function, hence the return.
  if (!w.font) {
    state.SkipWithError("no Chinese font installed");
    return;
  }
  std::vector<Text*> labels = Labels(200);
  w.Step();
  // Read after the first frame, so glyphs rasterised during it are not charged to the text
  // changes.
  const std::uint64_t before = w.font->rasterizedCount();
  std::uint64_t unchangedLayouts = 0;
  int i = 0;
  for (auto _ : state) {
    // Both texts are parts of label 1's text in the same font size, so they need no new glyph. A
    // character found in no label would add rasterisations to the count.
    labels[0]->SetText(i++ % 2 == 0 ? "更新中... item 37" : "第1行 更新中...");
    const std::uint64_t other = labels[1]->geometryUpdateCount();
    w.Step();
    // Counts how often label 1, which never changes, rebuilds its geometry because its neighbour
    // did; 0 means it was left alone.
    unchangedLayouts += labels[1]->geometryUpdateCount() - other;
    w.renderer->DrawFrame();
  }
  state.counters["rasterised_per_change"] =
      static_cast<double>(w.font->rasterizedCount() - before) / static_cast<double>(state.iterations());
  state.counters["unchanged_label_layouts"] = static_cast<double>(unchangedLayouts);
}

BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadingPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadingPanelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLabels200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotInFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotQueued)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double clear = reporter.Mean("BM_Clear");
  const auto fps = [&](const char* name) {
    const double mean = reporter.Mean(name);
    return mean > 0 ? 1000.0 / mean : -1.0;  // means are in milliseconds
  };
  std::printf("\nframes per second, software renderer at 1280x720:\n");
  std::printf("  loading panel           %8.1f   (aim >= 120)\n", fps("BM_LoadingPanel"));
  std::printf("  loading panel, changing %8.1f\n", fps("BM_LoadingPanelFrame"));
  std::printf("  200 text labels         %8.1f   (aim >= 60)\n", fps("BM_TextLabels200"));
  std::printf("  clear only (baseline)   %8.1f\n", fps("BM_Clear"));
  std::printf("  loading panel, changing, a screenshot every frame: on the frame thread %.1f, queued %.1f (aim >= 60)\n",
              fps("BM_ScreenshotInFrame"), fps("BM_ScreenshotQueued"));
  if (clear > 0) {
    std::printf("ratio to the clear: loading panel %.2fx, 200 labels %.2fx\n", reporter.Mean("BM_LoadingPanel") / clear,
                reporter.Mean("BM_TextLabels200") / clear);
  }
  benchmark::Shutdown();
  return 0;
}
