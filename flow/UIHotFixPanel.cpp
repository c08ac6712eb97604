/*
 * Shows update progress and the title picture on a loading screen whose labels exist in two script
 * variants. InitInfo switches the title and start areas, while ShowLoadingInfo switches the tip
 * lines and writes text, percentage and bar, and both read the driver's isSimp anew. Tick polls
 * the version manager for the title texture independently of those calls. Parts are reached
 * through accessors that may return nullptr, so a scene lacking one still updates the rest.
 */
#include "flow/UIHotFixPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UIHotFixPanel::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIHotFixPanel, Component>("UIHotFixPanel")
                                    .Field("_lbLoadingTips", &UIHotFixPanel::_lbLoadingTips)
                                    .Field("_lbLoadingTips_fan", &UIHotFixPanel::_lbLoadingTips_fan)
                                    .Field("_titleImage", &UIHotFixPanel::_titleImage)
                                    .Field("_titleImage_fan", &UIHotFixPanel::_titleImage_fan)
                                    .Field("_startTrans", &UIHotFixPanel::_startTrans)
                                    .Field("_startTrans_fan", &UIHotFixPanel::_startTrans_fan)
                                    .Field("_slider_Loading_value", &UIHotFixPanel::_slider_Loading_value)
                                    .Field("_slider_Loading", &UIHotFixPanel::_slider_Loading)
                                    .Method("InitInfo", &UIHotFixPanel::InitInfo)
                                    .Method("ShowLoadingInfo", &UIHotFixPanel::ShowLoadingInfo)
                                    .Done();
  return type;
}

// Without a driver (a panel shown outside the update scene) the simplified variant is shown.
bool UIHotFixPanel::IsSimp() const {
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  return driver == nullptr || driver->isSimp;
}

template <class T>
T* UIHotFixPanel::FindPart(const char* path) const {
  Transform* found = transform().Find(path);
  return found == nullptr ? nullptr : found->sceneObject().GetComponent<T>();
}

template <class T>
T* UIHotFixPanel::Part(Handle<T>& field, const char* path) {
  // A failed lookup leaves the field empty, so a missing part is searched for again on the next
  // call and is picked up if it appears later.
  if (!field) field = Handle<T>(FindPart<T>(path));
  return field.get();
}

Text* UIHotFixPanel::LbLoadingTips() { return Part(_lbLoadingTips, LOADING_TIPS_PATH); }
Text* UIHotFixPanel::LbLoadingTips_fan() { return Part(_lbLoadingTips_fan, LOADING_TIPS_FAN_PATH); }
Image* UIHotFixPanel::titleImage() { return Part(_titleImage, TITLE_PATH); }
Image* UIHotFixPanel::titleImage_fan() { return Part(_titleImage_fan, TITLE_FAN_PATH); }
Transform* UIHotFixPanel::startTrans() { return Part(_startTrans, START_PATH); }
Transform* UIHotFixPanel::startTrans_fan() { return Part(_startTrans_fan, START_FAN_PATH); }
Text* UIHotFixPanel::slider_Loading_value() { return Part(_slider_Loading_value, LOAD_VALUE_PATH); }

Slider* UIHotFixPanel::slider_Loading() {
  if (_slider_Loading) return _slider_Loading.get();
  return FindPart<Slider>(PROGRESS_PATH);
}

// Tip lines are left alone here: after a change of isSimp they switch on the next ShowLoadingInfo,
// but the title and start areas wait for another InitInfo.
void UIHotFixPanel::InitInfo() {
  const bool simp = IsSimp();
  if (Image* image = titleImage()) image->sceneObject().SetActive(simp);
  if (Transform* start = startTrans()) start->sceneObject().SetActive(simp);
  if (Image* image = titleImage_fan()) image->sceneObject().SetActive(!simp);
  if (Transform* start = startTrans_fan()) start->sceneObject().SetActive(!simp);
  Changed.Invoke();
}

std::string UIHotFixPanel::FormatPercent(float value) {
  // Halves round away from zero, and a negative value that rounds to zero shows as "0.0".
  const double tenths = std::round(static_cast<double>(value) * 1000.0) + 0.0;
  // Room for the widest finite float: about 41 digits, a sign, one decimal and the percent sign.
  // For example, 0.1236 becomes 124 tenths and prints "12.4%", and 0.9996 becomes 1000 tenths and
  // prints "100.0%".
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%%", tenths / 10.0);
  return text;
}

void UIHotFixPanel::ShowLoadingInfo(const std::string& tips, float value) {
  const bool simp = IsSimp();
  Text* simplified = LbLoadingTips();
  Text* traditional = LbLoadingTips_fan();
  if (simplified != nullptr) simplified->sceneObject().SetActive(simp);
  if (traditional != nullptr) traditional->sceneObject().SetActive(!simp);
  // Both variants get the text, so switching the variant never shows a stale line.
  if (simplified != nullptr) simplified->SetText(tips);
  if (traditional != nullptr) traditional->SetText(tips);

  // The argument order matters little for numbers, but std::min returns its first argument when
  // the comparison with NaN is false, so NaN gets through to the check below. Positive infinity
  // has already become 1 here.
  float v = std::min(value, 1.0f);
  // NaN (a 0/0 ratio) and negative infinity carry no progress; the bar cannot take them.
  if (!std::isfinite(v)) v = 0;
  value_ = v;
  if (Text* percent = slider_Loading_value()) percent->SetText(FormatPercent(v));
  if (Slider* slider = slider_Loading()) slider->SetValue(v);
  // Raised last, so listeners that read Tips, Value or PercentText get the new state.
  Changed.Invoke();
}

void UIHotFixPanel::Tick() { ShowTitlePicture(); }

// The version manager reads the title picture beside the configuration; it arrives a few frames
// after the scene starts, or never when the package has none.
void UIHotFixPanel::ShowTitlePicture() {
  Texture* texture = CVersionMgr::Instance()->titleTex.get();
  if (texture == nullptr) return;
  // Runs every tick, so the sprite is rebuilt only when the texture differs from the one it was
  // made from.
  if (titleSprite_ && titleSprite_->texture().get() == texture) return;
  // Replacing the sprite destroys the previous one, so both images must be given the new one
  // straight away.
  titleSprite_ = Sprite::Create(*texture);
  for (Image* image : {titleImage(), titleImage_fan()}) {
    if (image == nullptr) continue;
    image->SetSprite(Handle<Sprite>(titleSprite_.get()));
    image->SetEnabled(true);
  }
}

namespace {
const std::string& TextOf(const Text* label) {
  // Static, because callers receive a reference that must outlive this call.
  static const std::string none;
  return label == nullptr ? none : label->text();
}
}  // namespace

const std::string& UIHotFixPanel::Tips() { return TextOf(IsSimp() ? LbLoadingTips() : LbLoadingTips_fan()); }

const std::string& UIHotFixPanel::PercentText() { return TextOf(slider_Loading_value()); }

// Reads the title's actual state, which follows the last InitInfo and can differ from isSimp until
// that runs again.
bool UIHotFixPanel::ShowsSimplified() {
  Image* image = titleImage();
  return image != nullptr ? image->sceneObject().activeSelf() : IsSimp();
}
