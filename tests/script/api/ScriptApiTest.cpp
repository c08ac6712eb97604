// Real Lua modules through `shell run-module`: the game connection against `shell-tool serve`,
// every SDK callback from `sdk` lines and the host file's timed events, the string cipher against
// the openssl command-line tool, and a scroll list driven by synthetic input.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"
#include "platform/core/FileIo.h"
#include "tests/support/PipedProcess.h"
#include "tests/support/ShellProcess.h"

using test_support::ShellProcess;

namespace {
const std::string kModules = std::string(SHELL_SOURCE_DIR) + "/tests/script/api/modules/";
const std::string kIv = "000102030405060708090a0b0c0d0e0f";

// This run's scratch folder, removed when the suite ends.
const std::filesystem::path& ScratchDir() {
  struct Dir {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("scriptapi-" + std::to_string(::getpid()));
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir dir;
  return dir.path;
}

std::string TempFile(const std::string& name, const std::string& text) {
  const std::filesystem::path& dir = ScratchDir();
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

// `shell-tool serve --game-port 0`; the port it announces.
class GameServe {
 public:
  GameServe() : serve_(SHELL_TOOL_PATH, {"serve", "--game-port", "0"}) {
    static const std::regex game(R"(serve: game server listening on 127\.0\.0\.1:(\d+))");
    for (int i = 0; i < 2 && port_ == 0; ++i) {
      std::smatch match;
      const std::string line = NextLine();
      if (std::regex_match(line, match, game)) port_ = std::stoi(match[1]);
    }
    if (port_ == 0) throw std::runtime_error("serve announced no game port");
  }
  int Port() const { return port_; }
  // Everything printed so far (bounded wait for `text`: 30 s in all, however many lines arrive).
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      seen_ += NextLine() + "\n";
    }
    if (seen_.find(text) == std::string::npos) ADD_FAILURE() << "the server never printed: " << text << "\n" << seen_;
    return seen_.find(text) != std::string::npos;
  }

 private:
  // A line within 10 s; empty when none comes.
  std::string NextLine() { return serve_.NextLine(std::chrono::seconds(10)).value_or(""); }
  test_support::PipedProcess serve_;
  int port_ = 0;
  std::string seen_;
};

// `shell run-module` with its log (stderr, where print and Log lines go) in a file that the test
// reads while the module runs.
class ModuleRun {
 public:
  ModuleRun(const std::string& name, std::vector<std::string> args)
      : log_(TempFile(name + ".log", "")), shell_(WithRunModule(std::move(args)), log_) {}
  bool Send(const std::string& line) { return shell_.Send(line); }
  // Waits (bounded) until the log holds `text` after what earlier waits found.
  bool WaitLog(const std::string& text, int seconds = 30) {
    for (int i = 0; i < seconds * 50; ++i) {
      const std::string now = Log();
      if (const std::size_t at = now.find(text, scanned_); at != std::string::npos) {
        scanned_ = at + text.size();
        return true;
      }
      ::poll(nullptr, 0, 20);  // the child writes its log meanwhile
    }
    return false;
  }
  // The exit status; a module still running after `seconds` is killed and fails the test.
  int Wait(int seconds = 60) {
    const int status = shell_.Wait(seconds);
    if (status == ShellProcess::kTimedOut) ADD_FAILURE() << "log of the killed shell:\n" << Log();
    return status;
  }
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static std::vector<std::string> WithRunModule(std::vector<std::string> args) {
    args.insert(args.begin(), "run-module");
    return args;
  }
  std::string log_;
  ShellProcess shell_;
  std::size_t scanned_ = 0;
};

// stdout of a command line (no shell: arguments as given), with stdin from `input`.
std::string RunOpenssl(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess::Options options;
  options.streams[0] = ChildProcess::Stream::ReadFrom(TempFile("openssl-in", input));
  options.streams[1] = ChildProcess::Stream::Pipe();
  options.searchPath = true;
  ChildProcess openssl(argv, options);
  std::string out = FileIo::ReadAll(openssl.pipe(1)).value_or("");
  if (openssl.Wait() != 0) throw std::runtime_error("openssl failed");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

TEST(ScriptApi, HeartbeatSampleTalksToTheGameServer) {
  GameServe serve;
  const std::string host = TempFile("net-host.json", "{\"gameServerPort\": \"" + std::to_string(serve.Port()) + "\"}");
  ModuleRun shell("net", {std::string(SHELL_SOURCE_DIR) + "/content/samples/net_heartbeat.lua", "--host", host,
                          "--seconds", "30"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  EXPECT_NE(out.find("connected"), std::string::npos) << out;
  EXPECT_NE(out.find("heartbeat sample done"), std::string::npos) << out;
  // The server time printed is the one the server gave.
  const std::regex printed(R"(server time (\d+) \(client time)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, printed)) << out;
  EXPECT_TRUE(serve.WaitFor("ResHeart nowTime=" + m[1].str()));
  // The script message went out through SendToServer and came back intact.
  EXPECT_TRUE(serve.WaitFor("frame 2001 body 16 bytes -> echoed"));
  EXPECT_NE(out.find("echo: hello server -42"), std::string::npos) << out;
}

TEST(ScriptApi, EverySdkCallbackFromLinesAndTimedEvents) {
  // Three events from the host file, four from `sdk` lines (one with no text).
  const std::string host = TempFile("sdk-host.json", R"({"@events": [
      {"at": 0.3, "entry": "SDKLoginSuccess", "text": "{\"uid\":\"u77\"}"},
      {"at": 0.4, "entry": "SuspendGame", "text": "1"},
      {"at": 0.5, "entry": "GetADVReward", "text": "reward 7"}]})");
  ModuleRun shell("sdk", {kModules + "sdk_callbacks.lua", "--host", host, "--seconds", "30"});
  ASSERT_TRUE(shell.WaitLog("ready")) << shell.Log();
  EXPECT_NE(shell.Log().find("account u77 3"), std::string::npos);
  ASSERT_TRUE(shell.WaitLog("callback ADRewardCallback [reward 7]")) << shell.Log();
  EXPECT_TRUE(shell.Send("sdk ServerVerificationSuccess  two  spaces "));
  EXPECT_TRUE(shell.Send("sdk SDKLogout"));
  EXPECT_TRUE(shell.Send("sdk SDKPaySuccess {\"order\":9}"));
  EXPECT_TRUE(shell.WaitLog("all callbacks fired")) << shell.Log();
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  for (const char* expected :
       {"callback SDKLoginCallback [{\"uid\":\"u77\"}]", "callback SuspendGameCallback [1]",
        "callback AdvPlayCompleteCallBack [reward 7]", "callback ServerVerificationCallback [ two  spaces ]",
        "callback SDKLoginoutCallback []", "callback SDKPayCallback [{\"order\":9}]"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// Timed events count from the moment the module is entered: events at second 0 reach the
// callbacks that Initialize installs, even when the module takes its time to load.
TEST(ScriptApi, TimedEventsAtSecondZeroReachTheModule) {
  const std::string host = TempFile("sdk-zero-host.json", R"({"@events": [
      {"at": 0, "entry": "SDKLoginSuccess", "text": "first"},
      {"at": 0, "entry": "SDKPaySuccess", "text": "second"},
      {"at": 0.05, "entry": "GetADVReward", "text": "third"}]})");
  const std::string module = TempFile("sdk-zero.lua", R"(
class("GameEntrance")
local seen = {}
local function record(field)
  return function(text)
    seen[#seen + 1] = field .. "=" .. text
    print("callback " .. field .. " [" .. text .. "]")
    if #seen == 3 then print("got " .. table.concat(seen, ",")); App.Quit(0) end
  end
end
-- A module whose top level takes a moment, as a real one does.
local t = os.clock()
while os.clock() - t < 0.2 do end
function GameEntrance.Initialize()
  local sdk = CSDKCallBack.Instance
  sdk.SDKLoginCallback = record("login")
  sdk.SDKPayCallback = record("pay")
  sdk.ADRewardCallback = record("reward")
end
)");
  ModuleRun shell("sdk-zero", {module, "--host", host, "--seconds", "30"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  EXPECT_NE(out.find("got login=first,pay=second,reward=third"), std::string::npos) << out;
  EXPECT_EQ(out.find("dropped"), std::string::npos) << out;
}

TEST(ScriptApi, CipherMatchesOpensslEnc) {
  struct Case {
    std::string key, plain, cipher;
  };
  std::vector<Case> cases = {{"0123456789abcdef", "hello", ""},
                             {"0123456789abcdef01234567", "中文 and 16 bytes", ""},
                             {"0123456789abcdef0123456789abcdef", std::string(40, 'x'), ""},
                             {"0123456789abcdef", "", ""}};
  std::string host = "{\"caseCount\": \"" + std::to_string(cases.size()) + "\"";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    const std::string bits = std::to_string(c.key.size() * 8);
    c.cipher = RunOpenssl({"enc", "-aes-" + bits + "-cbc", "-K", Hex(c.key), "-iv", kIv, "-base64", "-A"}, c.plain);
    const std::string n = std::to_string(i + 1);
    host += ", \"key" + n + "\": " + JsonString(c.key) + ", \"plain" + n + "\": " + JsonString(c.plain) +
            ", \"cipher" + n + "\": " + JsonString(c.cipher);
  }
  host += "}";
  ModuleRun shell("aes", {kModules + "aes.lua", "--host", TempFile("aes-host.json", host), "--aes-iv", kIv,
                          "--seconds", "20"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_NE(out.find("enc" + n + "=" + cases[i].cipher + "\n"), std::string::npos) << n << "\n" << out;
    EXPECT_NE(out.find("dec" + n + "=" + cases[i].plain + "\n"), std::string::npos) << n << "\n" << out;
  }
  EXPECT_NE(out.find("bad=[]"), std::string::npos) << out;
  EXPECT_NE(out.find("key=abc0000000000000"), std::string::npos) << out;
}

TEST(ScriptApi, ScrollListOfButtonsDrivenBySyntheticInput) {
  ModuleRun shell("scroll", {kModules + "scroll_list.lua", "--frames", "200"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  EXPECT_NE(out.find("scroll list checks passed"), std::string::npos) << out;
  EXPECT_NE(out.find("attempt to read member 'param' of a destroyed ButtonWithParams"), std::string::npos) << out;
}

TEST(ScriptApi, RecyclingListOfButtonsWithParams) {
  ModuleRun shell("loop", {kModules + "loop_list.lua", "--frames", "200"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  EXPECT_NE(shell.Log().find("loop list checks passed"), std::string::npos) << shell.Log();
}

TEST(ScriptApi, TogglesListenersAndDropdownFromScript) {
  ModuleRun shell("controls", {kModules + "controls.lua", "--frames", "200"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  EXPECT_NE(shell.Log().find("controls checks passed"), std::string::npos) << shell.Log();
}

TEST(ScriptApi, DeviceQueriesAndHostCalls) {
  const std::string host = TempFile("device-host.json", R"({"getDeviceId": "dev-42", "isSimpDeviceLanguage": "0",
      "getDeviceBrand": "Bench", "pick": {"byFirstArgument": {"a": "first", "b": "second"}},
      "vibrate": "", "broken": {"error": "the host says no"}})");
  ModuleRun shell("device", {kModules + "device.lua", "--host", host, "--log-collector", "http://127.0.0.1:9/log",
                             "--frames", "20"});
  EXPECT_EQ(shell.Wait(), 0) << shell.Log();
  const std::string out = shell.Log();
  for (const char* expected :
       {"activity true", "brand Bench", "device dev-42", "simplified false", "pick second",
        "[error] the host says no", "failing call raises true: the host says no", "collector http://127.0.0.1:9/log",
        "reporter true HttpRequestLocalMgr", "login u77 12 []"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  // A host call with arguments that the host answers is no failure.
  EXPECT_EQ(out.find("vibrate"), std::string::npos) << out;
}
