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

  // Posts handed to the web pump at once; further lines wait their turn in their own routine, so
  // a burst of errors costs the frame that logs it little and each line is still posted once.
  static constexpr int MAX_POSTS_IN_FLIGHT = 16;
  int PostsInFlight() const { return postsInFlight_; }

 protected:
  void Destroying() override;

 private:
  // Ready while a post may start.
  struct PostSlot {
    const COutLogManager* manager;  // the routine waiting on it ends with the manager
    bool IsDone() const { return manager->postsInFlight_ < MAX_POSTS_IN_FLIGHT; }
  };
  // Holds one of the slots for as long as a post runs, also when its routine is stopped.
  class HeldSlot {
   public:
    explicit HeldSlot(int& count) : count_(count) { ++count_; }
    ~HeldSlot() { --count_; }
    HeldSlot(const HeldSlot&) = delete;
    HeldSlot& operator=(const HeldSlot&) = delete;

   private:
    int& count_;
  };

  Routine StartPostLog(std::string logString, std::string statckTrace, LogType type);
  Log::Handler handler() { return Log::Handler::Bind(this, &COutLogManager::HandleLog); }

  int postsInFlight_ = 0;  // frame thread
};
