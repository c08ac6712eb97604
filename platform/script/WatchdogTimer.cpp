#include "platform/script/WatchdogTimer.h"

#include <lua.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>

#include "platform/core/Mutex.h"

namespace {
// What the handler reads: one slot per live timer, named by the timer's signal value, so that a
// signal still queued for a deleted timer finds an empty slot rather than a freed object.
// Lock-free atomics only: the handler may interrupt the frame thread anywhere.
struct Slot {
  std::atomic<lua_State*> target{nullptr};
  std::atomic<WatchdogTimer::Hook> hook{nullptr};
  std::atomic<long> thread{0};  // the kernel thread id the timer signals
  std::atomic<unsigned> fired{0};  // alarms gone off, so the owner sees one it did not see run
};
static_assert(std::atomic<lua_State*>::is_always_lock_free && std::atomic<long>::is_always_lock_free &&
              std::atomic<unsigned>::is_always_lock_free);
constexpr int kSlots = 256;
Slot slots[kSlots];
Mutex slotsMutex;  // taking and giving back slots (frame threads of several engines in tests)
bool slotUsed[kSlots] GUARDED_BY(slotsMutex);

long ThisThread() { return static_cast<long>(::syscall(SYS_gettid)); }

void OnAlarm(int, siginfo_t* info, void*) {
  const int saved = errno;
  const int index = info->si_value.sival_int;
  // Only the timer's own signal on its own thread: a stray kill of the same number does nothing.
  if (info->si_code == SI_TIMER && index >= 0 && index < kSlots) {
    Slot& slot = slots[index];
    lua_State* L = slot.target.load(std::memory_order_relaxed);
    WatchdogTimer::Hook hook = slot.hook.load(std::memory_order_relaxed);
    if (L != nullptr && hook != nullptr && slot.thread.load(std::memory_order_relaxed) == ThisThread()) {
      lua_sethook(L, hook, LUA_MASKCOUNT, 1);
    }
    slot.fired.fetch_add(1, std::memory_order_relaxed);
  }
  errno = saved;
}

bool InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = &OnAlarm;
  // SA_RESTART: a system call the frame thread is in when the alarm goes off carries on.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(WatchdogTimer::Signal(), &action, nullptr) == 0;
}
}  // namespace

int WatchdogTimer::Signal() { return SIGRTMIN + 4; }

WatchdogTimer::WatchdogTimer(Hook hook) {
  static const bool installed = InstallHandler();
  if (!installed) return;
  int index = -1;
  {
    MutexLock lock(slotsMutex);
    for (int i = 0; i < kSlots; ++i) {
      if (!slotUsed[i]) {
        slotUsed[i] = true;
        index = i;
        break;
      }
    }
  }
  if (index < 0) return;
  Slot& slot = slots[index];
  slot.target.store(nullptr, std::memory_order_relaxed);
  slot.hook.store(hook, std::memory_order_relaxed);
  slot.thread.store(ThisThread(), std::memory_order_relaxed);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = Signal();
  event.sigev_value.sival_int = index;
  event._sigev_un._tid = static_cast<pid_t>(ThisThread());
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    MutexLock lock(slotsMutex);
    slotUsed[index] = false;
    return;
  }
  // The frame thread may have inherited a mask that blocks the signal.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal());
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  slot_ = index;
}

WatchdogTimer::~WatchdogTimer() {
  if (slot_ < 0) return;
  ::timer_delete(timer_);
  Slot& slot = slots[slot_];
  slot.target.store(nullptr, std::memory_order_relaxed);
  slot.hook.store(nullptr, std::memory_order_relaxed);
  slot.thread.store(0, std::memory_order_relaxed);
  MutexLock lock(slotsMutex);
  slotUsed[slot_] = false;
}

void WatchdogTimer::ArmIn(double seconds) {
  if (slot_ < 0) return;
  itimerspec when{};
  // A zero it_value would disarm: "at once" is one nanosecond.
  if (!(seconds > 0)) seconds = 1e-9;
  if (seconds > 1e9) seconds = 1e9;
  double whole = 0;
  const double fraction = std::modf(seconds, &whole);
  when.it_value.tv_sec = static_cast<time_t>(whole);
  when.it_value.tv_nsec = static_cast<long>(fraction * 1e9);
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  firedAtArm_ = slots[slot_].fired.load(std::memory_order_relaxed);
  armed_ = ::timer_settime(timer_, 0, &when, nullptr) == 0;
}

void WatchdogTimer::Disarm() {
  if (slot_ < 0 || !armed_) return;
  itimerspec none{};
  ::timer_settime(timer_, 0, &none, nullptr);
  armed_ = false;
}

bool WatchdogTimer::Armed() const {
  return armed_ && slots[slot_].fired.load(std::memory_order_relaxed) == firedAtArm_;
}

void WatchdogTimer::SetTarget(lua_State* L) {
  if (slot_ >= 0) slots[slot_].target.store(L, std::memory_order_relaxed);
}
