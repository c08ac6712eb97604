/*
 * Writes pictures on one background thread, in the order they were queued. Submit adds a job and
 * wakes Run, which does the slow writing with the mutex released; a full queue either drops the
 * picture or blocks the caller until there is room. One mutex guards the queue, flags and
 * counters.
 */
#include "platform/render/ScreenshotQueue.h"

#include <stdexcept>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Texture.h"
#include "platform/core/ThreadName.h"

ScreenshotQueue::ScreenshotQueue(std::filesystem::path folder, std::size_t capacity)
    : writer_(std::move(folder)), capacity_(capacity) {
  // Started in the body, when every member Run uses is already constructed.
  thread_ = std::thread([this] { Run(); });
}

ScreenshotQueue::~ScreenshotQueue() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.NotifyAll();
  // Run returns only once the queue is empty, so this waits for pictures still queued.
  thread_.join();
}

bool ScreenshotQueue::Submit(std::unique_ptr<Texture> picture, const std::string& what, bool mustKeep) {
  std::uint64_t dropped = 0;
  {
    MutexLock lock(mutex_);
    // With no room at all a picture to keep goes straight to the writing thread's hands.
    while (mustKeep && !jobs_.empty() && jobs_.size() >= capacity_) idle_.Wait(mutex_);
    // The picture being written has left jobs_ and doesn't count: with capacity 2, three can be in
    // memory.
    if (jobs_.size() < capacity_ || (mustKeep && jobs_.empty())) {
      jobs_.push_back(Job{std::move(picture), what});
      lock.Unlock();
      wake_.NotifyOne();
      return true;
    }
    dropped = ++dropped_;
  }
  Log::Warning("screenshot '" + ScreenshotWriter::SafeName(what) + "' dropped: " + std::to_string(capacity_) +
               " pictures are still being written (" + std::to_string(dropped) + " dropped so far)");
  return false;
}

void ScreenshotQueue::Flush() {
  MutexLock lock(mutex_);
  while (!jobs_.empty() || writing_) idle_.Wait(mutex_);
}

std::uint64_t ScreenshotQueue::written() const {
  MutexLock lock(mutex_);
  return written_;
}

std::uint64_t ScreenshotQueue::dropped() const {
  MutexLock lock(mutex_);
  return dropped_;
}

void ScreenshotQueue::Run() {
  NameThisThread("screenshots");
  MutexLock lock(mutex_);
  while (true) {
    while (jobs_.empty() && !stopping_) wake_.Wait(mutex_);
    if (jobs_.empty()) return;  // stopping, and everything is written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking, or Flush could see an empty queue and return during the last write.
    writing_ = true;
    lock.Unlock();
    bool ok = false;
    try {
      const std::filesystem::path path = writer_.Write(*job.picture, job.what);
      Log::Info("screenshot " + path.string());
      ok = true;
    } catch (const std::runtime_error& e) {  // a full disk, a folder gone, an encoder error
      Log::Error(e.what());
    }
    // Frees the pixels before taking the mutex again.
    job.picture.reset();
    lock.Lock();
    writing_ = false;
    if (ok) ++written_;
    idle_.NotifyAll();
  }
}
