-- The sample script module: a short game. It waits for the SDK's login, connects to the game
-- server the host file names, exchanges heartbeats and shows the server's clock, and builds a
-- lobby: a title bar (player, server time, connection state), the reward list in its own clipped
-- panel (cells from the designer template "ui/reward-cell.template.json" and the art of
-- "ui/lobby.atlas.json" when the content has them, else built here), and two buttons.
--
-- Played by itself (the default) it clicks a reward, scrolls, clicks another, sends a greeting
-- that the game server echoes, prints a one-line summary and quits with App.Quit(0). With the host
-- answer "sampleAutoPlay" "0" it waits for a player instead (`scripts/demo.sh --window`).
--
--   shell run-module content/script/GameEntrance.lua --frames 120     -- the lobby, waiting for login
--
-- The demo packs and signs it as the asset "FixData".

local GREETING_ID = 2001
local REWARDS = 100
local HEARTBEATS = 3        -- server times to see before the game ends by itself
local LOGIN_PATIENCE = 30   -- seconds the lobby waits for the SDK's login when playing by itself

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

-- What happened so far; the summary line reads it.
local game = {
  player = nil, uid = nil, server = nil, state = "未登录",
  serverTimes = 0, lastServerTime = nil, echo = nil, clicks = {}, ended = false,
}
Sample.game = game  -- read by the lobby's pictures and tests

local function hostAnswer(method, fallback)
  local ok, answer = pcall(function() return AndroidFunc.new():CallSDK(method) end)
  if ok and answer ~= nil and answer ~= "" then return answer end
  return fallback
end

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

-- Layout helpers: rectangles from the bottom-left corner of their parent.
local function uiBox(name, parent, x, y, w, h)
  local o = SceneObject.NewUI(name, parent)
  local t = o.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(0, 0); t.pivot = Vector2.new(0, 0)
  t.anchoredPosition = Vector2.new(x, y); t.sizeDelta = Vector2.new(w, h)
  return o
end

local function label(name, parent, x, y, w, h, text, size, alignment, colour)
  local text_ = uiBox(name, parent, x, y, w, h):AddComponent(Text)
  text_.text = text
  text_.fontSize = size
  text_.alignment = alignment
  text_.color = colour or Color.new(1, 1, 1, 1)
  text_.raycastTarget = false
  return text_
end

-- The centre of a UI object in the coordinates synthetic input uses.
local function centre(obj)
  local t = obj.transform
  local r = t.rect
  local p = t:TransformPoint(Vector3.new(r.x + r.width / 2, r.y + r.height / 2, 0))
  return p.x, p.y
end

local ICONS = { "coin", "gem", "chest", "potion" }
local NAMES = { "金币", "钻石", "宝箱", "药水" }

-- The lobby screen: a script component whose routine builds it and, playing by itself, plays it.
local Lobby = class("Sample.Lobby")

function Lobby:Created()
  self.wired = {}
  self.auto = not game.preview and hostAnswer("sampleAutoPlay", "1") ~= "0"
  Sample.Lobby.current = self
  self:StartRoutine(function() self:Run() end)
end

-- The art and the cell template from the content; nil for each that is missing (run-module).
function Lobby:LoadArt()
  local ok, op = pcall(Assets.LoadSpriteAtlasAsync, "ui/lobby.atlas.json")
  if ok then
    coroutine.yield(op)
    if op.Status == AsyncOperationStatus.Succeeded then
      self.atlasLoad = op  -- keeps the atlas while the images show it
      self.atlas = op.Result
    else
      Log.Info("sample: no lobby art (" .. op.OperationException .. "), plain colours instead")
    end
  else
    Log.Info("sample: no asset service (" .. tostring(op) .. "), plain colours and cells built here")
    return
  end
  local tok, top = pcall(Assets.LoadTemplateAsync, "ui/reward-cell.template.json")
  if tok then
    coroutine.yield(top)
    if top.Status == AsyncOperationStatus.Succeeded then
      self.cellTemplate = top  -- keeps the template and its atlas while the cells show them
      Log.Info("sample screen: the reward cell comes from its template")
    end
  end
end

-- An image with the atlas sprite `sprite` drawn sliced, or a flat colour without the art.
function Lobby:Backing(obj, sprite, colour)
  local image = obj:AddComponent(Image)
  if self.atlas ~= nil then
    image.sprite = self.atlas:GetSprite(sprite)
    image.type = ImageType.Sliced
  else
    image.color = colour
  end
  return image
