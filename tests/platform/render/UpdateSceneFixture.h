#pragma once
// The update scene's canvas, loading panel and installer prompt with the package's title picture,
// drawn by an offscreen renderer of the given size: the base of the render suite's panel fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "flow/CHotFixMgr.h"
#include "flow/UpdateScene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ShellSettings.h"

namespace render_test {

template <class TestBase>
class UpdateSceneFixture : public TestBase {
 protected:
  // Builds the screens; a missing font is a fatal failure (check HasFatalFailure after it).
  void BuildScreens(int width, int height) {
    font_ = RequireFont();
    ASSERT_NE(font_, nullptr) << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
    installed_.emplace(font_.get());
    test_support::ShellSettings().Set("opener", "");
    CHotFixMgr::Instance.Reset();
    canvas_ = UpdateScene::BuildCanvas();
    panel_ = UpdateScene::BuildLoadingPanel(canvas_->transform());
    prompt_ = UpdateScene::BuildPrompt(canvas_->transform());
    // The package's title picture, as the version manager would hand it over.
    title_ = Texture::DecodePng(ReadAll(std::filesystem::path(SHELL_SOURCE_DIR) / "content/package/WenZiFan.png"));
    titleSprite_ = Sprite::Create(*title_);
    for (Image* image : {panel_->titleImage(), panel_->titleImage_fan()}) {
      image->SetSprite(Handle<Sprite>(titleSprite_.get()));
      image->SetEnabled(true);
    }
    renderer_ = Renderer::CreateOffscreen(width, height);
  }
  void TearDown() override { CHotFixMgr::Instance.Reset(); }

  // The flow driver the panel reads its language from, then the panel's own initialisation.
  void UseVariant(bool simp) {
    SceneObject* object = SceneObject::Create("HotFixMgr");
    object->SetActive(false);
    driver_ = Handle<CHotFixMgr>(object->AddComponent<CHotFixMgr>());
    driver_->isSimp = simp;
    CHotFixMgr::Instance = driver_;
    panel_->InitInfo();
  }

  TestEngine t_;
  std::unique_ptr<FontService> font_;
  std::optional<TextMeasurerInstallation> installed_;
  SceneObject* canvas_ = nullptr;
  UIHotFixPanel* panel_ = nullptr;
  UIDownLoadAppTipsPanel* prompt_ = nullptr;
  Handle<CHotFixMgr> driver_;
  std::unique_ptr<Texture> title_;
  std::unique_ptr<Sprite> titleSprite_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace render_test
