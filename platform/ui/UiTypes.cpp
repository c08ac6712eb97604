#include "platform/ui/UiTypes.h"

#include "platform/anim/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/SafeAreaFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/Text.h"

void UiTypes::RegisterAll() {
  RectTransform::StaticType();
  Canvas::StaticType();
  CanvasScaler::StaticType();
  SafeAreaFitter::StaticType();
  Graphic::StaticType();
  MaskableGraphic::StaticType();
  Image::StaticType();
  Text::StaticType();
  Selectable::StaticType();
  Button::StaticType();
  Slider::StaticType();
  EventTrigger::StaticType();
  EventSystem::StaticType();
  Sprite::StaticType();
  SpriteAtlas::StaticType();
  SceneTemplate::StaticType();
  Animator::StaticType();
}
