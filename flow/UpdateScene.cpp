#include "flow/UpdateScene.h"

#include "flow/CHotFixMgr.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeAreaFitter.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

// Where a UI object sits in its parent's rect.
struct Placement {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{100, 100};
};

const Placement kStretch{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};

const Color kCaptionColor{1, 1, 1, 1};
const Color kBackgroundColor{0.06f, 0.07f, 0.11f, 1};
const Color kLoadingAreaColor{1, 1, 1, 0.05f};
const Color kPercentColor{0.75f, 0.95f, 0.8f, 1};
const Color kBackdropColor{0, 0, 0, 0.6f};
const Color kWindowColor{0.12f, 0.14f, 0.2f, 0.95f};
const Color kButtonColor{0.2f, 0.55f, 0.95f, 1};
const Color kCancelColor{0.4f, 0.42f, 0.48f, 1};
const Color kTrackColor{0.15f, 0.15f, 0.18f, 1};
const Color kFillColor{0.3f, 0.8f, 0.4f, 1};

SceneObject* UiObject(const std::string& name, Transform& parent, const Placement& place) {
  SceneObject* object = SceneObject::CreateWith<RectTransform>(name, &parent);
  auto& rect = static_cast<RectTransform&>(object->transform());
  rect.SetAnchorMin(place.anchorMin);
  rect.SetAnchorMax(place.anchorMax);
  rect.SetPivot(place.pivot);
  rect.SetAnchoredPosition(place.position);
  rect.SetSizeDelta(place.size);
  return object;
}

// Captions never take the pointer: a press on one belongs to the button around it.
Text* Label(const std::string& name, Transform& parent, const Placement& place, int fontSize,
            const std::string& text = {}) {
  Text* label = UiObject(name, parent, place)->AddComponent<Text>();
  label->SetFontSize(fontSize);
  label->SetAlignment(TextAnchor::MiddleCenter);
  label->SetColor(kCaptionColor);
  label->SetRaycastTarget(false);
  label->SetText(text);
  return label;
}

Button* MakeButton(const std::string& name, Transform& parent, const Placement& place, Color color) {
  SceneObject* object = UiObject(name, parent, place);
  object->AddComponent<Image>()->SetColor(color);
  return object->AddComponent<Button>();
}

// The title picture arrives later from the version manager; until then the image draws nothing.
Image* TitleImage(const std::string& name, Transform& root) {
  Image* image = UiObject(name, root,
                          {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 1},
                           .position = {0, -60}, .size = {640, 220}})
                     ->AddComponent<Image>();
  image->SetPreserveAspect(true);
  image->SetRaycastTarget(false);
  image->SetEnabled(false);
  return image;
}

}  // namespace

void UpdateScene::Register() { Engine::RegisterScene(NAME, &UpdateScene::Build); }

SceneObject* UpdateScene::BuildCanvas() {
  SceneObject* canvas = SceneObject::CreateWith<RectTransform>("Canvas");
  canvas->AddComponent<Canvas>();
  // The shell's screens look the same on every screen: laid out for 1280x720 and scaled to fit,
  // between the width's and the height's ratio.
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->SetReferenceResolution({1280, 720});
  scaler->SetMatchWidthOrHeight(0.5f);
  scaler->SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
  SceneObject::Create("EventSystem", &canvas->transform())->AddComponent<EventSystem>();
  return canvas;
}

UIHotFixPanel* UpdateScene::BuildLoadingPanel(Transform& canvas) {
  SceneObject* panelObject = UiObject("UIHotFixPanel", canvas, kStretch);
  // The panel's own picture is the screen's background; it never takes the pointer.
  Image* background = panelObject->AddComponent<Image>();
  background->SetColor(kBackgroundColor);
  background->SetRaycastTarget(false);
  // Everything but the background stays inside the safe area.
  SceneObject* rootObject = UiObject("Root", panelObject->transform(), kStretch);
  rootObject->AddComponent<SafeAreaFitter>();
  Transform& root = rootObject->transform();

  TitleImage("title", root);
  TitleImage("title_fan", root)->sceneObject().SetActive(false);
  // The start areas hold the variant's start-up artwork; they are empty until there is some.
  const Placement start{.position = {0, -40}, .size = {480, 120}};
  UiObject("Start", root, start);
  UiObject("Start_fan", root, start)->SetActive(false);

  SceneObject* loadingObject = UiObject("Loading", root,
                                        {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0},
                                         .position = {0, 40}, .size = {-160, 120}});
  Image* area = loadingObject->AddComponent<Image>();
  area->SetColor(kLoadingAreaColor);
  area->SetRaycastTarget(false);
  Transform& loading = loadingObject->transform();
  // The tip line: two lines at most (the download sizes), above the bar.
  const Placement tips{.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .position = {0, -8},
                       .size = {-40, 66}};
  Label("LoadingTips", loading, tips, 24);
  Label("LoadingTips_fan", loading, tips, 24)->sceneObject().SetActive(false);
  Text* percent = Label("loadValue", loading,
                        {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .pivot = {1, 0}, .position = {-20, 44},
                         .size = {160, 30}},
                        22, UIHotFixPanel::FormatPercent(0));
  percent->SetAlignment(TextAnchor::MiddleRight);
  percent->SetColor(kPercentColor);

  // A progress bar only: it is not interactable, so presses and keys never move it.
  SceneObject* progressObject =
      UiObject("Progress", loading,
               {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .position = {0, 16}, .size = {-40, 24}});
  Image* track = progressObject->AddComponent<Image>();
  track->SetColor(kTrackColor);
  track->SetRaycastTarget(false);
  Slider* progress = progressObject->AddComponent<Slider>();
  progress->SetTransition(SelectableTransition::None);
  progress->SetInteractable(false);
  SceneObject* fillArea = UiObject("Fill Area", progressObject->transform(), kStretch);
  SceneObject* fill = UiObject("Fill", fillArea->transform(), kStretch);
  Image* fillImage = fill->AddComponent<Image>();
  fillImage->SetColor(kFillColor);
  fillImage->SetRaycastTarget(false);
  progress->SetFillRect(static_cast<RectTransform*>(&fill->transform()));

  return panelObject->AddComponent<UIHotFixPanel>();
}

