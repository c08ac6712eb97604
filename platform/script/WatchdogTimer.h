#pragma once
#include <ctime>

struct lua_State;
struct lua_Debug;

// The watchdog's alarm: a POSIX timer that signals the thread that made it (the frame thread) and
// nothing else. Its signal handler only arms a count-1 hook on the Lua thread last named with
// SetTarget (lua_sethook may be called from a signal handler), so script code that behaves runs
// with no hook at all, and the domain's state is touched by no other thread (a watchdog thread
// calling lua_sethook would race the interpreter). Frame thread only.
class WatchdogTimer {
 public:
  using Hook = void (*)(lua_State*, lua_Debug*);

  explicit WatchdogTimer(Hook hook);
  ~WatchdogTimer();
  WatchdogTimer(const WatchdogTimer&) = delete;
  WatchdogTimer& operator=(const WatchdogTimer&) = delete;

  // False when no timer could be made (no free slot, timer_create failed): the caller polls instead.
  bool Valid() const { return slot_ >= 0; }
  // The alarm goes off once, `seconds` from now (at once when not positive); replaces an earlier one.
  void ArmIn(double seconds);
  void Disarm();
  // Whether an alarm is set and has not gone off yet.
  bool Armed() const;
  // The Lua thread that runs script code now: the one the alarm arms.
  void SetTarget(lua_State* L);

  // The signal the shell keeps for the watchdog (a real-time signal above the C library's own).
  static int Signal();

 private:
  int slot_ = -1;
  timer_t timer_{};
  bool armed_ = false;
  unsigned firedAtArm_ = 0;  // the slot's count of alarms when this one was set
};
