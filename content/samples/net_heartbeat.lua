-- Connects to a game server, exchanges heartbeats and prints the server time.
--
--   shell-tool serve --game-port 4000 &
--   echo '{"gameServerPort": "4000"}' > host.json
--   shell run-module content/samples/net_heartbeat.lua --host host.json --seconds 20
--
-- The port comes from the desktop host's answers file (the host method "gameServerPort"); the
-- host name from "gameServerHost" when the file names it, else 127.0.0.1. The module also sends
-- one message of its own (id 2001, a script message class) and reads the server's echo of it.

class("GameEntrance")

-- A script message (a class implementing IMessage): a text (field 1) and a signed number (field 2).
class("Sample.Greeting", nil, IMessage)
function Sample.Greeting:ctor(text, number)
  self.text = text or ""
  self.number = number or 0
end
function Sample.Greeting:WriteTo(output)
  if self.text ~= "" then
    output:WriteTag(1, WireType.LengthDelimited)
    output:WriteString(self.text)
  end
  if self.number ~= 0 then
    output:WriteTag(2, WireType.Varint)
    output:WriteSInt64(self.number)
  end
end
function Sample.Greeting:CalculateSize()
  local size = 0
  if self.text ~= "" then size = size + ProtoSize.Tag(1) + ProtoSize.String(self.text) end
  if self.number ~= 0 then size = size + ProtoSize.Tag(2) + ProtoSize.SInt64(self.number) end
  return size
end
function Sample.Greeting:MergeFrom(input)
  while true do
    local tag = input:ReadTag()
    if tag == 0 then break end
    local field = ProtoInputStream.FieldNumberOf(tag)
    if field == 1 then self.text = input:ReadString()
    elseif field == 2 then self.number = input:ReadSInt64()
    else input:SkipLastField() end
  end
end

local GREETING_ID = 2001
local state = { serverTimes = 0, echoed = false }

local function hostAnswer(method, fallback)
  local ok, answer = pcall(function() return AndroidFunc.new():CallSDK(method) end)
  if ok and answer ~= nil and answer ~= "" then return answer end
  return fallback
end

local function maybeDone()
  if state.serverTimes >= 1 and state.echoed then
    print("heartbeat sample done")
    App.Quit(0)
  end
end

function GameEntrance.Initialize()
  local network = CNetwork.Instance
  if network == nil then network = SceneObject.new("Network"):AddComponent(CNetwork) end
  local host = hostAnswer("gameServerHost", "127.0.0.1")
  local port = math.tointeger(tonumber(hostAnswer("gameServerPort", "4000")))
  print("connecting to " .. host .. ":" .. port)
  network:Connect(host, port)
end

function GameEntrance.ProcessNetwork(msg)
  if msg.messageID == 257 then
    print("connected")
    -- One heartbeat of our own besides the connection's, and a message of the module.
    local beat = UserheartV2.ReqHeart.new()
    beat.ClientTime = math.floor(Time.realTime * 1000)
    CNetwork.Instance:SendToServer(1009, beat)
    CNetwork.Instance:SendToServer(GREETING_ID, Sample.Greeting.new("hello server", -42))
  elseif msg.messageID == 258 or msg.messageID == 259 then
    print("connection failed or lost: " .. msg.messageID)
    App.Quit(3)
  elseif msg.messageID == GREETING_ID then
    local greeting = Sample.Greeting.new()
    greeting:MergeFrom(ProtoInputStream.new(msg.messageBody))
    print("echo: " .. greeting.text .. " " .. greeting.number)
    state.echoed = true
    maybeDone()
  end
end

function GameEntrance.ProcessServerTime(res)
  state.serverTimes = state.serverTimes + 1
  print("server time " .. res.NowTime .. " (client time " .. res.ClientTime .. ")")
  maybeDone()
end

function GameEntrance.ProcessAudioSource(id) end
