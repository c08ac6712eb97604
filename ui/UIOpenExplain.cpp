/*
 * Attaches a click handler to a button once at start, and looks up the script entrance and its
 * hook anew on each click, so both may change in between.
 */
#include "ui/UIOpenExplain.h"

#include "platform/core/EntranceHooks.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UIOpenExplain::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIOpenExplain, Component>("UIOpenExplain")
                                    .Field("explainId", &UIOpenExplain::explainId)
                                    .Method("OnBtnExplain", &UIOpenExplain::OnBtnExplain)
                                    .Done();
  return type;
}

void UIOpenExplain::Started() {
  // Returns before the lookup, so btn_explain stays empty.
  if (explainId == 0) return;
  btn_explain = Handle<Button>(sceneObject().GetComponentInTree<Button>());
  if (Button* button = btn_explain.get()) button->onClick().AddListener(UIAction::Bind(this, &UIOpenExplain::OnBtnExplain));
}

void UIOpenExplain::OnBtnExplain() {
  EntranceHooks* entrance = EntranceHooks::Current();
  // Without an entrance or a hook the click does nothing. Widening the unsigned id to 64 bits
  // keeps values above 2147483647 positive.
  if (entrance == nullptr) return;
  // Read at click time: a later change of the id is honoured.
  if (IStaticMethod* hook = entrance->ProcessOpenExplainPanel()) hook->Run(Value(static_cast<std::int64_t>(explainId)));
}
