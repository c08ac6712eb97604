-- Installs every SDK callback and prints what each receives; quits once all seven have fired.
class("GameEntrance")
local seen, count = {}, 0
local function record(field)
  return function(text)
    print("callback " .. field .. " [" .. text .. "]")
    if not seen[field] then seen[field] = true; count = count + 1 end
    if count == 7 then print("all callbacks fired"); App.Quit(0) end
  end
end
function GameEntrance.Initialize()
  local sdk = CSDKCallBack.Instance
  assert(sdk ~= nil, "CSDKCallBack.Instance is not set in Initialize")
  for _, field in ipairs({"SDKLoginCallback", "ServerVerificationCallback", "SDKLoginoutCallback",
                          "SDKPayCallback", "SuspendGameCallback", "ADRewardCallback",
                          "AdvPlayCompleteCallBack"}) do
    sdk[field] = record(field)
    assert(type(sdk[field]) == "function", field .. " does not read back")
  end
  CSDKCallBack.UserName = "u77"
  CSDKCallBack.MainServerID = 3
  print("account " .. CSDKCallBack.UserName .. " " .. CSDKCallBack.MainServerID)
  print("ready")
end
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end
