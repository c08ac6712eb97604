#pragma once
#include <lua.h>

namespace script_host {

// Which Lua thread of a domain host code runs on now. Every C function exposed to Lua records the
// state it was called with for as long as it runs, so host code that calls back into Lua (a
// callback, an override, a value conversion) pushes on that thread's stack, never on the main
// state's while a coroutine runs. Frame thread only.
class RunningState {
 public:
  // The state to push on and call with: the innermost running C function's, else the main state.
  lua_State* Stack() const { return running_; }

 protected:
  lua_State* running_ = nullptr;
  friend class RunningScope;
};

// The domain's tracker lives behind the pointer every thread of the state carries in its extra space.
inline RunningState& RunningStateOf(lua_State* L) { return **static_cast<RunningState**>(lua_getextraspace(L)); }

// Records L as the running state for a scope; restores the outer one however the scope ends (a
// return, a Lua error or a yield unwinding through it).
class RunningScope {
 public:
  explicit RunningScope(lua_State* L) : state_(RunningStateOf(L)), outer_(state_.running_) { state_.running_ = L; }
  ~RunningScope() { state_.running_ = outer_; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  RunningState& state_;
  lua_State* outer_;
};

}  // namespace script_host
