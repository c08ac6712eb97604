#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/Handle.h"
#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

// The loading screen: a title and a start area, a tip line and a progress bar with its
// percentage. Every part exists twice, once per script variant: the object named with "_fan" is
// the traditional twin of the one without; the driver's isSimp picks the visible one.
//
// The parts are found below the panel by fixed paths the first time they are needed and kept;
// the progress bar alone is looked up on every read unless the scene sets it.
class UIHotFixPanel : public Component {
  SHELL_OBJECT_TYPE(UIHotFixPanel)

 public:
  static constexpr const char* LOADING_TIPS_PATH = "Root/Loading/LoadingTips";
  static constexpr const char* LOADING_TIPS_FAN_PATH = "Root/Loading/LoadingTips_fan";
  static constexpr const char* TITLE_PATH = "Root/title";
  static constexpr const char* TITLE_FAN_PATH = "Root/title_fan";
  static constexpr const char* START_PATH = "Root/Start";
  static constexpr const char* START_FAN_PATH = "Root/Start_fan";
  static constexpr const char* LOAD_VALUE_PATH = "Root/Loading/loadValue";
  static constexpr const char* PROGRESS_PATH = "Root/Loading/Progress";

  // Called once by the driver when it is created: shows the title and start area of one variant.
  void InitInfo();
  // `value` is the progress from 0 to 1; above 1 (or infinite) counts as 1, below 0 is kept.
  void ShowLoadingInfo(const std::string& tips, float value);

  // The parts; nullptr when the scene lacks one.
  Text* LbLoadingTips();
  Text* LbLoadingTips_fan();
  Image* titleImage();
  Image* titleImage_fan();
  Transform* startTrans();
  Transform* startTrans_fan();
  Text* slider_Loading_value();
  Slider* slider_Loading();

  // What the panel shows now, read from its parts.
  // The visible variant's tip line.
  const std::string& Tips();
  // The last progress shown, after the upper clamp to 1 (the bar itself stops at 0, this does not).
  float Value() const { return value_; }
  // The percentage label's text, "#0.0" of value × 100 followed by "%".
  const std::string& PercentText();
  // True when the simplified title is the visible one.
  bool ShowsSimplified();

  // "#0.0" of value × 100 followed by "%": 0 gives "0.0%", 0.5 gives "50.0%".
  static std::string FormatPercent(float value);

  DelegateList<void()> Changed;

  // Designer fields: the parts, set by the scene or by the first lookup.
  Handle<Text> _lbLoadingTips;
  Handle<Text> _lbLoadingTips_fan;
  Handle<Image> _titleImage;
  Handle<Image> _titleImage_fan;
  Handle<Transform> _startTrans;
  Handle<Transform> _startTrans_fan;
  Handle<Text> _slider_Loading_value;
  Handle<Slider> _slider_Loading;

 protected:
  void Tick() override;

 private:
  bool IsSimp() const;
  template <class T>
  T* Part(Handle<T>& field, const char* path);
  template <class T>
  T* FindPart(const char* path) const;
  void ShowTitlePicture();

  float value_ = 0;
  // Made from the version manager's title texture once it has arrived; the images hold weak
  // handles to it.
  std::unique_ptr<Sprite> titleSprite_;
};
