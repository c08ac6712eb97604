#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Button.h"

// Turns a button into an explanation button: a click asks script code, through the script
// entrance's explanation hook, to open the panel for explainId. An id of 0 at the first frame
// leaves the button without the action for good.
class UIOpenExplain : public Component {
  SHELL_OBJECT_TYPE(UIOpenExplain)

 public:
  std::uint32_t explainId = 0;

  void OnBtnExplain();

 protected:
  void Started() override;

 private:
  Handle<Button> btn_explain;
};
