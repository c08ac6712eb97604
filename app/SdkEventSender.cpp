/*
 * Turns typed commands and timed events into host messages for the SDK callback object and prints
 * what happens to them. Both routes go through Send, which checks the entry name and posts the
 * message to the engine. The outcome comes back separately: an observer on the callback class's
 * relay list calls Relayed when a text is passed on or dropped. Poll must be called with growing
 * times for the schedule to advance.
 */
#include "app/SdkEventSender.h"

#include <cstdio>

#include "app/TerminalFrontEnd.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"

namespace {

std::string EntryList() {
  std::string list;
  for (const char* entry : CSDKCallBack::ENTRY_POINTS) list += (list.empty() ? "" : ", ") + std::string(entry);
  return list;
}

std::string ByteCount(const std::string& text) {
  return std::to_string(text.size()) + (text.size() == 1 ? " byte" : " bytes");
}

std::string Seconds(double seconds) {
  char buffer[32];
  // %g drops trailing zeros: 2.5 prints as "2.5" and 3.0 as "3".
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

}  // namespace

SdkEventSender::SdkEventSender(Printer print)
    : print_(std::move(print)),
      observer_([this](const std::string& entry, const std::string& field, bool installed, const std::string& text) {
        Relayed(entry, field, installed, text);
      }) {
  // The callback captures this, so the destructor has to take it off the shared list before the
  // object is gone.
  CSDKCallBack::RelayObservers().Add(observer_);
}

SdkEventSender::~SdkEventSender() { CSDKCallBack::RelayObservers().Remove(observer_); }

void SdkEventSender::AddTo(TerminalFrontEnd& frontEnd) {
  frontEnd.AddCommand(COMMAND, HELP, [this](const std::string& argument) { ExecuteCommand(argument); });
}

void SdkEventSender::ExecuteCommand(const std::string& argument) {
  // Only the first space separates: "SDKPaySuccess  a b" gives the text " a b". Without a space,
  // substr(0, npos) takes the whole argument as the entry and the text is empty.
  const std::size_t space = argument.find(' ');
  const std::string entry = argument.substr(0, space);
  const std::string text = space == std::string::npos ? std::string() : argument.substr(space + 1);
  if (entry.empty()) {
    print_("usage: sdk ENTRY TEXT, with ENTRY one of " + EntryList());
    return;
  }
  Send(entry, text);
}

bool SdkEventSender::Send(const std::string& entry, const std::string& text, const std::string& origin) {
  if (!CSDKCallBack::IsEntryPoint(entry)) {
    print_("sdk: '" + entry + "' is not an SDK entry point; use one of " + EntryList());
    return false;
  }
  // Sent regardless, as the host would: the engine reports a message that finds no object.
  if (CSDKCallBack::Instance() == nullptr) {
    print_("sdk: " + origin + entry + " (" + ByteCount(text) + ") is lost: there is no " + CSDKCallBack::OBJECT_NAME +
           " object yet (the game scene makes it)");
  }
  Engine::Current().PostHostMessage(CSDKCallBack::OBJECT_NAME, entry, text);
  return true;
}

void SdkEventSender::CheckEvents(const std::vector<HostEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!CSDKCallBack::IsEntryPoint(events[i].entry)) {
      throw FormatError("host event " + std::to_string(i + 1) + " at " + Seconds(events[i].at) + " s: '" +
                        events[i].entry + "' is not an SDK entry point (use one of " + EntryList() + ")");
    }
  }
}

void SdkEventSender::SetSchedule(std::vector<HostEvent> events) {
  // Checked before anything is assigned, so a throw leaves the previous schedule and position as
  // they were.
  CheckEvents(events);
  schedule_ = std::move(events);
  next_ = 0;
}

void SdkEventSender::Poll(double secondsSinceStart) {
  // Relies on the events being in time order, since the loop stops at the first one not yet due.
  // With times 1, 2 and 5, Poll(2.5) sends two and leaves next_ at 2. An event is passed once and
  // not retried if Send refuses it.
  while (next_ < schedule_.size() && schedule_[next_].at <= secondsSinceStart) {
    const HostEvent& event = schedule_[next_++];
    print_("sdk: at " + Seconds(event.at) + " s: sending " + event.entry + " (" + ByteCount(event.text) + ")");
    Send(event.entry, event.text, "at " + Seconds(event.at) + " s: ");
  }
}

void SdkEventSender::Relayed(const std::string& entry, const std::string& field, bool installed,
                             const std::string& text) {
  // The length, not the text: SDK texts carry tokens and signatures.
  if (installed) {
    print_("sdk: " + entry + " (" + ByteCount(text) + ") -> " + field);
  } else {
    print_("sdk: " + entry + " (" + ByteCount(text) + ") dropped: " + field + " is not installed");
  }
}
