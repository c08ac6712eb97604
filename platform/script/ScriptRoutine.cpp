/*
 * Drives Lua coroutines from C++ routines. MakeScriptRoutine moves a function onto a new Lua
 * thread anchored in the registry, and RunThread resumes that thread, turns the first value it
 * yields into a co_await and loops until the function returns or fails. Values that outlast a
 * suspension live in the registry or in the C++ coroutine frame, since the domain's main Lua stack
 * is shared and must be level again before each wait.
 */
#include "platform/script/ScriptRoutine.h"

#include <lauxlib.h>
#include <lua.h>

#include <mutex>

#include "platform/script/Bind.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptComponent.h"
#include "platform/script/ScriptDomain.h"

SHELL_SCRIPT_VALUE_TYPE(WaitInstruction, "WaitInstruction");

namespace {
// A Lua thread anchored in the registry for as long as the routine runs.
struct AnchoredThread {
  // Shared ownership keeps the domain alive until the destructor has released the reference
  // through its stack.
  std::shared_ptr<ScriptDomain> domain;
  lua_State* thread = nullptr;
  int ref = -1;
  AnchoredThread(std::shared_ptr<ScriptDomain> d, lua_State* t, int r) : domain(std::move(d)), thread(t), ref(r) {}
  // A copy would release the same registry slot twice, and by then the slot could hold another
  // value.
  AnchoredThread(const AnchoredThread&) = delete;
  AnchoredThread& operator=(const AnchoredThread&) = delete;
  ~AnchoredThread() { luaL_unref(domain->Stack(), LUA_REGISTRYINDEX, ref); }
};

// Runs as a protected C function, because lua_getfield honours __index and may raise. An IsDone
// inherited through a metatable therefore counts, while a field of that name that is no function
// does not.
int HasIsDone(lua_State* L) {
  const int type = lua_type(L, 1);
  bool has = false;
  if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
    lua_getfield(L, 1, "IsDone");
    has = lua_isfunction(L, -1);
  }
  lua_pushboolean(L, has ? 1 : 0);
  return 1;
}

// Calls value:IsDone() for an operation handle a routine waits on.
bool OperationDone(ScriptDomain& domain, int valueRef) {
  lua_State* L = domain.Stack();
  LuaStackCheck check(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, valueRef);
  lua_getfield(L, -1, "IsDone");
  // Turns (value, IsDone) into (IsDone, value), the order a call needs, with the value as self.
  lua_insert(L, -2);
  domain.ProtectedCall(1, 1);
  // Lua truth decides: nil and false keep the routine waiting, and any other result, 0 included,
  // ends the wait.
  const bool done = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return done;
}

// Takes the anchor by value so that the coroutine frame owns it: the Lua thread cannot be
// collected, nor the domain destroyed, while the routine is suspended.
Routine RunThread(std::shared_ptr<AnchoredThread> anchor) {
  ScriptDomain& domain = *anchor->domain;
  lua_State* co = anchor->thread;
  for (;;) {
    int results = 0;
    int status = LUA_OK;
    {
      // Both scopes close before any co_await, so they cover the resume alone and not the frames
      // spent waiting.
      ScriptDomain::CallScope call(domain);
      ScriptDomain::ThreadScope running(domain, co);
      // Passes no arguments, so the function starts without any and yield returns nothing to the
      // script.
      status = lua_resume(co, domain.Stack(), 0, &results);
    }
    if (status == LUA_OK) {
      lua_settop(co, 0);
      co_return;
    }
    if (status != LUA_YIELD) {
      const char* text = lua_tostring(co, -1);
      std::string message = text ? text : "(error object is not a string)";
      // An error does not unwind the coroutine's stack, so its traceback can still be taken here.
      // Both texts are copied before lua_settop drops the Lua strings.
      luaL_traceback(co, co, nullptr, 0);
      std::string traceback = lua_tostring(co, -1);
      lua_settop(co, 0);
      throw ScriptError(message, traceback);
    }
    WaitInstruction wait;
    int operationRef = -1;
    // Index -results is the first yielded value: yield(a, b) gives results = 2, and -2 is a; b is
    // ignored. A bare yield or a nil leaves `wait` at its default, the next frame.
    if (results > 0) {
      if (const WaitInstruction* w = script_host::ToValueBox<WaitInstruction>(co, -results)) {
        wait = *w;
      } else if (!lua_isnil(co, -results)) {
        // Anything with an IsDone method is an operation; the lookup may run metamethods, so it
        // runs protected on the main thread.
        lua_State* L = domain.Stack();
        lua_pushcfunction(L, HasIsDone);
        lua_pushvalue(co, -results);
        lua_xmove(co, L, 1);
        // The call uses up one copy; the other stays beneath it for luaL_ref or for the type name
        // in the error.
        lua_pushvalue(L, -1);
        lua_insert(L, -3);  // value, HasIsDone, value
        bool isOperation = false;
        try {
          domain.ProtectedCall(1, 1);
          isOperation = lua_toboolean(L, -1) != 0;
          lua_pop(L, 1);
        } catch (const ScriptError&) {
          lua_pop(L, 1);
          lua_settop(co, 0);
          throw;
        }
        if (!isOperation) {
          const std::string type = luaL_typename(L, -1);
          lua_pop(L, 1);
          lua_settop(co, 0);
          throw ScriptError("a script routine yielded a " + type +
                                " value: yield nil, Wait.Seconds, Wait.Realtime, Wait.EndOfFrame or an operation",
                            {});
        }
        // Pops the value, which levels the main stack. It is a table or userdata here, not nil, so
        // the reference cannot be negative and -1 keeps meaning "no operation".
        operationRef = luaL_ref(L, LUA_REGISTRYINDEX);
      }
    }
    // Yielded values must come off before the next lua_resume; `wait` holds its own copy by now.
    lua_settop(co, 0);
    // IsDone is asked before the first wait, so an operation already over resumes the script
    // without losing a frame.
    if (operationRef >= 0) {
      // Released on the thread running when the wait ends: the one running now may be gone by then.
      struct Unref {
        ScriptDomain& domain;
        int ref;
        // Also runs when the routine is destroyed while waiting: locals go before the coroutine's
        // parameters, so `anchor` still holds the domain.
        ~Unref() { luaL_unref(domain.Stack(), LUA_REGISTRYINDEX, ref); }
      } unref{domain, operationRef};
      while (!OperationDone(domain, operationRef)) co_await NextFrame{};
      continue;
    }
    switch (wait.kind) {
      case WaitInstruction::Kind::NextFrame: co_await NextFrame{}; break;
      case WaitInstruction::Kind::Seconds: co_await WaitSeconds{wait.seconds}; break;
      case WaitInstruction::Kind::Realtime: co_await WaitRealtime{wait.seconds}; break;
      case WaitInstruction::Kind::EndOfFrame: co_await EndOfFrame{}; break;
    }
  }
}

