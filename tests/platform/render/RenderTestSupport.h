#pragma once
// A real font, a real software renderer and golden pictures for the render suite.
//
// Goldens live in tests/platform/render/golden. After a deliberate change of the look, regenerate them with
//   SHELL_UPDATE_GOLDEN=1 build/default/test_platform_render --gtest_filter='*Golden*'
// and look at the pictures before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Texture.h"
#include "platform/render/FontService.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ITextMeasurer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/EngineTestSupport.h"

namespace render_test {

inline std::filesystem::path GoldenDir() { return std::filesystem::path(SHELL_SOURCE_DIR) / "tests/platform/render/golden"; }

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The CJK font the shell finds through fontconfig; the suite needs it (fonts-wqy-microhei).
inline std::unique_ptr<FontService> RequireFont() {
  std::optional<FontFile> file = FontFinder::FindCjkFont();
  if (!file) return nullptr;
  return std::make_unique<FontService>(*file);
}

// Pixels whose channels differ from the golden by more than `tolerance`; at most `budget` such
// pixels pass (antialiased edges may move by a shade between FreeType builds).
struct PictureDiff {
  int width = 0, height = 0;
  long over = 0;
  int worst = 0;
};

inline PictureDiff Compare(const Texture& actual, const Texture& golden, int tolerance) {
  PictureDiff d{golden.width(), golden.height()};
  if (actual.width() != golden.width() || actual.height() != golden.height()) {
    d.over = -1;
    return d;
  }
  const auto& a = actual.Pixels();
  const auto& g = golden.Pixels();
  for (std::size_t i = 0; i < a.size(); i += 4) {
    int pixelWorst = 0;
    for (std::size_t k = 0; k < 4; ++k) pixelWorst = std::max(pixelWorst, std::abs(int(a[i + k]) - int(g[i + k])));
    d.worst = std::max(d.worst, pixelWorst);
    if (pixelWorst > tolerance) ++d.over;
  }
  return d;
}

inline void ExpectMatchesGolden(const Texture& actual, const std::string& name, int tolerance = 24, long budget = 16) {
  const std::filesystem::path path = GoldenDir() / (name + ".png");
  if (const char* update = std::getenv("SHELL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(GoldenDir());
    WriteAll(path, actual.EncodePng());
    std::printf("wrote golden %s\n", path.c_str());
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "no golden " << path << " (see tests/platform/render/RenderTestSupport.h)";
  std::unique_ptr<Texture> golden = Texture::DecodePng(ReadAll(path));
  const PictureDiff d = Compare(actual, *golden, tolerance);
  if (d.over < 0 || d.over > budget) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / ("render-actual-" + name + ".png");
    WriteAll(out, actual.EncodePng());
    ADD_FAILURE() << name << ": "
                  << (d.over < 0 ? std::string("the size differs")
                                 : std::to_string(d.over) + " pixels off by more than " + std::to_string(tolerance) +
                                       " (worst " + std::to_string(d.worst) + ")")
                  << "; the picture drawn is in " << out;
  }
}

// The picture shrunk by a whole factor (each pixel the mean of a factor x factor block) so that
// its longer side is at most `maxSide`: goldens of large screens stay small, and the comparison
// still sees every misplaced box and line of text.
inline std::unique_ptr<Texture> Reduced(const Texture& picture, int maxSide = 640) {
  const int factor = std::max(1, (std::max(picture.width(), picture.height()) + maxSide - 1) / maxSide);
  const int w = picture.width() / factor;
  const int h = picture.height() / factor;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  const auto& src = picture.Pixels();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 4; ++k) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) {
            const std::size_t at = (static_cast<std::size_t>(y * factor + dy) * static_cast<std::size_t>(picture.width()) +
                                    static_cast<std::size_t>(x * factor + dx)) * 4 + static_cast<std::size_t>(k);
            sum += src[at];
          }
        }
        rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
             static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor));
      }
    }
  }
  return std::make_unique<Texture>(w, h, std::move(rgba));
}

// RGBA of one screen pixel, x right and y down as on the screen.
inline std::uint32_t At(const Texture& t, int x, int y) { return t.PixelAt(x, y); }
inline std::uint32_t Rgba(int r, int g, int b, int a = 255) {
  return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) | std::uint32_t(a);
}
inline int Channel(std::uint32_t px, int i) { return int((px >> (24 - 8 * i)) & 0xFF); }
// Whether two pixels are within `tolerance` per channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(Channel(a, i) - Channel(b, i)) > tolerance) return false;
  }
  return true;
}

// A list cell to clone, inactive under `parent`: an orange box with a dark label filling it.
inline SceneObject* LabelledCellPrefab(Transform& parent, int fontSize) {
  SceneObject* prefab = SceneObject::CreateWith<RectTransform>("cell", &parent);
  prefab->AddComponent<Image>()->SetColor({0.95f, 0.7f, 0.2f, 1});
  SceneObject* label = SceneObject::CreateWith<RectTransform>("label", &prefab->transform());
  auto& rect = static_cast<RectTransform&>(label->transform());
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetSizeDelta({0, 0});
  Text* text = label->AddComponent<Text>();
  text->SetFontSize(fontSize);
  text->SetAlignment(TextAnchor::MiddleCenter);
  text->SetColor({0.1f, 0.1f, 0.1f, 1});
  prefab->SetActive(false);
  return prefab;
}

}  // namespace render_test
