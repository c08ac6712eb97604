/*
 * Turns the screen's safe area from pixels into anchor fractions, so the rect covers it with no
 * offset of its own.
 */
#include "platform/ui/SafeAreaFitter.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

const TypeInfo& SafeAreaFitter::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<SafeAreaFitter, Component>("SafeAreaFitter").Done();
  return type;
}

void SafeAreaFitter::Fit() {
  auto* rt = dynamic_cast<RectTransform*>(&transform());
  if (rt == nullptr) return;
  // At least 1, so a screen of size 0 causes no division by zero; an inset of 100 on a width of
  // 2000 gives 0.05.
  const float w = static_cast<float>(std::max(Screen::width(), 1));
  const float h = static_cast<float>(std::max(Screen::height(), 1));
  const Rect safe = Screen::safeArea();
  rt->SetAnchorMin({safe.x / w, safe.y / h});
  rt->SetAnchorMax({(safe.x + safe.width) / w, (safe.y + safe.height) / h});
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
}
