#pragma once
#include <memory>

#include "platform/core/Routine.h"

struct lua_State;
class ScriptDomain;

// The stepped-routine adapter: runs a Lua coroutine as a routine of the frame loop. The coroutine
// yields nil (next frame), Wait.Seconds(s), Wait.Realtime(s), Wait.EndOfFrame() or an operation
// handle (anything with IsDone()), and is resumed when that is over. A Lua error ends the routine
// with a ScriptError carrying the coroutine's traceback.
struct WaitInstruction {
  enum class Kind { NextFrame, Seconds, Realtime, EndOfFrame };
  Kind kind = Kind::NextFrame;
  float seconds = 0;
};

// Takes the function at the top of the domain's stack (popped).
Routine MakeScriptRoutine(std::shared_ptr<ScriptDomain> domain);

// Binds Wait and the script component's members; part of the script VM's own registrations.
void RegisterRoutineBindings();

// `self:StartRoutine(fn)` as set on every script component instance.
int ScriptStartRoutineFunction(lua_State* L);
