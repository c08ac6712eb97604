// UIOpenExplain: an explanation button.
#include "platform/script/Bind.h"
#include "script/bindings/Bindings.h"
#include "ui/UIOpenExplain.h"

// Both members are bound by member pointer with no wrapper between, so a script writes explainId
// into the host object itself and a later OnBtnExplain works from that value.
void BindUIOpenExplain() {
  ScriptBinding<UIOpenExplain>()
      .Summary("a click asks the script entrance's explanation hook to open the panel for explainId")
      .Field<&UIOpenExplain::explainId>("explainId")
      .Doc("the explanation panel to open; 0 opens nothing")
      .Method<&UIOpenExplain::OnBtnExplain>("OnBtnExplain")
      .Doc("asks the script entrance's explanation hook to open the panel for explainId");
}
