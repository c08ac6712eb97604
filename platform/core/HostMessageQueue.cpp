#include "platform/core/HostMessageQueue.h"

void HostMessageQueue::Post(const std::string& objectName, const std::string& method, const std::string& argument) {
  MutexLock lock(mutex_);
  messages_.push_back({objectName, method, argument});
}

std::vector<HostMessageQueue::Message> HostMessageQueue::Take() {
  std::vector<Message> batch;
  MutexLock lock(mutex_);
  batch.swap(messages_);
  return batch;
}
