-- Builds a vertical scroll list of parameterised buttons, clicks one, scrolls, drags, and checks
-- the results; touching a destroyed button must be a script error.
class("GameEntrance")

local function box(name, parent, x, y, w, h)
  local o = SceneObject.NewUI(name, parent)
  local t = o.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(0, 0); t.pivot = Vector2.new(0, 0)
  t.anchoredPosition = Vector2.new(x, y); t.sizeDelta = Vector2.new(w, h)
  return o
end

local clicks = {}
local scrolled = {}
local events, scroll, buttons

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

function GameEntrance.Initialize()
  local canvas = SceneObject.NewUI("Canvas")
  canvas:AddComponent(Canvas)
  events = SceneObject.new("EventSystem"):AddComponent(EventSystem)
  -- A 200x300 view at (100, 100) over a content of 20 rows of 50.
  local view = box("View", canvas.transform, 100, 100, 200, 300)
  view:AddComponent(Image)
  view:AddComponent(RectMask)
  scroll = view:AddComponent(ScrollRect)
  local content = box("Content", view.transform, 0, 300 - 1000, 200, 1000)
  scroll:SetContent(content.transform)
  scroll:SetViewport(view.transform)
  scroll.horizontal = false
  scroll.movementType = ScrollMovementType.Clamped
  scroll.inertia = false
  scroll.onValueChanged:AddListener(function(pos) scrolled[#scrolled + 1] = pos.y end)
  buttons = {}
  for i = 0, 19 do
    local row = box("Row" .. i, content.transform, 0, 1000 - (i + 1) * 50, 200, 50)
    row:AddComponent(Image)
    local b = row:AddComponent(ButtonWithParams)
    b.param = i * 10
    b.onClick:AddListener(function(obj, param) clicks[#clicks + 1] = obj.name .. "=" .. tostring(param) end)
    buttons[i] = b
  end
  scroll.verticalNormalizedPosition = 1
end

-- One step a frame, each after the input of the step before was dispatched.
local steps = {
  function() events:Click(150, 375) end,  -- top row of the view: Row0
  function()
    check(#clicks == 1 and clicks[1] == "Row0=0", "click reached Row0 with its param: " .. table.concat(clicks, ","))
    events:Scroll(0, -3)
  end,
  function()
    check(#scrolled >= 1, "scrolling moved the list")
    check(scroll.verticalNormalizedPosition < 1, "position went down: " .. scroll.verticalNormalizedPosition)
    scroll.verticalNormalizedPosition = 0
  end,
  function() events:Click(150, 125) end,  -- bottom row of the view: Row19 after scrolling to the end
  function()
    check(clicks[2] == "Row19=190", "click after scrolling reached Row19: " .. tostring(clicks[2]))
    events:Press(150, 350)
  end,
  function() events:Move(150, 290) end,
  function() events:Move(150, 230) end,
  function() events:Release(150, 230) end,
  function()
    check(scroll.verticalNormalizedPosition > 0, "dragging moved the list: " .. scroll.verticalNormalizedPosition)
    check(#clicks == 2, "a drag is not a click")
    SceneObject.Destroy(buttons[5].sceneObject)
  end,
  function()
    local ok, err = pcall(function() return buttons[5].param end)
    check(not ok, "a destroyed button still answers")
    print("destroyed: " .. tostring(err))
    print("scroll list checks passed")
    App.Quit(0)
  end,
}
local step = 0
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end

-- Frames come from a script component's Tick.
class("ListDriver")
function ListDriver:Tick()
  step = step + 1
  if steps[step] then steps[step]() end
end
local init = GameEntrance.Initialize
function GameEntrance.Initialize()
  init()
  SceneObject.new("Driver"):AddComponent(ListDriver)
end