// These only describe a wait. Nothing is timed until RunThread receives the value, so calling
// Wait.Seconds(2) without yielding it has no effect.
WaitInstruction Seconds(float s) { return {WaitInstruction::Kind::Seconds, s}; }
WaitInstruction Realtime(float s) { return {WaitInstruction::Kind::Realtime, s}; }
WaitInstruction EndOfFrameWait() { return {WaitInstruction::Kind::EndOfFrame, 0}; }

// self:StartRoutine(fn) on a script instance, and component:StartRoutine(fn) on its adapter.
int StartRoutine(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    bool destroyed = false;
    Object* object = script_host::ToObject(L, 1, &destroyed);
    if (object == nullptr && !destroyed && lua_istable(L, 1)) {
      lua_pushliteral(L, "component");
      // A raw lookup, so no __index metamethod can run or supply the component.
      lua_rawget(L, 1);
      object = script_host::ToObject(L, -1, &destroyed);
      lua_pop(L, 1);
    }
    auto* component = dynamic_cast<ScriptComponent*>(object);
    // Tested before the null check, so that a destroyed component gets this message and not the
    // one about self.
    if (destroyed) return luaL_error(L, "StartRoutine: the script component has been destroyed");
    if (component == nullptr) {
      return luaL_error(L, "StartRoutine: self is not a script component instance (call it as self:StartRoutine(fn))");
    }
    if (lua_type(L, 2) != LUA_TFUNCTION) {
      // The function is at stack index 2 but reported as #1, since a colon call does not count
      // self.
      return luaL_error(L, "bad argument #1 to 'StartRoutine' (function expected, got %s)", luaL_typename(L, 2));
    }
    lua_pushvalue(L, 2);
    RoutineHandle handle = component->StartScriptRoutine(L);
    (void)handle;
    return 0;
  });
}

void StopAllRoutines(ScriptComponent& component) { component.StopAllRoutines(); }
}  // namespace

Routine MakeScriptRoutine(std::shared_ptr<ScriptDomain> domain) {
  lua_State* L = domain->Stack();
  domain->AssertRunning(L);
  luaL_checktype(L, -1, LUA_TFUNCTION);
  // The thread stays on L's stack until luaL_ref anchors it, so the collector cannot take it in
  // between.
  lua_State* co = lua_newthread(L);
  lua_insert(L, -2);      // thread, function
  lua_xmove(L, co, 1);    // the function moves onto the thread
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the thread
  return RunThread(std::make_shared<AnchoredThread>(std::move(domain), co, ref));
}

void RegisterRoutineBindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    ScriptBinding<WaitInstruction>().Summary("what a script routine waits for");
    // Binds the same C++ type under a second name, which carries the functions scripts call.
    ScriptBinding<WaitInstruction>("Wait")
        .Summary("yield one of these from a script routine")
        .Static<&Seconds>("Seconds")
        .Doc("resumes the routine after this many seconds of game time", {"seconds"})
        .Static<&Realtime>("Realtime")
        .Doc("resumes the routine after this many seconds of real time", {"seconds"})
        .Static<&EndOfFrameWait>("EndOfFrame")
        .Doc("resumes the routine at the end of this frame");
    // StartRoutine is Raw because it reads the Lua stack itself: self may be the adapter or an
    // instance table.
    ScriptBinding<ScriptComponent>()
        .Summary("the host component that carries a script component instance")
        .Raw("StartRoutine", ScriptMember::Kind::Method, &StartRoutine, 1, {"function"})
        .Doc("runs `routine` as a coroutine at once up to its first yield; it ends with the component", {"routine"})
        .Method<&StopAllRoutines>("StopAllRoutines")
        .Doc("stops every routine the component runs");
  });
}

int ScriptStartRoutineFunction(lua_State* L) { return StartRoutine(L); }
