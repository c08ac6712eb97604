/*
 * Registers types by calling each one's StaticType and dropping the result.
 */
#include "ui/UIWidgetTypes.h"

#include "platform/ui/UiTypes.h"
#include "ui/CAnimationCallback.h"
#include "ui/CAnimator.h"
#include "ui/CTextJumpCallback.h"
#include "ui/FPS.h"
#include "ui/TweenPosition.h"
#include "ui/TweenRotation.h"
#include "ui/TweenScale.h"
#include "ui/UIGridContainer.h"
#include "ui/UIImage.h"
#include "ui/UIOpenExplain.h"

// The call itself does the work: in UIOpenExplain, for example, the definition sits in a
// function-local static, so it runs on the first call only.
void UIWidgetTypes::RegisterAll() {
  UiTypes::RegisterAll();
  UIGridContainer::StaticType();
  UIImage::StaticType();
  CAnimationCallback::StaticType();
  CAnimator::StaticType();
  CTextJumpCallback::StaticType();
  Tweener::StaticType();
  TweenPosition::StaticType();
  TweenRotation::StaticType();
  TweenScale::StaticType();
  FPS::StaticType();
  UIOpenExplain::StaticType();
}
