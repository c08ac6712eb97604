#include "platform/core/HostMessageQueue.h"

void HostMessageQueue::Post(const std::string& objectName, const std::string& method, const std::string& argument) {
  std::lock_guard lock(mutex_);
  messages_.push_back({objectName, method, argument});
}

std::vector<HostMessageQueue::Message> HostMessageQueue::Take() {
  std::vector<Message> batch;
  std::lock_guard lock(mutex_);
  batch.swap(messages_);
  return batch;
}
