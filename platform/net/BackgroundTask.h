#pragma once
// A long-lived background task on its own thread. Its token stops it only before it has begun
// (Cancelled); once running, its routine is asked to stop only when the shell shuts down (the
// ShutdownSignal it is given), so every task ends and the process can exit. A routine that
// returns ends Finished, one that throws ends Failed (its error is logged).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Mutex.h"
#include "platform/net/CancellationTokenSource.h"

enum class TaskStatus { Created, WaitingToRun, Running, RanToCompletion, Canceled, Faulted };

const char* TaskStatusName(TaskStatus status);

// Set once, when the shell shuts down; every task routine polls it.
class ShutdownSignal {
 public:
  bool IsSet() const { return set_->load(std::memory_order_acquire); }

 private:
  friend class BackgroundTask;
  explicit ShutdownSignal(std::shared_ptr<const std::atomic<bool>> set) : set_(std::move(set)) {}
  std::shared_ptr<const std::atomic<bool>> set_;
};

class BackgroundTask {
 public:
  using Routine = std::function<void(const ShutdownSignal&)>;
  BackgroundTask(Routine routine, CancellationToken token);
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Hands the routine to a new thread (WaitingToRun until the thread picks it up). Once only:
  // std::logic_error on a second call.
  void Start();
  TaskStatus Status() const { return state_->status.load(std::memory_order_acquire); }
  bool IsCompleted() const;
  // Frees an ended task; std::logic_error for one still waiting or running.
  void Dispose();
  // The error text of a Faulted task.
  std::string Error() const;

  // Asks every running task to stop and waits for their threads. The shell calls it on the way
  // out, after the engine and its components are gone (so no component starts a task after it)
  // and before the process's statics go; when the process ends with tasks still running, a line
  // on stderr says so and they are stopped then. Tasks started afterwards run normally.
  static void ShutdownAll();

 private:
  struct State {
    std::atomic<TaskStatus> status{TaskStatus::Created};
    Mutex mutex;
    std::string error GUARDED_BY(mutex);
  };
  std::shared_ptr<State> state_;
  Routine routine_;
  CancellationToken token_;
  bool disposed_ = false;
};
