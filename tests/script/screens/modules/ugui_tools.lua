-- UGUITools from script code: constants, keys and captions, children, activation, layers, tree
-- searches, calls by name (their errors as script errors), names and small values; the animation
-- callback fields reached through ExecuteAll.
class("GameEntrance")

local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

function GameEntrance.Initialize()
  check(UGUITools.WAIT_TIME == 3 and UGUITools.RECONNECT_NUM == 3 and UGUITools.DISCONNECT_CHECK == 118, "constants")
  local keys = UGUITools.keys
  check(#keys == 145, "145 keys: " .. #keys)
  for i = 2, #keys do check(keys[i - 1] < keys[i], "keys ascend") end
  for _, k in ipairs(keys) do check(k < 323 or k > 325, "no mouse buttons 0 to 2") end
  check(keys[1] == KeyCode.Backspace, "the first key is Backspace (a host value, not a position)")
  local captions = {
    {KeyCode.Backspace, "BS"}, {KeyCode.Return, "NT"}, {KeyCode.KeypadEnter, "NT"}, {KeyCode.A, "A"},
    {KeyCode.Z, "Z"}, {KeyCode.Keypad0, "K0"}, {KeyCode.F15, "F15"}, {KeyCode.Mouse6, "M6"},
    {KeyCode.JoystickButton0, "(A)"}, {KeyCode.UpArrow, "UP"}, {KeyCode.Delete, "Del"}, {8, "BS"},
  }
  for _, c in ipairs(captions) do
    check(UGUITools.KeyToCaption(c[1]) == c[2], "caption of " .. c[1] .. ": " .. tostring(UGUITools.KeyToCaption(c[1])))
  end
  check(UGUITools.KeyToCaption(KeyCode.None) == nil and UGUITools.KeyToCaption(1000) == nil,
        "keys without a caption give nil")
  check(not pcall(UGUITools.KeyToCaption, 8.5), "a fractional key is a bad argument")

  local root = SceneObject.NewUI("Root")
  root.layer = 5
  local child = UGUITools.AddChild(root)
  check(child.transform.parent == root.transform and child.layer == 5, "AddChild under the parent, on its layer")
  local grid = UGUITools.AddChild(root, UIGridContainer)
  check(grid ~= nil and grid.sceneObject.transform.parent == root.transform, "AddChild with a type")
  check(UGUITools.GetTypeName(UIGridContainer) == "GridContainer", "type name of a class table drops UI")
  check(UGUITools.GetTypeName(grid) == "GridContainer" and UGUITools.GetTypeName(nil) == "Null", "type name of an object")
  check(UGUITools.GetFuncName(grid, "Run") == "UIGridContainer/Run" and UGUITools.GetFuncName(nil, "Run") == "<null>",
        "function names")
  local deep = UGUITools.AddChild(grid.sceneObject)
  check(UGUITools.GetRoot(deep) == root, "GetRoot")
  check(UGUITools.IsChild(root.transform, deep.transform) and not UGUITools.IsChild(deep.transform, root.transform),
        "IsChild")
  check(UGUITools.FindInParents(deep, UIGridContainer) == grid, "FindInParents from an object")
  check(UGUITools.FindInParents(deep.transform, UIGridContainer) == grid, "FindInParents from a transform")
  UGUITools.SetChildLayer(root.transform, 7)
  check(deep.layer == 7 and child.layer == 7, "SetChildLayer reaches the whole tree")
  local found = UGUITools.FindActive(UIGridContainer)
  check(#found == 1 and found[1] == grid, "FindActive")
  UGUITools.SetActiveSelf(grid.sceneObject, false)
  check(not UGUITools.GetActive(grid) and not UGUITools.IsActive(grid), "an inactive component")
  check(#UGUITools.FindActive(UIGridContainer) == 0, "FindActive skips inactive objects")
  UGUITools.SetActiveSelf(grid.sceneObject, true)

  local parts = UGUITools.SplitString("a_b__c")
  check(#parts == 4 and parts[1] == "a" and parts[3] == "" and parts[4] == "c", "SplitString")
  check(UGUITools.SplitString(nil) == nil and UGUITools.SplitString("") == nil, "SplitString of nothing")
  local r = UGUITools.Round(Vector3.new(1.4, 1.6, -2.5))
  check(r.x == 1 and r.y == 2, "Round " .. r.x .. "," .. r.y)
  check(#UGUITools.Coords(2, 4) == 4, "four corners")

  -- Calls by name: each callback answers once; parameterised targets are script errors.
  local calls = {}
  for i = 1, 3 do
    local o = UGUITools.AddChild(root)
    local cb = o:AddComponent(CAnimationCallback)
    cb.AnimationCallback = function() calls[#calls + 1] = i end
    check(cb.AnimationCallback == true, "the callback field reads as set")
  end
  UGUITools.ExecuteAll(root, CAnimationCallback, "OnAnimationCallback")
  check(#calls == 3, "ExecuteAll reached every callback: " .. #calls)
  local ok, err = pcall(UGUITools.Execute, root, FPS, "SetFps")
  check(ok, "no FPS on the object is nothing to call")
  root:AddComponent(FPS)
  ok, err = pcall(UGUITools.Execute, root, FPS, "SetFps")
  check(not ok and #tostring(err) > 0, "a parameterised method is a script error")
  print("Execute error: " .. tostring(err))
  ok, err = pcall(UGUITools.Execute, nil, FPS, "SetFps")
  check(not ok and tostring(err):find("missing"), "Execute on nothing: " .. tostring(err))

  local cb = child:AddComponent(CAnimationCallback)
  local got = {}
  cb.AnimationCallbackStr = function(s) got[#got + 1] = s end
  cb.AnimationCallbackInt = function(v) got[#got + 1] = v end
  cb.AnimationCallbackFloat = function(v) got[#got + 1] = v end
  cb.AnimationCallbackObj = function(o) got[#got + 1] = o end
  cb:OnAnimationCallbackStr("hit")
  cb:OnAnimationCallbackInt(7)
  cb:OnAnimationCallbackFloat(0.5)
  cb:OnAnimationCallbackObj(root)
  check(got[1] == "hit" and got[2] == 7 and got[3] == 0.5 and got[4] == root, "typed animation callbacks")
  cb.AnimationCallbackStr = nil
  check(cb.AnimationCallbackStr == false, "nil clears a callback field")
  cb:OnAnimationCallbackStr("ignored")
  check(#got == 4, "a cleared callback does nothing")

  UGUITools.DestroyChildren(root.transform)
  check(root.transform.childCount == 0, "DestroyChildren detaches at once")
  print("UGUITools checks passed")
  App.Quit(0)
end
