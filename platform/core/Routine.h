#pragma once
// Routines: C++20 coroutines started on a component and resumed by the frame loop.
//
//   Routine CVersionMgr::LoadConfig() {
//     co_await NextFrame{};
//     co_await WaitSeconds{0.5f};
//     co_await request;            // any operation with IsDone()
//   }
//
// GCC 12 mishandles some temporaries inside co_await expressions: keep each await a plain
// statement or initialiser.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

struct NextFrame {};
struct EndOfFrame {};
// Game-time delay: follows the time scale and the frame-length cap.
struct WaitSeconds {
  float seconds = 0;
};
struct WaitRealtime {
  float seconds = 0;
};

template <class T>
concept AwaitableOperation = requires(const T& op) {
  { op.IsDone() } -> std::convertible_to<bool>;
};

// Awaits an operation like `co_await op`, but resumes in the Completions phase that finishes it
// (Engine::ResumeFinishedOperationWaits) instead of waiting for the next frame's routine phase.
template <AwaitableOperation Op>
struct Promptly {
  Op operation;
};

// What a suspended routine waits for; the engine reads it to decide when to resume.
struct RoutineWait {
  enum class Kind { NextFrame, GameTime, RealTime, EndOfFrame, Operation };
  Kind kind = Kind::NextFrame;
  double until = 0;
  std::int64_t suspendedInFrame = 0;
  std::function<bool()> isDone;
  bool resumeInCompletions = false;  // Promptly: may resume as soon as the operation is done
};

class Routine {
 public:
  struct promise_type;
  using CoroutineHandle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    promise_type* promise;
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(CoroutineHandle) noexcept { promise->wait = std::move(wait); }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(CoroutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) { return {this, MakeWait(RoutineWait::Kind::NextFrame, 0)}; }
    WaitAwaiter await_transform(EndOfFrame) { return {this, MakeWait(RoutineWait::Kind::EndOfFrame, 0)}; }
    WaitAwaiter await_transform(WaitSeconds w) { return {this, MakeWait(RoutineWait::Kind::GameTime, w.seconds)}; }
    WaitAwaiter await_transform(WaitRealtime w) { return {this, MakeWait(RoutineWait::Kind::RealTime, w.seconds)}; }

    // The operation is copied into the wait: operations are shared handles, so the copy sees the
    // same completion and keeps the operation alive while the routine waits on it.
    template <AwaitableOperation Op>
    WaitAwaiter await_transform(const Op& op) {
      RoutineWait w = MakeWait(RoutineWait::Kind::Operation, 0);
      w.isDone = [copy = op]() { return static_cast<bool>(copy.IsDone()); };
      return {this, std::move(w)};
    }

    template <AwaitableOperation Op>
    WaitAwaiter await_transform(const Promptly<Op>& prompt) {
      WaitAwaiter awaiter = await_transform(prompt.operation);
      awaiter.wait.resumeInCompletions = true;
      return awaiter;
    }

   private:
    static RoutineWait MakeWait(RoutineWait::Kind kind, double seconds);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame to the engine, which destroys it when the routine ends or stops.
  CoroutineHandle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(CoroutineHandle handle) : handle_(handle) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  CoroutineHandle handle_;
};

// Shared between the engine's record of a running routine and the handles given out for it.
struct RoutineStatus {
  bool done = false;
  bool stopRequested = false;
};

// A started routine, as its starter sees it. Awaitable from another routine (IsDone).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineStatus> status) : status_(std::move(status)) {}
  // Ended normally, by an exception or by being stopped; a default handle counts as done.
  bool IsDone() const { return !status_ || status_->done || status_->stopRequested; }
  void Stop() const;

 private:
  std::shared_ptr<RoutineStatus> status_;
};
