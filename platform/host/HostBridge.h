#pragma once
// The way into the device host: the shell calls the host activity's methods by name with boxed
// arguments and gets back their string results.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"

class HostBridge {
 public:
  virtual ~HostBridge();

  // False when there is no host activity to call; calls then fail.
  virtual bool HasActivity() const = 0;
  // Calls a named method and returns its result. Throws HostCallError carrying the host's
  // failure text for an unknown method, a failing method, or when there is no activity.
  virtual std::string Call(const std::string& method, const std::vector<Value>& args) = 0;
  // The same for a method called for its effect: a host that tells the two kinds of method apart
  // (by their signature) calls the one without a result. The default calls Call and drops it.
  virtual void CallWithoutResult(const std::string& method, const std::vector<Value>& args);

  // The installed host; a DesktopHost with its built-in answers until Install is called.
  // A reference stays valid until the next Install. Frame thread only, like Install.
  static HostBridge& Current();
  // Replaces the installed host; nullptr puts the default DesktopHost back. At start-up and in
  // tests.
  static void Install(std::unique_ptr<HostBridge> host);
  // The installed host when it has an activity, else nullptr. Shared, so a holder keeps talking to
  // the host it got even after another one is installed.
  static std::shared_ptr<HostBridge> Activity();
};
