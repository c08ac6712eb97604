#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/CSingletonBaseInClient.h"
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

  // Posts handed to the web pump at once; further lines wait in a queue of at most
  // MAX_WAITING_POSTS, so a burst of errors costs the frame that logs it little and each line is
  // posted once. When the collector does not keep up the oldest waiting lines are dropped, and
  // one warning line gives their count (at most one such line every DROP_REPORT_SECONDS).
  static constexpr int MAX_POSTS_IN_FLIGHT = 16;
  static constexpr std::size_t MAX_WAITING_POSTS = 1000;
  static constexpr float DROP_REPORT_SECONDS = 10;
  int PostsInFlight() const { return postsInFlight_; }
  std::size_t PostsWaiting() const { return waiting_.size(); }
  // Lines dropped since the last warning about them.
  std::size_t DroppedUnreported() const { return dropped_; }

 protected:
  void Destroying() override;

 private:
  using Form = std::vector<std::pair<std::string, std::string>>;
  // Holds one of the slots for as long as a poster runs, also when its routine is stopped.
  class HeldSlot {
   public:
    explicit HeldSlot(int& count) : count_(count) { ++count_; }
    ~HeldSlot() { --count_; }
    HeldSlot(const HeldSlot&) = delete;
    HeldSlot& operator=(const HeldSlot&) = delete;

   private:
    int& count_;
  };

  // One of at most MAX_POSTS_IN_FLIGHT posters: posts waiting lines, oldest first, one at a time,
  // until the queue is empty.
  Routine PostWaiting();
  Routine ReportDropped();
  Log::Handler handler() { return Log::Handler::Bind(this, &COutLogManager::HandleLog); }

  int postsInFlight_ = 0;       // frame thread, like everything below
  std::deque<Form> waiting_;    // forms built when their line was logged, oldest first
  std::size_t dropped_ = 0;
  bool reportPending_ = false;
  double lastReport_ = -1e9;    // real time of the last warning about dropped lines
};
