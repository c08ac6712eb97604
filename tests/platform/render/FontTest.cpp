// Labels measured and drawn with the real font: advances, kerning, the glyph atlas's reuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderTestSupport.h"

using namespace render_test;

namespace {

// Measures and draws labels through a FontService and compares the results with the font's own
// advances, metrics and counters. LabelScene holds the engine, the font, its installation as text
// measurer and a canvas with one label; tests change the text, run frames with Step and read the
// counters again. The installation points at the font and is declared after it, so it is destroyed
// first. With a null font nothing is installed and labels use the fixed metric.
struct LabelScene {
  TestEngine t;
  std::unique_ptr<FontService> font;
  std::optional<TextMeasurerInstallation> installed;
  SceneObject* canvasObject = nullptr;
  Text* label = nullptr;

  explicit LabelScene(std::unique_ptr<FontService> f) : font(std::move(f)) {
    if (font) installed.emplace(font.get());
    canvasObject = SceneObject::CreateWith<RectTransform>("Canvas");
    canvasObject->AddComponent<Canvas>();
    label = AddLabel("label");
  }
  Text* AddLabel(const std::string& name) {
    SceneObject* o = SceneObject::CreateWith<RectTransform>(name, &canvasObject->transform());
    static_cast<RectTransform&>(o->transform()).SetSizeDelta({400, 100});
    Text* text = o->AddComponent<Text>();
    text->SetFontSize(24);
    return text;
  }
};

TEST(Font, FontconfigFindsAChineseFontAndLabelsUseItsAdvances) {
  LabelScene s(RequireFont());
  ASSERT_NE(s.font, nullptr) << "install fonts-wqy-microhei";
  EXPECT_FALSE(s.font->familyName().empty());
  const float ideograph = s.font->Glyph(U'中', 24).advance;
  const float narrow = s.font->Glyph(U'i', 24).advance;
  EXPECT_GT(ideograph, narrow) << "real advances differ by glyph, unlike the fixed metric";
  s.label->SetText("中i中");
  EXPECT_FLOAT_EQ(s.label->preferredWidth(), 2 * ideograph + narrow);
  const FontMetrics m = s.font->Metrics(24);
  EXPECT_GT(m.ascender, 0);
  EXPECT_LT(m.descender, 0);
  s.label->SetText("a\nb");
  EXPECT_FLOAT_EQ(s.label->preferredHeight(), 2 * m.lineHeight) << "the font's line height";
  s.t.Step();
  EXPECT_EQ(s.label->mainTexture().get(), &s.font->atlas().texture());
  // Two visible glyphs at four vertices each make 8; the line break adds no quad.
  EXPECT_EQ(s.label->mesh().CurrentVertCount(), 8) << "one quad per visible glyph";
}

TEST(Font, KerningPullsPairsTogetherWhenTheFontHasIt) {
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "DejaVu Sans is not installed";
  LabelScene s(std::make_unique<FontService>(FontFile{dejavu.string(), 0}));
  if (!s.font->hasKerning()) GTEST_SKIP() << "this build of DejaVu Sans has no kerning table";
  const float kern = s.font->Kerning(U'A', U'V', 48);
  EXPECT_LT(kern, 0);
  // The label must have the size passed to Kerning and Glyph, since advances and kerning both
  // change with it.
  s.label->SetFontSize(48);
  s.label->SetText("AV");
  EXPECT_FLOAT_EQ(s.label->preferredWidth(), s.font->Glyph(U'A', 48).advance + s.font->Glyph(U'V', 48).advance + kern);
}

TEST(Font, GlyphsAreRasterisedOncePerCodePointAndSize) {
  LabelScene s(RequireFont());
  ASSERT_NE(s.font, nullptr);
  s.label->SetText("加载中...");
  s.t.Step();
  // The text has six characters but only four distinct ones, as the full stop comes three times.
  const std::uint64_t first = s.font->rasterizedCount();
  EXPECT_EQ(first, 4u) << "加, 载, 中 and '.' once each";
  for (int i = 0; i < 5; ++i) s.t.Step();
  s.label->SetText("加载中...");  // unchanged
  Text* twin = s.AddLabel("twin");
  twin->SetText("中.加");
  s.t.Step();
  EXPECT_EQ(s.font->rasterizedCount(), first) << "known glyphs come from the atlas";
  // The twin's three distinct characters exist only at size 24, so size 30 adds exactly three
  // bitmaps to the first four.
  twin->SetFontSize(30);
  s.t.Step();
  EXPECT_EQ(s.font->rasterizedCount(), first + 3) << "another size is another bitmap";
  const std::uint64_t geometry = s.label->geometryUpdateCount();
  s.t.Step();
  EXPECT_EQ(s.label->geometryUpdateCount(), geometry) << "an unchanged label is not laid out again";
}

TEST(Font, AFullAtlasStartsOverAndLabelsLayThemselvesOutAgain) {
  std::optional<FontFile> file = FontFinder::FindCjkFont();
  ASSERT_TRUE(file);
  // The atlas is 64 pixels a side, which holds only two full 24-pixel squares across and two down.
  LabelScene s(std::make_unique<FontService>(*file, 64));  // room for a handful of glyphs
  s.label->SetText("一二三四五六七八九十");
  s.t.Step();
  EXPECT_GT(s.font->atlasGeneration(), 1u) << "ten glyphs of 24 pixels do not fit in 64 x 64";
  const std::uint64_t generation = s.font->atlasGeneration();
  // Read after the first frame, so only a layout in the next two can raise it. Starting the atlas
  // over makes old glyph positions stale, and the label must rebuild its quads.
  const std::uint64_t before = s.label->geometryUpdateCount();
  s.t.Step();
  s.t.Step();
  EXPECT_GT(s.label->geometryUpdateCount(), before) << "the label noticed the new atlas";
  static_cast<void>(generation);
}

TEST(Font, WithoutAFontLabelsKeepTheFixedMetricAndAWarningSaysSo) {
  std::vector<std::string> warnings;
  // Kept in a variable because Remove needs the same handler. It captures warnings by reference,
  // so it must be off the hook before that vector dies.
  auto handler = Log::Handler([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(text);
  });
  Log::Hook().Add(handler);
  std::unique_ptr<FontService> none = FontService::Load("/nonexistent/font.ttf");
  Log::Hook().Remove(handler);
  // A missing font file is reported by a null result and one warning, not by an exception.
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("/nonexistent/font.ttf"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("fixed metric"), std::string::npos) << warnings[0];
  LabelScene s(nullptr);
  s.label->SetText("中i");
  // Two characters at 12 each give 24; the ideograph is no wider than the i here.
  EXPECT_FLOAT_EQ(s.label->preferredWidth(), 24.0f) << "0.5 x 24 per character";
}

}  // namespace
