#pragma once
#include <lua.h>

#include <cstddef>
#include <new>
#include <type_traits>

#include "platform/script/ScriptLimits.h"

namespace script_host {

// Charges the work of a long C loop in steps and looks at the watchdog (CheckStop) once every
// kInterval steps. A loop that charges every unit of its work before doing it, each unit of
// constant cost, can therefore run at most kInterval units past a stop that has fallen due.
class StopCounter {
 public:
  static constexpr std::size_t kInterval = 4096;

  explicit StopCounter(lua_State* L) : L_(L) {}
  StopCounter(const StopCounter&) = delete;
  StopCounter& operator=(const StopCounter&) = delete;

  // Charges n steps (n bytes of a copy or a comparison count as n).
  void Charge(std::size_t n = 1) {
    if (n < left_) {
      left_ -= n;
      return;
    }
    left_ = kInterval;
    CheckStop(L_);
  }
  // The state errors are raised on; the counter may follow the running thread (an iterator).
  void SetState(lua_State* L) { L_ = L; }

 private:
  lua_State* L_;
  std::size_t left_ = kInterval;
};
static_assert(std::is_trivially_destructible_v<StopCounter>);

// A counter that lives as long as a Lua value (the upvalue of the closures one call hands out).
inline void PushStopCounter(lua_State* L) { new (lua_newuserdatauv(L, sizeof(StopCounter), 0)) StopCounter(L); }
// The counter that upvalue `upvalue` of the running C closure holds, charging to L from now on.
inline StopCounter& UpvalueStopCounter(lua_State* L, int upvalue) {
  auto* steps = static_cast<StopCounter*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
  steps->SetState(L);
  return *steps;
}

}  // namespace script_host