end

function Lobby:MakeButton(name, parent, x, y, w, h, caption, onClick)
  local obj = uiBox(name, parent, x, y, w, h)
  local image = self:Backing(obj, "button", Color.new(0.9, 0.55, 0.15, 1))
  local button = obj:AddComponent(Button)
  button.targetGraphic = image
  label("Label", obj.transform, 0, 0, w, h, caption, 28, TextAnchor.MiddleCenter, Color.new(0.2, 0.1, 0.02, 1))
  button.onClick:AddListener(onClick)
  return obj
end

-- A plain cell, when the content has no template.
function Lobby:BuiltCell(parent)
  local cell = uiBox("RewardCell", parent, 0, 0, 560, 96)
  self:Backing(cell, "cell", Color.new(0.27, 0.34, 0.5, 1))
  local icon = uiBox("Icon", cell.transform, 24, 16, 64, 64)
  icon:AddComponent(Image).color = Color.new(0.98, 0.8, 0.2, 1)
  label("Label", cell.transform, 104, 24, 300, 48, "", 26, TextAnchor.MiddleLeft)
  return cell
end

function Lobby:Build()
  local screen = UGUITools.screenSize
  local portrait = screen.y > screen.x
  local canvasObject = SceneObject.NewUI("LobbyCanvas")
  local canvas = canvasObject:AddComponent(Canvas)
  -- Laid out for 1280x720 (720x1280 upright) and scaled to the screen half way between its width
  -- and its height, so the lobby looks the same from a small phone to a 4K screen.
  local scaler = canvasObject:AddComponent(CanvasScaler)
  scaler.referenceResolution = portrait and Vector2.new(720, 1280) or Vector2.new(1280, 720)
  scaler.matchWidthOrHeight = 0.5
  scaler.uiScaleMode = CanvasScaleMode.ScaleWithScreenSize
  local full, scale = canvas.referenceResolution, canvas.scaleFactor
  self.events = EventSystem.current
  if self.events == nil then self.events = SceneObject.new("EventSystem"):AddComponent(EventSystem) end

  uiBox("Background", canvasObject.transform, 0, 0, full.x, full.y):AddComponent(Image).color =
    Color.new(0.07, 0.09, 0.15, 1)
  -- Everything else stays inside the safe area (no notch or bar over it), in canvas pixels.
  local safe = Screen.safeArea
  local W, H = safe.width / scale, safe.height / scale
  local root = uiBox("SafeArea", canvasObject.transform, safe.x / scale, safe.y / scale, W, H).transform

  -- Title bar: player on the left, server time in the middle, connection state on the right.
  local barHeight = portrait and 132 or 88
  local bar = uiBox("TitleBar", root, 0, H - barHeight, W, barHeight)
  self:Backing(bar, "titlebar", Color.new(0.12, 0.18, 0.34, 1))
  if portrait then
    self.playerText = label("Player", bar.transform, 24, 70, W - 48, 48, "", 28, TextAnchor.MiddleLeft)
    self.timeText = label("ServerTime", bar.transform, 24, 14, W / 2, 48, "", 26, TextAnchor.MiddleLeft)
    self.stateText = label("Connection", bar.transform, W / 2, 14, W / 2 - 24, 48, "", 26, TextAnchor.MiddleRight)
  else
    self.playerText = label("Player", bar.transform, 32, 20, 400, 48, "", 28, TextAnchor.MiddleLeft)
    self.timeText = label("ServerTime", bar.transform, W / 2 - 200, 20, 400, 48, "", 28, TextAnchor.MiddleCenter)
    self.stateText = label("Connection", bar.transform, W - 432, 20, 400, 48, "", 28, TextAnchor.MiddleRight)
  end

  -- The reward panel with its heading and the clipped list; the side (or bottom) column with the
  -- echo and the buttons.
  local margin = 32
  local panelX, panelY, panelW, panelH, sideX, sideY, sideW
  if portrait then
    panelX, panelY, panelW = margin, 300, W - 2 * margin
    panelH = H - barHeight - margin - panelY
    sideX, sideY, sideW = margin, margin, W - 2 * margin
  else
    panelX, panelY, panelW = margin, margin, math.min(640, W * 0.55)
    panelH = H - barHeight - 2 * margin
    sideX, sideY, sideW = panelX + panelW + margin, margin, W - panelX - panelW - 2 * margin
  end
  local panel = uiBox("RewardPanel", root, panelX, panelY, panelW, panelH)
  self:Backing(panel, "panel", Color.new(0.1, 0.12, 0.2, 0.92))
  label("Heading", panel.transform, 24, panelH - 60, panelW - 48, 48, "每日奖励", 30, TextAnchor.MiddleLeft,
        Color.new(1, 0.85, 0.3, 1))

  local listW, listH = panelW - 32, panelH - 60 - 24
  local list = uiBox("RewardList", panel.transform, 16, 16, listW, listH)
  local hit = list:AddComponent(Image)
  hit.color = Color.new(0, 0, 0, 0)  -- catches the wheel between cells
  list:AddComponent(RectMask)
  local scroll = list:AddComponent(ScrollRect)
  scroll.horizontal = false
  scroll.inertia = false
  scroll.movementType = ScrollMovementType.Clamped
  scroll.scrollSensitivity = 40  -- pixels a wheel notch: about a third of a cell
  local content = SceneObject.NewUI("Content", list.transform)
  content.transform.pivot = Vector2.new(0, 1)
  content.transform.sizeDelta = Vector2.new(0, 0)
  scroll:SetContent(content.transform)

  local prefab
  if self.cellTemplate ~= nil then prefab = self.cellTemplate:Instantiate(root) else prefab = self:BuiltCell(root) end
  prefab:AddComponent(ButtonWithParams)
  prefab:SetActive(false)
  self.view = list:AddComponent(LoopScrollView)
  self.view.prefabGo = prefab
  self.view.cellSize = Vector2.new(listW, 96)
  self.view.cellPadding = Vector2.new(0, 10)
  self.view.rowCount = 1
  self.view.cacheCount = 2
  self.view:Show(REWARDS, function(cell, index) self:FillCell(cell, index) end, nil, true)

  -- The side column: what the server echoed, the last reward taken, the buttons.
  local side = uiBox("Side", root, sideX, sideY, sideW, portrait and 236 or panelH)
  local sideH = side.transform.sizeDelta.y
  self.echoText = label("Echo", side.transform, 0, sideH - 56, sideW, 48, "", 26, TextAnchor.MiddleLeft)
  self.rewardText = label("LastReward", side.transform, 0, sideH - 112, sideW, 48, "", 26, TextAnchor.MiddleLeft)
  local buttonW = portrait and (sideW - margin) / 2 or sideW
  self.sendButton = self:MakeButton("SendButton", side.transform, 0, portrait and 0 or 104, buttonW, 80, "发送问候",
                                    function() self:SendGreeting() end)
  self.quitButton = self:MakeButton("QuitButton", side.transform, portrait and buttonW + margin or 0, 0, buttonW, 80,
                                    "退出游戏", function() Sample.EndGame("the quit button") end)
  self:Refresh()
  self.built = true
