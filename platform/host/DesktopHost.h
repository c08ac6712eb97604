#pragma once
// The host on a desktop machine, where there is no device activity: answers come from a JSON
// file (selected with --host) and, for the methods the file does not name, from built-in
// answers that describe this machine.
//
// The file holds one object mapping method names to answers. An answer is
//   "text"                                  the result, whatever the arguments
//   {"result": "text"}                      the same
//   {"error": "text"}                       the call fails with HostCallError("text")
//   {"byFirstArgument": {"a": "text", ...}} the result for the first argument as rendered by
//                                           RenderArgument; other first arguments fail
// Built in: getSystemModel (OS name and architecture, "Linux x86_64"), getDeviceBrand
// ("Desktop"), getPhoneType ("desktop"), getDeviceId (see DeviceIdFrom), isSimpDeviceLanguage
// ("0" for a traditional Chinese locale, else "1") and initSDK ("").
//
// Every call is recorded, failing ones too, so tests and the terminal front end can show what
// the shell asked.
//
// The member "@events" (no method can have that name) lists host messages to send at given
// seconds after start, as the device host sends SDK events:
//   "@events": [{"at": 2.5, "entry": "SDKLoginSuccess", "text": "{\"uid\":\"u77\"}"}, ...]
// "at" is a non-negative number, "entry" a non-empty string, "text" a string (default ""); no
// other members. The host only reads them; the app sends them (Events()).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Mutex.h"
#include "platform/core/Value.h"
#include "platform/host/HostBridge.h"

struct HostCall {
  std::string method;
  std::vector<std::string> args;  // as rendered by DesktopHost::RenderArgument
  bool operator==(const HostCall&) const = default;
};

// One timed host message of the answers file, in file order.
struct HostEvent {
  double at = 0;  // seconds after start
  std::string entry;
  std::string text;
  bool operator==(const HostEvent&) const = default;
};

class DesktopHost : public HostBridge {
 public:
  // An empty path means built-in answers only. Throws std::system_error when the file cannot be
  // read and FormatError when it is not JSON or an answer has the wrong shape; both messages
  // name the file, the latter also the method.
  explicit DesktopHost(const std::string& answersFile = "");
  // The same from JSON text.
  static std::unique_ptr<DesktopHost> FromJsonText(const std::string& text);

  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  bool HasActivity() const override;
  std::string Call(const std::string& method, const std::vector<Value>& args) override;

  // The timed events of the answers file, sorted by time (file order among equal times).
  const std::vector<HostEvent>& Events() const { return events_; }

  std::vector<HostCall> Calls() const;
  void ClearCalls();

  // Strings as they are, numbers in shortest decimal form, true/false, nil, bytes as
  // "bytes:" + hex, objects and script values by kind.
  static std::string RenderArgument(const Value& value);
  // "desktop-" + 12 hex digits of a keyed SHA-256 hash of the text. getDeviceId hashes
  // /etc/machine-id (else the host name) this way: the machine id must not leave the machine
  // as it is, not even in part.
  static std::string DeviceIdFrom(const std::string& machineIdentity);

 private:
  struct Answer {
    enum class Kind { Result, Error, ByFirstArgument };
    Kind kind = Kind::Result;
    std::string text;
    std::map<std::string, std::string> byFirstArgument;
  };
  struct FromText {};

  DesktopHost(FromText, const std::string& text, const std::string& origin);
  void Load(const std::string& text, const std::string& origin);
  static std::string Answered(const std::string& method, const Answer& answer, const std::vector<std::string>& args);
  static bool BuiltIn(const std::string& method, std::string& result);

  std::map<std::string, Answer> answers_;  // fixed after construction
  std::vector<HostEvent> events_;          // fixed after construction
  mutable Mutex callsMutex_;
  std::vector<HostCall> calls_ GUARDED_BY(callsMutex_);
};
