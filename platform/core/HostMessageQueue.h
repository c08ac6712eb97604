#pragma once
#include <string>
#include <vector>

#include "platform/core/Mutex.h"

// Messages from the host for named scene objects, waiting for the frame thread.
// Post is safe from any thread; Take runs on the frame thread.
class HostMessageQueue {
 public:
  struct Message {
    std::string object, method, argument;
  };

  void Post(const std::string& objectName, const std::string& method, const std::string& argument);
  // Everything posted so far, in order of posting; the queue is empty afterwards.
  [[nodiscard]] std::vector<Message> Take();

 private:
  Mutex mutex_;
  std::vector<Message> messages_ GUARDED_BY(mutex_);
};