end

function Lobby:FillCell(cell, index)
  local kind = index % #ICONS + 1
  local button = cell:GetComponent(ButtonWithParams)
  button.param = index
  local icon = cell.transform:Find("Icon")
  if icon ~= nil then
    local image = icon.sceneObject:GetComponent(UIImage)
    if image ~= nil then image.SpriteName = ICONS[kind] end
  end
  local name = cell.transform:Find("Label")
  if name ~= nil then name.sceneObject:GetComponent(Text).text = "第 " .. (index + 1) .. " 天  " .. NAMES[kind] end
  local amount = cell.transform:Find("Amount")
  if amount ~= nil then amount.sceneObject:GetComponent(Text).text = "×" .. ((index % 5) + 1) * 100 end
  if not self.wired[button] then
    self.wired[button] = true
    button.onClick:AddListener(function(obj, param) self:Clicked(obj, param) end)
  end
end

-- The title bar and side column from the game's state.
function Lobby:Refresh()
  if self.playerText == nil then return end
  self.playerText.text = game.player ~= nil and ("玩家 " .. game.player) or "等待登录…"
  self.timeText.text = game.lastServerTime ~= nil and ("服务器时间 " .. game.lastServerTime) or "服务器时间 --:--:--"
  self.stateText.text = game.state
  local connected = game.state == "已连接"
  self.stateText.color = connected and Color.new(0.4, 0.9, 0.5, 1) or Color.new(0.95, 0.75, 0.3, 1)
  self.echoText.text = game.echo ~= nil and ("回声: " .. game.echo) or "回声: (还没有)"
  local last = game.clicks[#game.clicks]
  self.rewardText.text = last ~= nil and ("已领取 第 " .. (last + 1) .. " 天") or "点一个奖励领取"
end

function Lobby:Clicked(cell, index)
  game.clicks[#game.clicks + 1] = index
  Log.Info("sample screen: reward " .. tostring(index) .. " clicked")
  local pulse = Tweener.Begin(TweenScale, cell, 0.2)
  pulse.from = Vector3.new(1, 1, 1)
  pulse.to = Vector3.new(1.03, 1.03, 1)
  pulse.method = Tweener.Method.EaseOut
  pulse.onFinished = function(t)
    Log.Info("sample screen: the pulse of reward " .. tostring(index) .. " finished")
    t.value = Vector3.new(1, 1, 1)
  end
  self:Refresh()
end

function Lobby:SendGreeting()
  local network = CNetwork.Instance
  if network == nil or game.state ~= "已连接" then
    Log.Info("sample: not connected, the greeting waits")
    return
  end
  network:SendToServer(GREETING_ID, Sample.Greeting.new("hello server", -42))
  Log.Info("sample: greeting sent")
end

function Lobby:CellShowing(index)
  for _, cell in ipairs(self.view:GoList()) do
    if cell ~= nil and cell.activeSelf and self.view:IndexOf(cell) == index then return cell end
  end
end

function Lobby:Run()
  self:LoadArt()
  self:Build()
  coroutine.yield()
  Log.Info("sample screen: " .. REWARDS .. " rewards shown with " .. #self.view:GoList() .. " cells")
  if not self.auto then return end
  -- Playing by itself: wait for the login and the first server time, then play the screen.
  local waited = 0
  while game.serverTimes == 0 do
    coroutine.yield(Wait.Realtime(0.1))
    waited = waited + 0.1
    if waited > LOGIN_PATIENCE and game.player == nil then
      Log.Error("sample: no SDK login after " .. LOGIN_PATIENCE .. " s")
      App.Quit(4)
      return
    end
  end
  local events = self.events
  local cell = self:CellShowing(2)
  if cell == nil then
    Log.Error("sample screen: reward 2 is not on the screen")
    App.Quit(5)
    return
  end
  events:Click(centre(cell))
  coroutine.yield(Wait.Realtime(0.3))
  for _ = 1, 15 do events:Scroll(0, -1) end  -- fifteen notches of the wheel
  coroutine.yield()
  coroutine.yield()
  local first = self.view.StartIndex
  Log.Info("sample screen: scrolled to reward " .. first .. " with " .. #self.view:GoList() .. " cells")
  cell = self:CellShowing(first + 1)
  if cell ~= nil then events:Click(centre(cell)) end
  coroutine.yield(Wait.Realtime(0.3))
  events:Click(centre(self.sendButton))
end

-- A still lobby with the given state and no play of its own, for pictures of it.
function Sample.Preview(player, serverTime, state, echo, clicked)
  game.preview = true
  game.player, game.lastServerTime, game.state, game.echo = player, serverTime, state, echo
  game.clicks = clicked or {}
  game.ended = false
end

-- The SDK's login: the token and account fields go to CSDKCallBack, then the game connects.
local function LoggedIn(text)
  local uid = string.match(text, '"uid"%s*:%s*"([^"]*)"') or ""
  local name = string.match(text, '"name"%s*:%s*"([^"]*)"') or uid
  local token = string.match(text, '"token"%s*:%s*"([^"]*)"') or ""
  if uid == "" or token == "" then
    Log.Error("sample: the SDK login names no uid or token")
    return
  end
  CSDKCallBack.UserName = name
  CSDKCallBack.LoginName = uid
  CSDKCallBack.Token = token
  CSDKCallBack.ServerName = hostAnswer("serverName", "demo")
  game.player, game.uid = name, uid
  -- The token is a secret: only its length is logged.
  Log.Info("sample: logged in as " .. name .. " (uid " .. uid .. ", token of " .. #token .. " bytes)")
  local network = CNetwork.Instance
  if network == nil then network = SceneObject.new("Network"):AddComponent(CNetwork) end
  local host = hostAnswer("gameServerHost", "127.0.0.1")
  local port = math.tointeger(tonumber(hostAnswer("gameServerPort", "4000")))
  game.server = host .. ":" .. tostring(port)
  game.state = "连接中…"
  Log.Info("sample: connecting to " .. game.server)
  network:Connect(host, port)
  if Sample.Lobby.current ~= nil then Sample.Lobby.current:Refresh() end
end

-- The one-line summary, then the end of the game with exit status 0.
function Sample.EndGame(why)
  if game.ended then return end
  game.ended = true
  local clicks = #game.clicks > 0 and table.concat(game.clicks, ", ") or "none"
  print("game: " .. (game.player or "nobody") .. " logged in, connected to " .. (game.server or "no server") ..
        ", " .. game.serverTimes .. " server times (last " .. (game.lastServerTime or "none") .. " UTC), echo \"" ..
        (game.echo or "") .. "\", rewards clicked: " .. clicks .. "; ended by " .. why)
  App.Quit(0)
end

local function MaybeEnd()
  local lobby = Sample.Lobby.current
  if lobby ~= nil and lobby.auto and game.serverTimes >= HEARTBEATS and game.echo ~= nil and #game.clicks >= 2 then
    Sample.EndGame("itself")
  end
end

-- A heartbeat of the module's own every second while connected, besides the connection's own
-- every 15 s, so the clock on screen moves.
local Heart = class("Sample.Heart")
function Heart:Created()
  self:StartRoutine(function()
    while true do
      coroutine.yield(Wait.Realtime(1))
      if game.state == "已连接" then
        local beat = UserheartV2.ReqHeart.new()
        beat.ClientTime = math.floor(Time.realTime)
        CNetwork.Instance:SendToServer(1009, beat)
      end
    end
  end)
end

local GameEntrance = class("GameEntrance")

function GameEntrance.Initialize()
  Log.Info("sample: GameEntrance.Initialize on frame " .. Time.frame)
  SceneObject.new("SampleTicker"):AddComponent(Sample.Ticker)
  SceneObject.new("SampleLobby"):AddComponent(Sample.Lobby)
  SceneObject.new("SampleHeart"):AddComponent(Sample.Heart)
  local sdk = CSDKCallBack.Instance
  if sdk ~= nil then
    sdk.SDKLoginCallback = LoggedIn
    Log.Info("sample: waiting for the SDK's login")
  end
end

function GameEntrance.ProcessNetwork(msg)
  local id = msg.messageID
  if id == 257 then
    game.state = "已连接"
    Log.Info("sample: connected to " .. game.server)
    local beat = UserheartV2.ReqHeart.new()
    beat.ClientTime = math.floor(Time.realTime)
    CNetwork.Instance:SendToServer(1009, beat)
  elseif id == 258 or id == 259 then
    game.state = "未连接"
    Log.Error("sample: the game connection " .. (id == 258 and "failed" or "was lost"))
    local lobby = Sample.Lobby.current
    if lobby ~= nil and lobby.auto then App.Quit(3) end
  elseif id == GREETING_ID then
    local greeting = Sample.Greeting.new()
    greeting:MergeFrom(ProtoInputStream.new(msg.messageBody))
    game.echo = greeting.text .. " " .. greeting.number
    Log.Info("sample: echo: " .. game.echo)
  else
    Log.Info("sample: message " .. tostring(id))
  end
  if Sample.Lobby.current ~= nil then Sample.Lobby.current:Refresh() end
  MaybeEnd()
end

function GameEntrance.ProcessServerTime(res)
  game.serverTimes = game.serverTimes + 1
  game.lastServerTime = os.date("!%H:%M:%S", res.NowTime // 1000)
  Log.Info("sample: server time " .. game.lastServerTime .. " UTC (" .. res.NowTime .. " ms, client time " ..
           res.ClientTime .. ")")
  if Sample.Lobby.current ~= nil then Sample.Lobby.current:Refresh() end
  MaybeEnd()
end

function GameEntrance.ProcessAudioSource(soundId)
  Log.Info("sample: sound " .. tostring(soundId))
end

function GameEntrance.OpenExplainPanel(explainId)
  Log.Info("sample: explanation " .. tostring(explainId))
end
