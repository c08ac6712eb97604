-- Clip events from script code: a failing event is reported once and the clip goes on past it
-- (later events, its exit transition, the other animators); clips built inside a routine deliver
-- their integer, float and string parameters as clips built at top level do.
class("GameEntrance")

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

-- An object with the relay, recording what each callback receives, and an animator.
local function actor(name, got)
  local obj = SceneObject.new(name)
  local cb = obj:AddComponent(CAnimationCallback)
  cb.AnimationCallbackInt = function(v) got[#got + 1] = "int " .. tostring(v) end
  cb.AnimationCallbackFloat = function(v) got[#got + 1] = string.format("float %.2f", v) end
  cb.AnimationCallbackStr = function(s)
    if s == "raise" then error("the relay raised") end
    got[#got + 1] = "str " .. s
  end
  return obj:AddComponent(Animator)
end

local function parameterClip(animator)
  animator:AddState("Show", 0.2, false, {
    { time = 0.02, functionName = "OnAnimationCallbackInt", parameter = 42 },
    { time = 0.04, functionName = "OnAnimationCallbackFloat", parameter = 0.25 },
    { time = 0.06, functionName = "OnAnimationCallbackStr", parameter = "shown" },
  })
  animator:AddState("Done", 1, true)
  animator:AddExitTransition("Show", "Done")
end

local failing, other, top, inRoutine = {}, {}, {}, {}
local failingAnim, otherAnim, topAnim, routineAnim

class("Tests.ClipBuilder")
function Tests.ClipBuilder:Created()
  self:StartRoutine(function()
    coroutine.yield(nil)
    routineAnim = actor("RoutineBuilt", inRoutine)
    parameterClip(routineAnim)
  end)
end

function GameEntrance.Initialize()
  failingAnim = actor("AC", failing)
  failingAnim:AddState("S", 0.2, false, {
    { time = 0.05, functionName = "OnAnimationCallbackInt", parameter = "notanint" },
    { time = 0.08, functionName = "OnAnimationCallbackStr", parameter = "raise" },
    { time = 0.1, functionName = "OnAnimationCallbackStr", parameter = "later" },
  })
  failingAnim:AddState("End", 1, true)
  failingAnim:AddExitTransition("S", "End")

  otherAnim = actor("Other", other)
  otherAnim:AddState("Loop", 0.1, true, { { time = 0.01, functionName = "OnAnimationCallbackInt", parameter = 7 } })

  topAnim = actor("TopBuilt", top)
  parameterClip(topAnim)
  SceneObject.new("Builder"):AddComponent(Tests.ClipBuilder)

  class("Tests.Watch")
  function Tests.Watch:Tick()
    if Time.gameTime < 0.6 then return end  -- every clip has played its events by then
    check(#failing == 1 and failing[1] == "str later", "only the later event got through: " .. table.concat(failing, ", "))
    check(failingAnim.CurrentState == "End", "the failing clip went on to its exit: " .. failingAnim.CurrentState)
    check(#other >= 5, "the other animator went on: " .. #other)
    local want = "int 42, float 0.25, str shown"
    check(table.concat(top, ", ") == want, "top-level clip: " .. table.concat(top, ", "))
    check(routineAnim ~= nil, "the routine built its clip")
    check(table.concat(inRoutine, ", ") == want, "clip built in a routine: " .. table.concat(inRoutine, ", "))
    check(topAnim.CurrentState == "Done" and routineAnim.CurrentState == "Done", "both played to their exit")
    print("animation event checks passed")
    App.Quit(0)
  end
  SceneObject.new("Watch"):AddComponent(Tests.Watch)
end
