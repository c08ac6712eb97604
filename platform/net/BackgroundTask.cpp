#include "platform/net/BackgroundTask.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"

const char* TaskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::Created: return "created";
    case TaskStatus::WaitingToRun: return "waiting to run";
    case TaskStatus::Running: return "running";
    case TaskStatus::RanToCompletion: return "finished";
    case TaskStatus::Canceled: return "cancelled";
    case TaskStatus::Faulted: return "failed";
  }
  return "unknown";
}

namespace {

// Owns the task threads, so a task handle may go away while its thread runs; joins them all when
// the shell shuts down or the process ends.
class TaskThreads {
 public:
  static TaskThreads& Instance() {
    static TaskThreads threads;
    return threads;
  }
  // The shell stops its tasks before the process ends (BackgroundTask::ShutdownAll); threads still
  // here ran on while the process's statics went away, so that is said before they are joined.
  ~TaskThreads() {
    bool left = false;
    {
      MutexLock lock(mutex_);
      left = !threads_.empty();
    }
    if (left) std::fputs("shell: background tasks were still running at exit; they are stopped now\n", stderr);
    StopAll();
  }

  std::shared_ptr<const std::atomic<bool>> Signal() {
    MutexLock lock(mutex_);
    return shutdown_;
  }

  void Add(std::thread thread) {
    MutexLock lock(mutex_);
    threads_.push_back(std::move(thread));
  }

  void StopAll() {
    std::vector<std::thread> threads;
    {
      MutexLock lock(mutex_);
      shutdown_->store(true, std::memory_order_release);
      threads.swap(threads_);
      // Tasks started from here on get a fresh signal (tests start shells one after another).
      shutdown_ = std::make_shared<std::atomic<bool>>(false);
    }
    for (auto& t : threads) {
      if (t.joinable()) t.join();
    }
  }

 private:
  Mutex mutex_;
  std::shared_ptr<std::atomic<bool>> shutdown_ GUARDED_BY(mutex_) = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace

BackgroundTask::BackgroundTask(Routine routine, CancellationToken token)
    : state_(std::make_shared<State>()), routine_(std::move(routine)), token_(std::move(token)) {}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::Start() {
  TaskStatus expected = TaskStatus::Created;
  if (!state_->status.compare_exchange_strong(expected, TaskStatus::WaitingToRun)) {
    throw std::logic_error("a task can be started only once");
  }
  TaskThreads& threads = TaskThreads::Instance();
  const ShutdownSignal signal(threads.Signal());
  threads.Add(std::thread([state = state_, routine = routine_, token = token_, signal] {
    if (token.IsCancellationRequested() || signal.IsSet()) {
      state->status.store(TaskStatus::Canceled, std::memory_order_release);
      return;
    }
    state->status.store(TaskStatus::Running, std::memory_order_release);
    try {
      routine(signal);
      state->status.store(TaskStatus::RanToCompletion, std::memory_order_release);
    } catch (const std::exception& e) {
      {
        MutexLock lock(state->mutex);
        state->error = e.what();
      }
      Log::Error(e.what());
      state->status.store(TaskStatus::Faulted, std::memory_order_release);
    }
  }));
}

bool BackgroundTask::IsCompleted() const {
  const TaskStatus s = Status();
  return s == TaskStatus::RanToCompletion || s == TaskStatus::Canceled || s == TaskStatus::Faulted;
}

void BackgroundTask::Dispose() {
  // Read once, so the check and the message speak of the same status even if the thread moves on
  // in between.
  const TaskStatus s = Status();
  if (s == TaskStatus::WaitingToRun || s == TaskStatus::Running) {
    throw std::logic_error("a task cannot be disposed while it is " + std::string(TaskStatusName(s)));
  }
  routine_ = nullptr;
  disposed_ = true;
}

std::string BackgroundTask::Error() const {
  MutexLock lock(state_->mutex);
  return state_->error;
}

void BackgroundTask::ShutdownAll() { TaskThreads::Instance().StopAll(); }
