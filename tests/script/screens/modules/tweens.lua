-- Tweens from script code: Begin by class table and by the tween's own Begin, fields, the enums,
-- exact samples, the finish message and callbacks, and a finished run disabling the tween.
class("GameEntrance")

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end
local function near(a, b) return math.abs(a - b) < 1e-4 end

local finished = {}
local Receiver = class("Tests.Receiver")
function Receiver:OnTweenDone(tween) finished[#finished + 1] = "message:" .. tween.sceneObject.name end

local obj, scale, pos
function GameEntrance.Initialize()
  check(Tweener.Method.EaseInOut == 3 and Tweener.Style.PingPong == 2, "method and style tables")
  check(Tweener.Direction.Reverse == -1 and Tweener.CoordinateType.World == 1, "direction and coordinate tables")
  check(near(Tweener.Ease(Tweener.Method.Linear, false, 0.25), 0.25), "linear easing")
  check(near(Tweener.Ease(Tweener.Method.EaseIn, false, 0), 0) and near(Tweener.Ease(Tweener.Method.EaseIn, false, 1), 1),
        "ease-in ends")

  obj = SceneObject.new("Box")
  scale = Tweener.Begin(TweenScale, obj, 0.5)
  check(scale ~= nil and obj:GetComponent(TweenScale) == scale, "Begin by class table adds a TweenScale")
  check(scale.duration == 0.5 and scale.style == Tweener.Style.Once, "Begin's duration and style")
  scale.from = Vector3.new(1, 1, 1)
  scale.to = Vector3.new(3, 3, 3)
  scale:Sample(0.5, false)
  check(near(obj.transform.localScale.x, 2), "half way scale " .. obj.transform.localScale.x)
  check(Tweener.Begin(TweenScale, obj, 0.2) == scale, "a second Begin reuses the tween of group 0")

  local ok, err = pcall(Tweener.Begin, Transform, obj, 1)
  check(not ok and tostring(err):find("not a tween type"), "Begin of a non-tween type: " .. tostring(err))
  ok, err = pcall(Tweener.Begin, TweenScale, nil, 1)
  check(not ok and tostring(err):find("missing"), "Begin on a missing object: " .. tostring(err))
  ok, err = pcall(function() scale.method = 1.5 end)
  check(not ok, "a fractional enumeration value is a bad argument")

  local target = SceneObject.new("Mover")
  target:AddComponent(Tests.Receiver)
  pos = TweenPosition.Begin(target, 0.1, Vector3.new(10, 20, 0))
  check(pos.to.x == 10 and pos.to.y == 20, "TweenPosition.Begin sets to")
  pos.method = Tweener.Method.EaseOut
  pos.eventReceiver = target
  pos.callWhenFinished = "OnTweenDone"
  pos.onFinished = function(t) finished[#finished + 1] = "first:" .. t.sceneObject.name end
  local function second(t) finished[#finished + 1] = "second" end
  pos:AddOnFinished(second)
  pos:AddOnFinished(second)  -- the same function once
  check(pos.onFinished == 2, "two finish callbacks: " .. pos.onFinished)
  local rot = TweenRotation.Begin(SceneObject.new("Spinner"), 0.1, Quaternion.Euler(0, 0, 90))
  check(near(rot.to.z, 90), "TweenRotation.Begin's target angle " .. rot.to.z)

  local Driver = class("Tests.TweenDriver")
  local frames = 0
  local destroyAsked = false
  function Driver:Tick()
    frames = frames + 1
    if destroyAsked then
      local ok, err = pcall(function() return pos.duration end)
      check(not ok and tostring(err):find("destroyed"), "a destroyed tween refuses its fields: " .. tostring(err))
      ok, err = pcall(function() pos:PlayForward() end)
      check(not ok, "a destroyed tween refuses its methods")
      print("tween checks passed")
      App.Quit(0)
      return
    end
    if pos.enabled then
      check(frames < 600, "the position tween finished")
      return
    end
    check(near(target.transform.localPosition.x, 10), "the tween ended at its target")
    check(#finished == 3, "message and callbacks ran: " .. table.concat(finished, ","))
    check(finished[1] == "message:Mover" and finished[2] == "first:Mover" and finished[3] == "second",
          "the finish message comes before the callbacks: " .. table.concat(finished, ","))
    pos:RemoveOnFinished(second)
    check(pos.onFinished == 1, "RemoveOnFinished took the function out")
    pos.onFinished = nil
    check(pos.onFinished == 0, "nil clears the callbacks")
    UGUITools.DestroyImmediate(target)
    -- Gone at the end of this frame; until then the tween is still there to use.
    local ok, err = pcall(function() return pos.duration end)
    check(ok, "a tween destroyed in this frame still answers: " .. tostring(err))
    destroyAsked = true
  end
  SceneObject.new("Driver"):AddComponent(Tests.TweenDriver)
end
