#pragma once
// Remembers one thread (the frame thread, for the engine) and tells whether the caller runs on it;
// a detached checker owns no thread and lets every caller pass. The check itself always works; SHELL_CHECK_THREAD, which aborts with the place of the call when
// it fails, is compiled in debug and sanitizer builds only, so release frames pay nothing.
#include <atomic>
#include <thread>

class ThreadChecker {
 public:
  // Bound to the constructing thread.
  ThreadChecker() : owner_(std::this_thread::get_id()) {}
  // Bound to `owner`; an empty id makes it detached.
  explicit ThreadChecker(std::thread::id owner) : owner_(owner) {}

  // From now on the calling thread owns what this checker guards.
  void BindToCurrentThread() { owner_.store(std::this_thread::get_id(), std::memory_order_relaxed); }
  // Until the next bind, any thread passes.
  void Detach() { owner_.store(std::thread::id(), std::memory_order_relaxed); }
  [[nodiscard]] bool CalledOnValidThread() const {
    const std::thread::id owner = owner_.load(std::memory_order_relaxed);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
  }

  // Prints what was called on the wrong thread, then aborts.
  [[noreturn]] static void Fail(const char* what, const char* file, int line);

 private:
  std::atomic<std::thread::id> owner_;
};

// The frame thread's checker: the engine binds it to its thread as it starts and detaches it as it
// ends, so code that runs without an engine (tools, fuzz targets) is not checked.
ThreadChecker& FrameThreadChecker();

#if !defined(NDEBUG) || defined(SHELL_THREAD_CHECKS)
#define SHELL_THREAD_CHECKS_ON 1
#define SHELL_CHECK_THREAD(checker, what) \
  ((checker).CalledOnValidThread() ? (void)0 : ThreadChecker::Fail((what), __FILE__, __LINE__))
#else
#define SHELL_THREAD_CHECKS_ON 0
#define SHELL_CHECK_THREAD(checker, what) ((void)0)
#endif
// At the entry points of the engine, the script host and the UI: `what` names the entry point.
#define SHELL_CHECK_FRAME_THREAD(what) SHELL_CHECK_THREAD(FrameThreadChecker(), what)
