/*
 * Brings the list of clones to a requested count: drop entries whose objects are gone, clone what
 * is lacking, then switch each entry on or off by its index. The list may stay longer than the
 * count, as surplus clones are kept for reuse.
 */
#include "ui/UIGridContainer.h"

#include <algorithm>

#include "platform/core/HostAllocation.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UIGridContainer::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIGridContainer, Component>("UIGridContainer")
                                    .Field("tempObj", &UIGridContainer::tempObj)
                                    .Method("MaxCount", &UIGridContainer::MaxCount)
                                    .Method("SetMaxCount", &UIGridContainer::SetMaxCount)
                                    .Done();
  return type;
}

void UIGridContainer::SetMaxCount(int value) {
  if (value == mCount) return;
  // A count from script code: its clones are checked against the budget before any is made.
  const std::int64_t clones = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(controlList.size());
  if (clones > 0) HostAllocation::Check(HostAllocation::Bytes(clones, HostAllocation::kCloneBytes), "UIGridContainer.MaxCount's clones");
  mCount = value;
  const auto dropMissing = [this] {
    std::erase_if(controlList, [](const Handle<SceneObject>& h) { return h.IsMissing(); });
  };
  dropMissing();
  SceneObject* temp = tempObj.get();
  // An active template is hidden so that it does not show beside its clones.
  if (temp != nullptr && temp->ActiveInHierarchy()) temp->SetActive(false);
  // With 5 entries and a count of 7, two are cloned. With a count of 3 the result is -2, nothing
  // is cloned, and the loop after this one turns entries 3 and 4 off.
  const int missingClones = mCount - static_cast<int>(controlList.size());
  for (int i = 0; i < missingClones; ++i) {
    if (tempObj.IsMissing()) throw NullReferenceError("UIGridContainer on '" + sceneObject().name() + "' has no template to clone");
    // Placed by the template's local values under this object.
    controlList.emplace_back(tempObj->Clone(&transform()));
  }
  for (std::size_t i = 0; i < controlList.size(); ++i) {
    if (SceneObject* entry = controlList[i].get()) entry->SetActive(static_cast<int>(i) < mCount);
  }
  dropMissing();
}
