#include "app/TerminalFrontEnd.h"

#include "platform/core/Log.h"

#include <cmath>

#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

namespace {
constexpr int kBarWidth = 30;
}

TerminalFrontEnd::TerminalFrontEnd(std::FILE* out, bool interactive) : out_(out), interactive_(interactive) {
  AddCommand("", "(empty line) press the prompt's action button", [this](const std::string&) { PressAction(); });
  AddCommand("c", "press the prompt's cancel button, when it is shown", [this](const std::string&) { PressCancel(); });
  AddCommand("q", "quit", [](const std::string&) { Engine::Current().Quit(0); });
  AddCommand("help", "list the commands", [this](const std::string&) {
    for (const auto& [name, command] : commands_) {
      Print("  " + (name.empty() ? std::string("<enter>") : name) + "  " + command.help);
    }
  });
  if (interactive_) Log::SetBeforeConsoleLine([this] { EndLiveLine(); });
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (interactive_) Log::SetBeforeConsoleLine({});
}

void TerminalFrontEnd::AddCommand(const std::string& name, const std::string& help, CommandHandler handler) {
  // Adding a name that exists replaces its help and handler.
  commands_[name] = Command{help, std::move(handler)};
}

void TerminalFrontEnd::Execute(const std::string& line) {
  // Leading spaces are skipped, but the argument stays as typed after one space: "  sdk A  b"
  // gives the name "sdk" and the argument "A  b".
  const std::size_t start = line.find_first_not_of(' ');
  const std::string trimmed = start == std::string::npos ? std::string() : line.substr(start);
  const std::size_t space = trimmed.find(' ');
  const std::string name = trimmed.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : trimmed.substr(space + 1);
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    Print("unknown command '" + name + "'; type help");
    return;
  }
  it->second.handler(argument);
}

void TerminalFrontEnd::PressAction() {
  UIDownLoadAppTipsPanel* prompt = prompt_.get();
  if (prompt == nullptr || !prompt->IsOpen()) {
    Print("no prompt is open");
    return;
  }
  Submit(prompt->_BtnDownObj.get());
}

void TerminalFrontEnd::PressCancel() {
  UIDownLoadAppTipsPanel* prompt = prompt_.get();
  // Cancel needs a prompt that is open and also shows the button; a prompt with only an action
  // gets the message.
  if (prompt == nullptr || !prompt->IsOpen() || !prompt->ShowsCancel()) {
    Print("no cancel button is shown");
    return;
  }
  Submit(prompt->_BtnCancelObj.get());
}

void TerminalFrontEnd::Submit(Button* button) {
  // A press is a submit on the selected button, handled by the event system in the next frame's
  // input phase, where a handler that throws is logged like any other callback.
  EventSystem* system = EventSystem::Current();
  if (button == nullptr || system == nullptr) {
    Print("the prompt's button cannot be pressed: no event system");
    return;
  }
  // The selection comes before the key, because Submit acts on the object selected at that time.
  system->SetSelectedObject(&button->sceneObject());
  system->input().Key(UIKey::Submit);
}

void TerminalFrontEnd::Attach() {
  if (CHotFixMgr* driver = CHotFixMgr::Instance.get()) {
    panel_ = driver->mHotFixPanel;
    prompt_ = driver->mDownLoadPanel;
  }
}

void TerminalFrontEnd::EndLiveLine() {
  if (liveLineOpen_.exchange(false)) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void TerminalFrontEnd::Print(const std::string& line) {
  EndLiveLine();
  const std::string shown = Log::ConsoleLine(line);
  std::fwrite(shown.data(), 1, shown.size(), out_);
  std::fflush(out_);
}

void TerminalFrontEnd::ShowLoading(const std::string& tips, float value, const std::string& percent) {
  const float clamped = std::isfinite(value) ? std::fmax(0.0f, std::fmin(value, 1.0f)) : 1.0f;
  const int filled = static_cast<int>(std::lround(clamped * kBarWidth));
  const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "]";
  // Multi-line tips (the size texts) are shown on one line.
  std::string flat = tips;
  for (char& c : flat) {
    if (c == '\n') c = ' ';
  }
  if (interactive_ && !Log::JsonOutput()) {
    std::fprintf(out_, "\r\033[K%s %s %s", bar.c_str(), percent.c_str(), flat.c_str());
    liveLineOpen_ = true;
    std::fflush(out_);
  } else {
    Print("loading: " + bar + " " + percent + " " + flat);
  }
}

void TerminalFrontEnd::Poll() {
  if (!panel_ && !prompt_) Attach();
  const std::string& scene = Engine::Current().ActiveSceneName();
  if (scene != lastScene_) {
    if (!lastScene_.empty()) Print("scene: switched to " + scene);
    lastScene_ = scene;
  }
  const UpdateDataState state = CVersionMgr::Instance()->mCheckUpdateState;
  if (!stateShown_ || state != lastState_) {
    stateShown_ = true;
    lastState_ = state;
    if (!interactive_ || Log::JsonOutput()) Print("state: " + std::to_string(static_cast<int>(state)) + " " + UpdateDataStateName(state));
  }
  if (UIHotFixPanel* panel = panel_.get()) {
    const std::string key = panel->Tips() + "\x01" + panel->PercentText();
    if (key != lastPanel_ && !panel->Tips().empty()) {
      lastPanel_ = key;
      ShowLoading(panel->Tips(), panel->Value(), panel->PercentText());
    }
  }
  if (UIDownLoadAppTipsPanel* prompt = prompt_.get()) {
    std::string line;
    if (prompt->IsOpen()) {
      line = "prompt: " + prompt->Tips() + "\n  [enter] " + prompt->ButtonName();
      if (prompt->ShowsCancel()) line += "\n  [c] 取消";
    }
    if (line != lastPrompt_) {
      lastPrompt_ = line;
      if (!line.empty()) Print(line);
    }
  }
}
