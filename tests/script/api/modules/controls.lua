-- Toggles, a toggle group, the event listener's callback fields, event listener management and
-- dropdowns (options, index listeners, the parameterised change), driven by synthetic clicks.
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

local events, a, b, group, listened, field, journal = nil, nil, nil, nil, nil, nil, {}
local function note(s) journal[#journal + 1] = s end
local counted = function(v) note("counted " .. tostring(v)) end

function GameEntrance.Initialize()
  local canvas = SceneObject.NewUI("Canvas")
  canvas:AddComponent(Canvas)
  events = SceneObject.new("EventSystem"):AddComponent(EventSystem)
  group = canvas:AddComponent(ToggleGroup)
  local ao = box("A", canvas.transform, 0, 0, 100, 100)
  ao:AddComponent(Image)
  a = ao:AddComponent(Toggle)
  local bo = box("B", canvas.transform, 200, 0, 100, 100)
  bo:AddComponent(Image)
  b = bo:AddComponent(Toggle)
  a:SetGroup(group)
  b:SetGroup(group)
  a.onValueChanged:AddListener(function(on) note("A " .. tostring(on)) end)
  b.onValueChanged:AddListener(function(on) note("B " .. tostring(on)) end)
  b.onValueChanged:AddListener(counted)
  check(b.onValueChanged.listenerCount == 2, "two listeners on B")
  check(b.onValueChanged:RemoveListener(counted), "the counted listener comes off")
  check(not b.onValueChanged:RemoveListener(counted), "and only once")
  local lo = box("Plain", canvas.transform, 400, 0, 100, 100)
  lo:AddComponent(Image)
  listened = UGUIEventListener.Get(lo, "plain-param")
  listened.onClick = function(obj) note("listener click " .. obj.name) end
  check(listened.onClick == true and listened.onHover == false, "callback fields read as installed or not")
  check(listened.parameter == "plain-param", "the listener keeps its parameter")
  local fo = box("Field", canvas.transform, 0, 300, 200, 40)
  fo:AddComponent(Image)
  field = fo:AddComponent(InputField)
  field.characterLimit = 5
  field.onValueChanged:AddListener(function(text) note("typed " .. text) end)
  SceneObject.new("Driver"):AddComponent(ControlsDriver)
end

local steps = {
  function() events:Click(100, 320) end,
  function()
    check(field.isFocused, "a click focuses the input field")
    events:Text("héllo world")
  end,
  function()
    check(field.text == "héllo", "typed text, cut at the limit: " .. field.text)
    check(journal[#journal] == "typed héllo", "the field's event got the text: " .. tostring(journal[#journal]))
    journal = {}
    events:Click(50, 50)
  end,
  function() events:Click(250, 50) end,
  function() events:Click(450, 50) end,
  function()
    check(table.concat(journal, ", ") == "A true, A false, B true, listener click Plain",
          "journal: " .. table.concat(journal, ", "))
    check(not a.isOn and b.isOn and group:AnyTogglesOn(), "the group keeps one on")
    a.onValueChanged:Invoke(true)
    check(journal[#journal] == "A true", "Invoke reaches the listeners")
    a.onValueChanged:RemoveAllListeners()
    a.isOn = true
    -- A goes on without a listener; the group turns B off, whose listener still runs.
    check(a.isOn and journal[#journal] == "B false" and #journal == 6,
          "no listener after RemoveAllListeners: " .. table.concat(journal, ", "))
    local dropdown = box("Drop", SceneObject.Find("Canvas").transform, 0, 200, 100, 30):AddComponent(Dropdown)
    local picked = {}
    dropdown.onValueChanged:AddListener(function(index) picked[#picked + 1] = index end)
    dropdown:AddOptions({ "one", "two", "three" })
    dropdown.value = 7
    check(dropdown.value == 2, "the value is clamped to the options: " .. dropdown.value)
    check(table.concat(picked, ",") == "2", "the dropdown's listener got the index: " .. table.concat(picked, ","))
    -- The parameterised dropdown passes the index, itself and its param.
    local withParams = box("DropP", SceneObject.Find("Canvas").transform, 0, 300, 100, 30):AddComponent(DropdownWithParams)
    withParams:AddOptions({ "a", "b" })
    withParams.param = "level 3"
    local changes = {}
    withParams.onValueChangedWithParams:AddListener(function(index, which, param)
      changes[#changes + 1] = index .. " " .. which.value .. " " .. tostring(param)
    end)
    withParams.value = 1
    check(table.concat(changes, ",") == "1 1 level 3", "index, dropdown and param: " .. table.concat(changes, ","))
    check(table.concat(dropdown:OptionTexts(), "/") == "one/two/three", "options read back")
    -- The parameterised toggle passes its state, object and param; its long-press raise is internal.
    local po = box("ToggleP", SceneObject.Find("Canvas").transform, 600, 0, 100, 100)
    po:AddComponent(Image)
    local paramToggle = po:AddComponent(ToggleWithParams)
    paramToggle.param = "slot 4"
    local flips = {}
    paramToggle.onValueChangedWithParams:AddListener(function(on, obj, param)
      flips[#flips + 1] = tostring(on) .. " " .. obj.name .. " " .. tostring(param)
    end)
    check(paramToggle.onValueChangedWithParams.listenerCount == 1, "a listener on onValueChangedWithParams")
    paramToggle.isOn = true
    check(table.concat(flips, ",") == "true ToggleP slot 4", "state, object and param: " .. table.concat(flips, ","))
    check(paramToggle.Press == nil, "Press is not part of the script API")
    local event = b.onValueChanged
    SceneObject.Destroy(b.sceneObject)
    held = event
  end,
  function()
    local ok, err = pcall(function() held:AddListener(function() end) end)
    check(not ok, "an event of a destroyed toggle refuses listeners")
    local ok2, err2 = pcall(function() return b.isOn end)
    check(not ok2 and tostring(err2):find("destroyed", 1, true), "a destroyed toggle is a script error: " .. tostring(err2))
    print("controls checks passed")
    App.Quit(0)
  end,
}
local step = 0
class("ControlsDriver")
function ControlsDriver:Tick()
  step = step + 1
  if steps[step] then steps[step]() end
end
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end
