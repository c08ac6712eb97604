#pragma once
#include <string>
#include <utility>
#include <vector>

#include "flow/CSingletonBaseInClient.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"

// Posts every error, failed assertion and exception of the frame-thread log to the log collector,
// while the version manager's log switch is on.
class COutLogManager : public CSingletonBaseInClient<COutLogManager> {
  SHELL_OBJECT_TYPE(COutLogManager)

 public:
  // The collector's address, the "log-collector" setting when it is an http or https address;
  // empty (nothing is posted) otherwise.
  static std::string url();

  // Subscribes the handler exactly when the log switch is on; never twice.
  void RegLogEvent();
  void HandleLog(const std::string& condition, const std::string& stackTrace, LogType type);
  // The form posted for one line, fields in order.
  std::vector<std::pair<std::string, std::string>> BuildForm(const std::string& logString,
                                                             const std::string& statckTrace) const;

 protected:
  void Destroying() override;

 private:
  Routine StartPostLog(std::string logString, std::string statckTrace, LogType type);
  Log::Handler handler() { return Log::Handler::Bind(this, &COutLogManager::HandleLog); }
};
