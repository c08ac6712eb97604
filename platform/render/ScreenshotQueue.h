#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Mutex.h"
#include "platform/render/ScreenshotWriter.h"

class Texture;

// Encodes and writes screenshots on a thread of its own, so that taking one costs the frame only
// the capture. At most `capacity` pictures wait to be written; one more is dropped, counted and
// logged at warning level with its name, never lost silently. Pictures are written in the order
// they were submitted and numbered in that order (dropped ones take no number). Submit from one
// thread (the frame thread); the counts may be read from any.
class ScreenshotQueue {
 public:
  // Creates the folder like ScreenshotWriter (std::runtime_error when it cannot) and starts the
  // writing thread.
  ScreenshotQueue(std::filesystem::path folder, std::size_t capacity);
  // Writes every picture still waiting, then ends the thread.
  ~ScreenshotQueue();
  ScreenshotQueue(const ScreenshotQueue&) = delete;
  ScreenshotQueue& operator=(const ScreenshotQueue&) = delete;

  // Hands the picture over; false when `capacity` pictures already wait and it was dropped. A
  // picture that must be kept (a stage of the start-up, a frame asked for by number) waits for
  // room instead: it is never dropped.
  bool Submit(std::unique_ptr<Texture> picture, const std::string& what, bool mustKeep = false);
  // Returns once every picture submitted so far is written (or failed, which is logged).
  void Flush();

  std::uint64_t written() const;
  std::uint64_t dropped() const;
  const std::filesystem::path& folder() const { return writer_.folder(); }

 private:
  struct Job {
    std::unique_ptr<Texture> picture;
    std::string what;
  };
  void Run();

  ScreenshotWriter writer_;  // the writing thread's once it has started
  const std::size_t capacity_;
  mutable Mutex mutex_;
  CondVar wake_;  // a job came, or the queue stops
  CondVar idle_;  // a job finished (room in the queue)
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  bool writing_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::uint64_t written_ GUARDED_BY(mutex_) = 0;
  std::uint64_t dropped_ GUARDED_BY(mutex_) = 0;
  std::thread thread_;
};
