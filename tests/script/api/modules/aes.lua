-- Encrypts the host file's plaintexts under its keys, and decrypts the host file's ciphertexts.
class("GameEntrance")
function GameEntrance.Initialize()
  local host = AndroidFunc.new()
  local n = math.tointeger(tonumber(host:CallSDK("caseCount")))
  for i = 1, n do
    local key = host:CallSDK("key" .. i)
    local plain = host:CallSDK("plain" .. i)
    print("enc" .. i .. "=" .. UtilityEncrypt.AESEncrypt(plain, key))
    print("dec" .. i .. "=" .. UtilityEncrypt.AESDecrypt(host:CallSDK("cipher" .. i), key))
  end
  print("bad=[" .. UtilityEncrypt.AESDecrypt("not base64!", "0123456789abcdef") .. "]")
  print("key=" .. UtilityEncrypt.GeneraKey("abc"))
  App.Quit(0)
end
function GameEntrance.ProcessNetwork(msg) end
function GameEntrance.ProcessAudioSource(id) end
function GameEntrance.ProcessServerTime(res) end
