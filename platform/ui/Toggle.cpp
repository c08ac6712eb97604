/*
 * Clicks, submits and the setters all lead to Set, which checks the group's rule, stores the
 * state, fades the graphic, and only then tells the group and the listeners. The toggle manages
 * its own membership: Enabled registers it, Disabled unregisters it, and SetGroup moves an active
 * toggle at once.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/ToggleGroup.h"

const TypeInfo& Toggle::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Toggle, Selectable>("Toggle")
                                    .Field("isOn", &Toggle::isOn_)
                                    .Field("graphic", &Toggle::graphic_)
                                    .Field("group", &Toggle::group_)
                                    .Field("onValueChanged", &Toggle::onValueChanged_)
                                    .Method("SetIsOn", &Toggle::SetIsOn)
                                    .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
                                    .Done();
  return type;
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
  // An unchanged value ends here, so setting the same state twice fires no second event.
  if (isOn_ == value) return;
  ToggleGroup* g = group_.get();
  if (g != nullptr && IsActive()) {
    // The last toggle on in a strict group stays on.
    if (!value && !g->allowSwitchOff() && g->ActiveToggles().size() == 1 && g->ActiveToggles()[0] == this) return;
  }
  isOn_ = value;
  UpdateGraphic();
  // The other members go off, and their listeners run, before this toggle's own listeners hear of
  // the change. With notify false the others go off silently too.
  if (value && g != nullptr && IsActive()) g->NotifyToggleOn(*this, notify);
  // Passes the current isOn_ rather than value, because a listener run through the group above may
  // have changed it again.
  if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::SetGraphic(Graphic* graphic) {
  graphic_ = Handle<Graphic>(graphic);
  UpdateGraphic();
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->Unregister(*this);
  group_ = Handle<ToggleGroup>(group);
  // An inactive toggle only records the group here; Enabled registers it later.
  if (group != nullptr && IsActive()) {
    group->Register(*this);
    if (isOn_) group->NotifyToggleOn(*this, true);
  }
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::HandlePointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  InternalToggle();
}

void Toggle::HandleSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::Enabled() {
  Selectable::Enabled();
  if (ToggleGroup* g = group_.get()) {
    g->Register(*this);
    // A toggle that is on when it is enabled wins over a member that was on before it.
    if (isOn_) g->NotifyToggleOn(*this, true);
  }
  UpdateGraphic();
}

void Toggle::Disabled() {
  if (ToggleGroup* g = group_.get()) g->Unregister(*this);
  Selectable::Disabled();
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic_.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f, true);
}
