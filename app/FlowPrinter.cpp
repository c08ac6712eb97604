/*
 * Each Poll compares the scene name, the update state and the texts of two panels with the copies
 * kept from earlier calls, and writes a line to the given stream for each one that differs. The
 * panel handles come from the CHotFixMgr instance; Attach is tried again on every Poll while both
 * are empty.
 */
#include "app/FlowPrinter.h"

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Engine.h"

void FlowPrinter::Attach() {
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
    panel_ = driver->mHotFixPanel;
    prompt_ = driver->mDownLoadPanel;
  }
}

void FlowPrinter::Poll() {
  if (!panel_ && !prompt_) Attach();
  const std::string& scene = Engine::Current().ActiveSceneName();
  if (scene != lastScene_) {
    lastScene_ = scene;
    std::fprintf(out_, "scene: %s\n", scene.c_str());
  }
  const UpdateDataState state = CVersionMgr::Instance()->mCheckUpdateState;
  // stateShown_ makes the first call print the state even when it equals the None that lastState_
  // starts with.
  if (!stateShown_ || state != lastState_) {
    stateShown_ = true;
    lastState_ = state;
    std::fprintf(out_, "state: %d %s\n", static_cast<int>(state), UpdateDataStateName(state));
  }
  if (UIHotFixPanel* panel = panel_.get()) {
    const std::string line = panel->Tips() + " [" + panel->PercentText() + "]";
    if (line != lastPanel_) {
      lastPanel_ = line;
      std::fprintf(out_, "loading: %s\n", line.c_str());
    }
  }
  if (UIDownLoadAppTipsPanel* prompt = prompt_.get()) {
    std::string line;
    if (prompt->IsOpen()) {
      line = prompt->Tips() + " <" + prompt->ButtonName() + ">";
      if (prompt->ShowsCancel()) line += " <取消>";
    }
    // A closed prompt gives an empty line. It equals the initial lastPrompt_, so "(closed)"
    // appears only after a prompt was printed.
    if (line != lastPrompt_) {
      lastPrompt_ = line;
      std::fprintf(out_, "prompt: %s\n", line.empty() ? "(closed)" : line.c_str());
    }
  }
  std::fflush(out_);
}