UIDownLoadAppTipsPanel* UpdateScene::BuildPrompt(Transform& canvas) {
  // Closed before anything is added: the prompt's creation step wires the buttons, so it must
  // not run before the fields below are assigned.
  SceneObject* promptObject = UiObject("UIDownLoadAppTipsPanel", canvas, kStretch);
  promptObject->SetActive(false);
  // The backdrop takes every press that misses the window, so the loading screen below is inert.
  promptObject->AddComponent<Image>()->SetColor(kBackdropColor);

  // The backdrop covers the screen; the window is centred in the safe area.
  SceneObject* safe = UiObject("SafeArea", promptObject->transform(), kStretch);
  safe->AddComponent<SafeAreaFitter>();
  SceneObject* window = UiObject("Window", safe->transform(), {.size = {720, 400}});
  window->AddComponent<Image>()->SetColor(kWindowColor);
  Transform& windowTransform = window->transform();

  const Placement message{.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .position = {0, -40},
                          .size = {-60, 180}};
  Text* tips = Label("LbTips", windowTransform, message, 26);
  Text* tipsFan = Label("LbTips_fan", windowTransform, message, 26);
  // Messages are one long sentence: they wrap inside the window.
  tips->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
  tipsFan->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
  tips->SetLineSpacing(1.2f);
  tipsFan->SetLineSpacing(1.2f);
  tipsFan->sceneObject().SetActive(false);

  Button* down = MakeButton("BtnDown", windowTransform,
                            {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0},
                             .position = {0, 110}, .size = {280, 70}},
                            kButtonColor);
  Text* caption = Label("LbBtnName", down->transform(), kStretch, 28);
  Text* captionFan = Label("LbBtnName_fan", down->transform(), kStretch, 28);
  captionFan->sceneObject().SetActive(false);

  Button* cancel = MakeButton("BtnCancel", windowTransform,
                              {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0},
                               .position = {0, 25}, .size = {200, 60}},
                              kCancelColor);
  // The same word in both scripts, so the cancel caption has no twin.
  Label("LbCancel", cancel->transform(), kStretch, 24, "取消");

  auto* prompt = promptObject->AddComponent<UIDownLoadAppTipsPanel>();
  prompt->_LbTips = Handle<Text>(tips);
  prompt->_LbTips_fan = Handle<Text>(tipsFan);
  prompt->_LbBtnName = Handle<Text>(caption);
  prompt->_LbBtnName_fan = Handle<Text>(captionFan);
  prompt->_BtnDownObj = Handle<Button>(down);
  prompt->_BtnCancelObj = Handle<Button>(cancel);
  return prompt;
}

void UpdateScene::Build() {
  SceneObject* canvas = BuildCanvas();
  UIHotFixPanel* hotFixPanel = BuildLoadingPanel(canvas->transform());
  UIDownLoadAppTipsPanel* downLoadPanel = BuildPrompt(canvas->transform());

  // Built inactive so that the panels are assigned before the driver's creation step runs.
  SceneObject* driverObject = SceneObject::Create("HotFixMgr");
  driverObject->SetActive(false);
  auto* driver = driverObject->AddComponent<CHotFixMgr>();
  driver->mHotFixPanel = Handle<UIHotFixPanel>(hotFixPanel);
  driver->mDownLoadPanel = Handle<UIDownLoadAppTipsPanel>(downLoadPanel);
  driverObject->SetActive(true);
}
