-- The sample script module: the entry class the shell calls, one script component that counts
-- frames with a stepped routine, and a sample screen: a recycling list of reward cells (from the
-- designer template "ui/reward-cell.template.json" when the content has it, else built here)
-- whose parameterised buttons pulse with a tween, driven by synthetic input (a click, a scroll,
-- another click) with each step logged. The demo packs and signs it as the asset "FixData";
-- `shell run-module content/script/GameEntrance.lua --frames 120` runs it directly.

local Ticker = class("Sample.Ticker")

function Ticker:Created()
  self.frames = 0
  self:StartRoutine(function()
    coroutine.yield(Wait.Seconds(0.5))
    Log.Info("sample: half a second of game time after " .. self.frames .. " frames")
  end)
end

function Ticker:Tick()
  self.frames = self.frames + 1
end

-- The sample screen.
local Screen = class("Sample.Screen")
local REWARDS = 100

local function uiBox(name, parent, x, y, w, h)
  local o = SceneObject.NewUI(name, parent)
  local t = o.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(0, 0); t.pivot = Vector2.new(0, 0)
  t.anchoredPosition = Vector2.new(x, y); t.sizeDelta = Vector2.new(w, h)
  return o
end

-- The centre of a UI object in the coordinates synthetic input uses.
local function centre(obj)
  local t = obj.transform
  local r = t.rect
  local p = t:TransformPoint(Vector3.new(r.x + r.width / 2, r.y + r.height / 2, 0))
  return p.x, p.y
end

-- The list cell: the designer template when the content has it, else a plain cell made here.
local function makeCell(screen, canvas)
  local ok, op = pcall(Assets.LoadTemplateAsync, "ui/reward-cell.template.json")
  if ok then
    coroutine.yield(op)
    if op.Status == AsyncOperationStatus.Succeeded then
      screen.cellTemplate = op  -- keeps the template and its atlas while the cells show them
      Log.Info("sample screen: the reward cell comes from its template")
      return op:Instantiate(canvas.transform)
    end
    Log.Info("sample screen: no reward cell template (" .. op.OperationException .. "), building one")
  else
    Log.Info("sample screen: no asset service (" .. tostring(op) .. "), building the cell")
  end
  local cell = uiBox("RewardCell", canvas.transform, 0, 0, 320, 80)
  cell:AddComponent(Image)
  local label = SceneObject.NewUI("Label", cell.transform)
  label:AddComponent(Text)
  return cell
end

function Screen:Created()
  self.clicks = {}
  self.wired = {}
  self:StartRoutine(function() self:Run() end)
end

function Screen:Build(prefab, canvas)
  prefab:AddComponent(ButtonWithParams)
  prefab:SetActive(false)
  local list = uiBox("RewardList", canvas.transform, 40, 40, 320, 400)
  list:AddComponent(Image)
  local scroll = list:AddComponent(ScrollRect)
  scroll.horizontal = false
  scroll.inertia = false
  scroll.movementType = ScrollMovementType.Unrestricted
  local content = SceneObject.NewUI("Content", list.transform)
  content.transform.pivot = Vector2.new(0, 1)
  content.transform.sizeDelta = Vector2.new(0, 0)
  scroll:SetContent(content.transform)
  self.view = list:AddComponent(LoopScrollView)
  self.view.prefabGo = prefab
  self.view.cellSize = Vector2.new(320, 80)
  self.view.rowCount = 1
  self.view.cacheCount = 2
  self.view:Show(REWARDS, function(cell, index)
    local button = cell:GetComponent(ButtonWithParams)
    button.param = index
    local label = cell:GetComponentInTree(Text)
    if label ~= nil then label.text = "reward " .. index end
    if not self.wired[button] then
      self.wired[button] = true
      button.onClick:AddListener(function(obj, param) self:Clicked(obj, param) end)
    end
  end, nil, true)
end

function Screen:Clicked(cell, index)
  self.clicks[#self.clicks + 1] = index
  Log.Info("sample screen: reward " .. tostring(index) .. " clicked")
  local pulse = Tweener.Begin(TweenScale, cell, 0.2)
  pulse.from = Vector3.new(1, 1, 1)
  pulse.to = Vector3.new(1.1, 1.1, 1)
  pulse.method = Tweener.Method.EaseOut
  pulse.onFinished = function(t)
    Log.Info("sample screen: the pulse of reward " .. tostring(index) .. " finished")
    t.value = Vector3.new(1, 1, 1)
  end
end

function Screen:CellShowing(index)
  for _, cell in ipairs(self.view:GoList()) do
    if cell ~= nil and cell.activeSelf and self.view:IndexOf(cell) == index then return cell end
  end
end

function Screen:Run()
  local canvasObject = SceneObject.NewUI("SampleCanvas")
  canvasObject:AddComponent(Canvas)
  local events = EventSystem.current
  if events == nil then events = SceneObject.new("EventSystem"):AddComponent(EventSystem) end
  local prefab = makeCell(self, canvasObject)
  self:Build(prefab, canvasObject)
  coroutine.yield()
  Log.Info("sample screen: " .. REWARDS .. " rewards shown with " .. #self.view:GoList() .. " cells")
  local cell = self:CellShowing(2)
  if cell == nil then
    Log.Error("sample screen: reward 2 is not on the screen")
    return
  end
  events:Click(centre(cell))
  coroutine.yield()
  coroutine.yield()
  for _ = 1, 60 do events:Scroll(0, -10) end
  coroutine.yield()
  coroutine.yield()
  local first = self.view.StartIndex
  Log.Info("sample screen: scrolled to reward " .. first .. " with " .. #self.view:GoList() .. " cells")
  cell = self:CellShowing(first + 1)
  if cell ~= nil then events:Click(centre(cell)) end
  coroutine.yield(Wait.Seconds(0.5))
  Log.Info("sample screen: done after " .. #self.clicks .. " clicks (" .. table.concat(self.clicks, ", ") .. ")")
end

local GameEntrance = class("GameEntrance")

function GameEntrance.Initialize()
  Log.Info("sample: GameEntrance.Initialize on frame " .. Time.frame)
  local holder = SceneObject.new("SampleTicker")
  holder:AddComponent(Sample.Ticker)
  SceneObject.new("SampleScreen"):AddComponent(Sample.Screen)
end

function GameEntrance.ProcessNetwork(msg)
  Log.Info("sample: message " .. tostring(msg.messageID))
end

function GameEntrance.ProcessServerTime(reply)
  Log.Info("sample: server time")
end

function GameEntrance.ProcessAudioSource(soundId)
  Log.Info("sample: sound " .. tostring(soundId))
end

function GameEntrance.OpenExplainPanel(explainId)
  Log.Info("sample: explanation " .. tostring(explainId))
end
