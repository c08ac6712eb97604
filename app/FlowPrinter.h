#pragma once
#include <cstdio>
#include <string>

#include "flow/UpdateDataState.h"
#include "platform/core/Handle.h"

class UIHotFixPanel;
class UIDownLoadAppTipsPanel;

// Prints the update scene as it changes, one line per change: the loading panel's tip and
// percentage, each prompt with its message and buttons, and the flow's state.
class FlowPrinter {
 public:
  explicit FlowPrinter(std::FILE* out) : out_(out) {}
  // Called once per frame; compares with what was printed last.
  void Poll();
  UpdateDataState LastState() const { return lastState_; }

 private:
  void Attach();
  std::FILE* out_;
  Handle<UIHotFixPanel> panel_;
  Handle<UIDownLoadAppTipsPanel> prompt_;
  std::string lastPanel_;
  std::string lastPrompt_;
  UpdateDataState lastState_ = UpdateDataState::None;
  bool stateShown_ = false;
  std::string lastScene_;
};
