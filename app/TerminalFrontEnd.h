#pragma once
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flow/UpdateDataState.h"
#include "platform/core/Handle.h"

class UIHotFixPanel;
class UIDownLoadAppTipsPanel;
class Button;

// Shows the update scene in a terminal and takes commands line by line.
// On a terminal the loading panel is one live line with a progress bar; otherwise every change is
// printed as its own line. Commands: an empty line presses the prompt's action button, "c" its
// cancel button, "q" quits, "help" lists them. Later features add commands to the same table.
class TerminalFrontEnd {
 public:
  using CommandHandler = std::function<void(const std::string& argument)>;

  // Interactive: a log line ends the live line first, so it starts a line of its own.
  TerminalFrontEnd(std::FILE* out, bool interactive);
  ~TerminalFrontEnd();
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // Adds a command; the first word of a line selects it, the rest is its argument.
  void AddCommand(const std::string& name, const std::string& help, CommandHandler handler);
  void Execute(const std::string& line);
  // Once per frame: prints what changed since the last call.
  void Poll();
  UpdateDataState LastState() const { return lastState_; }
  void Print(const std::string& line);

 private:
  struct Command {
    std::string help;
    CommandHandler handler;
  };
  void Attach();
  void PressAction();
  void PressCancel();
  void Submit(Button* button);
  void ShowLoading(const std::string& tips, float value, const std::string& percent);
  void EndLiveLine();

  std::FILE* out_;
  bool interactive_;
  // Also ended by log lines written on other threads (under the log's console lock).
  std::atomic<bool> liveLineOpen_{false};
  std::map<std::string, Command> commands_;
  Handle<UIHotFixPanel> panel_;
  Handle<UIDownLoadAppTipsPanel> prompt_;
  std::string lastPanel_;
  std::string lastPrompt_;
  UpdateDataState lastState_ = UpdateDataState::None;
  bool stateShown_ = false;
  std::string lastScene_;
};
