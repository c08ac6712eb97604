-- The atlas image without an atlas: transparent while no sprite is found, its name kept; asset
-- loads outside a content catalog fail as operations a routine can wait on; the animator and the
-- animator wrapper from script code.
class("GameEntrance")

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

local Loader = class("Tests.Loader")
function Loader:Created()
  self:StartRoutine(function()
    local op = Assets.LoadSpriteAtlasAsync("ui/none.atlas.json")
    coroutine.yield(op)
    check(op:IsDone() and op.Status == AsyncOperationStatus.Failed, "a missing atlas fails")
    check(op.Result == nil and #op.OperationException > 0, "no atlas, and why: " .. op.OperationException)
    local t = Assets.LoadTemplateAsync("ui/none.template.json")
    coroutine.yield(t)
    check(t.Status == AsyncOperationStatus.Failed and t.Result == nil, "a missing template fails")
    local ok, err = pcall(function() return t:Instantiate(nil) end)
    check(not ok and tostring(err):find("not loaded"), "instantiating a failed load: " .. tostring(err))
    print("atlas image checks passed")
    App.Quit(0)
  end)
end

function GameEntrance.Initialize()
  local obj = SceneObject.NewUI("Icon")
  local image = obj:AddComponent(UIImage)
  image.SpriteName = "coin"
  check(image.SpriteName == "coin" and image.mSpriteAtlas == nil, "a name without an atlas")
  check(image.sprite == nil and image.color.a == 0, "transparent while no sprite is found: " .. image.color.a)

  local animator = obj:AddComponent(Animator)
  local events = {}
  local cb = obj:AddComponent(CAnimationCallback)
  cb.AnimationCallbackStr = function(s) events[#events + 1] = s end
  animator:AddState("Idle", 1, true)
  animator:AddState("Jump", 0.1, false, { { time = 0.05, functionName = "OnAnimationCallbackStr", parameter = "top" } })
  animator:AddTransition("Idle", "Jump", "JumpUp1")
  animator:AddExitTransition("Jump", "Idle")
  check(animator:HasTrigger("JumpUp1") and not animator:IsTriggerSet("JumpUp1"), "declared trigger")
  local wrapper = obj:AddComponent(CAnimator)
  wrapper:SetTrigger("JumpUp1")
  check(not animator:IsTriggerSet("JumpUp1"), "the wrapper does nothing before it looked its animator up")
  check(wrapper.Anim == animator, "Anim finds the animator")
  wrapper:SetTrigger("JumpUp1")
  check(animator:IsTriggerSet("JumpUp1"), "then its triggers reach the animator")
  local done = {}
  wrapper.AnimationCompleteCallback = function(a) done[#done + 1] = a end
  wrapper:AnimationComplete()
  check(done[1] == animator, "completion reports the animator")
  local ok = pcall(function() animator:AddState("Idle", 1, true) end)
  check(not ok, "a repeated state is a script error")

  class("Tests.AnimWatch")
  local frames = 0
  function Tests.AnimWatch:Tick()
    frames = frames + 1
    if #events > 0 and not self.reported then
      self.reported = true
      check(events[1] == "top", "the clip event reached the callback: " .. tostring(events[1]))
      SceneObject.new("Loader"):AddComponent(Tests.Loader)
    end
    check(frames < 600, "the jump's event came")
  end
  SceneObject.new("Watch"):AddComponent(Tests.AnimWatch)
end
