-- The sample script module: the entry class the shell calls, and one script component that
-- counts frames with a stepped routine. The demo packs and signs it as the asset "FixData";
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

local GameEntrance = class("GameEntrance")

function GameEntrance.Initialize()
  Log.Info("sample: GameEntrance.Initialize on frame " .. Time.frame)
  local holder = SceneObject.new("SampleTicker")
  holder:AddComponent(Sample.Ticker)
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
