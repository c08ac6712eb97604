-- The grid from script code: grow, shrink (clones deactivated, not destroyed), regrow reusing the
-- clones, a missing template as a script error, and a destroyed grid refusing its members.
class("GameEntrance")

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end
local function activeCount(list)
  local n = 0
  for _, o in ipairs(list) do if o.activeSelf then n = n + 1 end end
  return n
end

local grid, first
local steps = {
  function()
    local holder = SceneObject.NewUI("Grid")
    grid = holder:AddComponent(UIGridContainer)
    check(grid.MaxCount == 0 and #grid.controlList == 0, "an empty grid")
    local ok, err = pcall(function() grid.MaxCount = 2 end)
    check(not ok and tostring(err):find("no template"), "clones without a template: " .. tostring(err))
    local cell = SceneObject.NewUI("Cell", holder.transform)
    cell:SetActive(false)
    grid.tempObj = cell
    check(grid.tempObj == cell, "the template reads back")
    grid.MaxCount = 5
    check(grid.MaxCount == 5 and #grid.controlList == 5, "grew to five: " .. #grid.controlList)
    check(activeCount(grid.controlList) == 5, "five active clones")
    first = grid.controlList[1]
    check(first ~= cell and first.transform.parent == holder.transform, "clones live under the grid")
  end,
  function()
    grid.MaxCount = 2
    check(#grid.controlList == 5 and activeCount(grid.controlList) == 2, "shrinking deactivates the surplus")
    grid.MaxCount = 4
    check(#grid.controlList == 5 and activeCount(grid.controlList) == 4, "regrowth reuses the clones")
    check(grid.controlList[1] == first, "the same first clone")
    SceneObject.Destroy(grid.controlList[5])
  end,
  function()
    check(#grid.controlList == 4, "a clone destroyed elsewhere leaves the list")
    grid.MaxCount = 6
    check(#grid.controlList == 6 and activeCount(grid.controlList) == 6, "grew past the old count")
    SceneObject.Destroy(grid.sceneObject)
  end,
  function()
    local ok, err = pcall(function() return grid.MaxCount end)
    check(not ok, "a destroyed grid still answers")
    print("destroyed grid: " .. tostring(err))
    print("grid checks passed")
    App.Quit(0)
  end,
}
local step = 0
class("Tests.GridDriver")
function Tests.GridDriver:Tick()
  step = step + 1
  if steps[step] then steps[step]() end
end
function GameEntrance.Initialize() SceneObject.new("Driver"):AddComponent(Tests.GridDriver) end
