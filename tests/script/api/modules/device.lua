-- The device queries, host calls with arguments and failures, and the log collector's address.
class("GameEntrance")
function GameEntrance.Initialize()
  local host = AndroidFunc.new()
  print("activity " .. tostring(host.hasActivity))
  print("model " .. HttpRequestLocalMgr.GetSystemModel())
  print("brand " .. HttpRequestLocalMgr.GetDeviceBrand())
  print("device " .. HttpRequestLocalMgr.CurDeviceID)
  print("simplified " .. tostring(HttpRequestLocalMgr.IsSimpDeviceLanguage()))
  print("pick " .. host:CallSDK("pick", "b"))
  host:CallAndroidMethod("vibrate", { 200, "strong", true })
  host:CallAndroidMethod("broken", {})
  local ok, err = pcall(function() return host:CallSDK("broken") end)
  print("failing call raises " .. tostring(not ok) .. ": " .. tostring(err))
  print("collector " .. COutLogManager.url)
  print("reporter " .. tostring(HttpRequestLocalMgr.Instance ~= nil) .. " " .. HttpRequestLocalMgr.Instance.sceneObject.name)
  local login = SDKLoginMessage.new()
  login.UserID = "u77"; login.ServerID = 12
  print("login " .. login.UserID .. " " .. login.ServerID .. " [" .. login.Token .. "]")
  App.Quit(0)
end
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end
