#include "flow/UIHotFixPanel.h"

#include <algorithm>
#include <cstdio>

#include "flow/CHotFixMgr.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UIHotFixPanel::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIHotFixPanel, Component>("UIHotFixPanel")
                                    .Method("InitInfo", &UIHotFixPanel::InitInfo)
                                    .Method("ShowLoadingInfo", &UIHotFixPanel::ShowLoadingInfo)
                                    .Done();
  return type;
}

bool UIHotFixPanel::IsSimp() const {
  CHotFixMgr* driver = CHotFixMgr::Instance.get();
  return driver == nullptr || driver->isSimp;
}

void UIHotFixPanel::InitInfo() {
  showsSimplified_ = IsSimp();
  Changed.Invoke();
}

void UIHotFixPanel::ShowLoadingInfo(const std::string& tips, float value) {
  showsSimplified_ = IsSimp();
  tips_ = tips;
  value_ = std::min(value, 1.0f);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(value_ * 100.0f));
  percentText_ = text;
  Changed.Invoke();
}
