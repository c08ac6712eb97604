-- A recycling list of 1000 entries whose cells are parameterised buttons: the cell callback
-- sets each button's param to its data index; clicks through synthetic input must report the
-- index shown at that place, before and after scrolling, with the same few cells.
class("GameEntrance")

local function box(name, parent, x, y, w, h)
  local o = SceneObject.NewUI(name, parent)
  local t = o.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(0, 0); t.pivot = Vector2.new(0, 0)
  t.anchoredPosition = Vector2.new(x, y); t.sizeDelta = Vector2.new(w, h)
  return o
end
local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end
-- The centre of a cell, in the coordinates synthetic input uses.
local function centre(obj)
  local t = obj.transform
  local r = t.rect
  local p = t:TransformPoint(Vector3.new(r.x + r.width / 2, r.y + r.height / 2, 0))
  return p.x, p.y
end

local events, view, scroll
local clicked = {}
local wired = {}
local shown = {}
local dataSeen = {}

function GameEntrance.Initialize()
  SceneObject.NewUI("Canvas"):AddComponent(Canvas)
  events = SceneObject.new("EventSystem"):AddComponent(EventSystem)
  local canvas = SceneObject.Find("Canvas")
  local list = box("List", canvas.transform, 50, 50, 300, 300)
  list:AddComponent(Image)
  scroll = list:AddComponent(ScrollRect)
  scroll.horizontal = false
  scroll.movementType = ScrollMovementType.Unrestricted
  scroll.inertia = false
  local content = SceneObject.NewUI("Content", list.transform)
  content.transform.pivot = Vector2.new(0, 1)
  content.transform.sizeDelta = Vector2.new(0, 0)
  scroll:SetContent(content.transform)
  local prefab = box("cell", canvas.transform, 0, 0, 10, 10)
  prefab:AddComponent(Image)
  prefab:AddComponent(ButtonWithParams)
  view = list:AddComponent(LoopScrollView)
  view.prefabGo = prefab
  view.cellSize = Vector2.new(300, 50)
  view.cellPadding = Vector2.new(0, 0)
  view.rowCount = 1
  view.cacheCount = 2
  prefab:SetActive(false)
  local data = { LoopTempInfo.GetData(0, { "zero", 0 }), LoopTempInfo.GetData(3, { "three" }) }
  view:Show(1000, function(cell, index, d)
    shown[cell] = index
    if d ~= nil then dataSeen[index] = d[1] end
    local b = cell:GetComponent(ButtonWithParams)
    b.param = index
    if not wired[b] then
      wired[b] = true
      b.onClick:AddListener(function(obj, param) clicked[#clicked + 1] = param end)
    end
  end, data, true)
  SceneObject.new("Driver"):AddComponent(LoopDriver)
end

local function cellShowing(index)
  for _, cell in ipairs(view:GoList()) do
    if view:IndexOf(cell) == index then return cell end
  end
end

local target, expected
local steps = {
  function()
    check(dataSeen[0] == "zero" and dataSeen[3] == "three" and dataSeen[1] == nil, "entry data reached the callback")
    target = cellShowing(2)
    check(target ~= nil, "index 2 is live at the start")
    events:Click(centre(target))
  end,
  function()
    check(clicked[1] == 2, "the click reported index 2, got " .. tostring(clicked[1]))
    -- Scroll far down by the wheel; the list recycles its cells.
    for _ = 1, 50 do events:Scroll(0, -10) end
  end,
  function()
    check(view.StartIndex >= 10, "the wheel scrolled the list: start " .. view.StartIndex)
    local cells = #view:GoList()
    check(cells <= 12, "few cells for 1000 entries: " .. cells)
    local index = view.StartIndex + 3
    target = cellShowing(index)
    check(target ~= nil, "index " .. index .. " is live after scrolling")
    check(target:GetComponent(ButtonWithParams).param == index, "the recycled cell's param is its new index")
    events:Click(centre(target))
    expected = index
  end,
  function()
    check(clicked[2] == expected, "the click after scrolling reported " .. tostring(expected) .. ", got " .. tostring(clicked[2]))
    -- A list without a callback: its cells are still made, placed and recycled.
    local quiet = box("Quiet", SceneObject.Find("Canvas").transform, 400, 50, 300, 300)
    local quietScroll = quiet:AddComponent(ScrollRect)
    quietScroll.horizontal = false
    local quietContent = SceneObject.NewUI("Content", quiet.transform)
    quietContent.transform.pivot = Vector2.new(0, 1)
    quietScroll:SetContent(quietContent.transform)
    local quietView = quiet:AddComponent(LoopScrollView)
    quietView.prefabGo = view.prefabGo
    quietView.cellSize = Vector2.new(300, 50)
    quietView.rowCount = 1
    quietView:Show(40, nil, nil, true)
    local quietCells = quietView:GoList()
    check(#quietCells >= quietView.MaxCount and #quietCells <= quietView.MaxCount + 2, "a list without a callback makes its cells: " .. #quietCells)
    check(quietView:IndexOf(quietCells[2]) == 1, "and records their entries")
    print("loop list checks passed: " .. #view:GoList() .. " cells, start " .. view.StartIndex)
    App.Quit(0)
  end,
}
local step = 0
class("LoopDriver")
function LoopDriver:Tick()
  step = step + 1
  if steps[step] then steps[step]() end
end
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end
