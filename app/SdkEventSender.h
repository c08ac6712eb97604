#pragma once
// SDK events on a desktop: sends them to the SDK callback object the way the device host does
// (a host message for the object the host addresses), from the `sdk ENTRY TEXT` line command and
// from the timed events of the host answers file, and prints what became of each one.
//
// Frame thread. Used by the shell's terminal front end; any loop that reads command lines and
// runs frames can use it the same way: ExecuteCommand for the line's argument, Poll before
// each frame.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "device/CSDKCallBack.h"
#include "platform/host/DesktopHost.h"

class TerminalFrontEnd;

class SdkEventSender {
 public:
  using Printer = std::function<void(const std::string& line)>;

  static constexpr const char* COMMAND = "sdk";
  static constexpr const char* HELP =
      "ENTRY TEXT  send the SDK event ENTRY (SDKLoginSuccess, ServerVerificationSuccess, SDKLogout, SDKPaySuccess, "
      "SuspendGame, GetADVReward) with TEXT, the rest of the line exactly as typed; ENTRY alone sends \"\"";

  explicit SdkEventSender(Printer print);
  ~SdkEventSender();
  SdkEventSender(const SdkEventSender&) = delete;
  SdkEventSender& operator=(const SdkEventSender&) = delete;

  // Adds the `sdk` command to the front end's table.
  void AddTo(TerminalFrontEnd& frontEnd);

  // The command's argument: ENTRY, then after exactly one space the TEXT as it is. An empty or
  // unknown ENTRY is printed as a usage error and nothing is sent.
  void ExecuteCommand(const std::string& argument);
  // Posts the event for delivery in the next frame; false (and a printed reason) for a name that
  // is not an entry point.
  bool Send(const std::string& entry, const std::string& text, const std::string& origin = "");

  // Throws FormatError naming the event (1-based, in time order) whose entry is not an SDK entry
  // point, so a mistyped file stops the start-up instead of losing its events.
  static void CheckEvents(const std::vector<HostEvent>& events);
  // The timed events to send (CheckEvents first); their times count from the start that Poll's
  // argument is measured from.
  void SetSchedule(std::vector<HostEvent> events);
  // Sends every scheduled event due at this many seconds after start, in order.
  void Poll(double secondsSinceStart);

 private:
  void Relayed(const std::string& entry, const std::string& field, bool installed, const std::string& text);

  Printer print_;
  CSDKCallBack::RelayObserverList::Callback observer_;
  std::vector<HostEvent> schedule_;
  std::size_t next_ = 0;
};
