// The script entrance end to end through the asset service: a real package with a "FixData"
// bundle, signed with a test key; every row of the failure table with a small fixture module.
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/script/Bind.h"
#include "script/ILEntrance.h"
#include "script/ILStaticMethod.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/ShellSettings.h"

namespace {
using namespace assets_test;

// The host record the server-time hook is given, boxed in a Value. A script can read its field
// because SetUp binds it under the name "serverTime".
struct HeartReply {
  std::int64_t serverTime = 0;
};
}  // namespace
SHELL_SCRIPT_VALUE_TYPE(HeartReply, "HeartReply");

namespace {
// Each hook appends to the global calls table, so the joined list shows which hooks ran, in what
// order and with what argument. ProcessNetwork is defined on Base alone, so reaching it through
// GameEntrance proves that the lookup follows the script's inheritance.
const char* kGoodModule = R"(
local Base = class("Game.EntryBase")
function Base.ProcessNetwork(msg) calls[#calls + 1] = "net " .. tostring(msg) end
GameEntrance = nil
local G = class("GameEntrance", Base)
calls = {}
function G.Initialize() calls[#calls + 1] = "init" end
function G.ProcessAudioSource(id) calls[#calls + 1] = "audio " .. tostring(id) end
function G.ProcessServerTime(reply) calls[#calls + 1] = "time " .. reply.serverTime end
function G.OpenExplainPanel(id) calls[#calls + 1] = "explain " .. tostring(id) end
)";

class Entrance : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // The settings object outlives a single test, so the previous value is kept and TearDown puts
    // it back; otherwise later tests would inherit this key.
    savedKey_ = test_support::ShellSettings().Get("module-key");
    // The setting holds the path of a public key file, not the key text. PackModule called without
    // a key argument signs with the matching private key.
    test_support::ShellSettings().Set("module-key", WriteTempFile("module.pub", TestKeys().publicPem));
    // SetUp runs for each test, but the binding outlives them, so the flag lets it be made once
    // per process.
    static bool bound = false;
    if (!bound) {
      bound = true;
      ScriptBinding<HeartReply>().Field<&HeartReply::serverTime>("serverTime");
    }
  }
  void TearDown() override {
    test_support::ShellSettings().Set("module-key", savedKey_);
    AssetFixture::TearDown();
  }

  // Ships `asset` as the only entry of the "FixData" bundle (nullopt: no such key at all).
  void ShipModule(const std::optional<std::string>& asset) {
    // No value and an empty string are different cases: nullopt ships a catalogue without the
    // bundle, so the lookup itself fails, while "" ships a bundle whose asset loads with zero
    // bytes.
    if (!asset) {
      ShipInPackage(CatalogOf("main", {}, ""), {});
      return;
    }
    // The catalogue and the package take the bundle by address; as a fixture member it stays alive
    // after this call.
    bundle_ = MakeBundle("FixData", {{"module.bytes", *asset}});
    ShipInPackage(CatalogOf("main", {&bundle_}, ""), {&bundle_});
  }

  // Starts an entrance and runs frames until its load is over (or nothing more can happen).
  ILEntrance* Start() {
    auto* entrance = SceneObject::Create("GameEntrance")->AddComponent<ILEntrance>();
    StepUntil([&] { return entrance->Domain() != nullptr || capture_.Lines().size() > 2; }, 400);
    // A domain can exist before the hooks are resolved, or without them, as the "no GameEntrance"
    // row shows, so its appearance does not end the start. The extra frames run before a test
    // looks at the result.
    for (int i = 0; i < 5; ++i) Frames().Step();
    return entrance;
  }

  // Returns "no domain" when no module was loaded, and an empty string when one ran without ever
  // setting calls. The failure table relies on telling these apart.
  std::string Calls(ILEntrance& entrance) {
    if (!entrance.Domain()) return "no domain";
    return Eval(*entrance.Domain(), "result = table.concat(calls or {}, ', ')");
  }

  // Lines pile up for the whole test, across engine restarts, so a test with several cases must
  // remember where its own lines begin.
  LogCapture capture_;
  TestBundle bundle_;
  std::string savedKey_;
};
}  // namespace

TEST_F(Entrance, LoadsTheSignedModuleAndRunsTheHooks) {
  ShipModule(PackModule(kGoodModule));
  ILEntrance* entrance = Start();
  EXPECT_EQ(ILEntrance::Instance(), entrance);
  ASSERT_NE(entrance->Domain(), nullptr);
  EXPECT_EQ(capture_.CountOf("info: GameEntrance.Initialize done"), 1);
  EXPECT_TRUE(entrance->sceneObject().SurvivesSceneChange());
  ASSERT_NE(entrance->ProcessNetMessage(), nullptr);
  entrance->ProcessNetMessage()->Run(Value("m"));  // inherited from the script base class
  entrance->ProcessAudioSource()->Run(Value(2002));
  entrance->ProcessServerTime()->Run(Value::Box(HeartReply{1234}));
  entrance->ProcessOpenExplainPanel()->Run(Value(7));
  // No line above runs Initialize, yet "init" comes first: the entrance itself called it while
  // starting.
  EXPECT_EQ(Calls(*entrance), "init, net m, audio 2002, time 1234, explain 7");
}

TEST_F(Entrance, AThirdByteBelowTheOffsetWrapsBeforeLoading) {
  // The third byte 0xC3 becomes 0x1D when packed; undoing the fix-up wraps it back.
  const std::string source = "--\xC3\xA9\nlocal G = class('GameEntrance') function G.Initialize() calls = {'wrapped'} end";
  // The two dashes are bytes 0 and 1, so 0xC3 is byte 2, the one the fix-up changes. 195 becomes
  // 29 because 195 + 90 = 285, less 256; going back, 29 - 90 = -61 must wrap to 195. Without the
  // wrap the signed text would not be restored.
  const std::string packed = PackModule(source);
  // Guards the fixture: with another offset the packed byte might not wrap, and the test would
  // pass without reaching its case.
  ASSERT_LT(static_cast<std::uint8_t>(packed[2]), MODULE_FIXUP_OFFSET);
  ShipModule(packed);
  ILEntrance* entrance = Start();
  EXPECT_EQ(Calls(*entrance), "wrapped");
}

TEST_F(Entrance, FailureTable) {
  // A valid key pair that the setting does not name, so a module signed with it is well formed but
  // still refused.
  const std::string other = ModuleSignature::Generate().privatePem;
  std::string tampered = PackModule(kGoodModule);
  // Flips one bit after signing, so the content no longer matches its signature.
  tampered[10] ^= 0x01;
  const struct {
    const char* name;
    std::optional<std::string> asset;
    const char* logged;  // a fragment of the line it leaves, or "" for none
    // The domain appears once the chunk has compiled, so signature, length and syntax failures
    // leave none, while a missing type or a failing Initialize is found after it exists.
    bool domain;         // whether a domain was made
    bool hooks;
    // "ran" shows that the chunk's own statements were executed but Other.Initialize was not;
    // otherwise the list would read "ran, init".
    const char* calls;
  } cases[] = {
      {"failed load", std::nullopt, "error: AAAA加载资源异常======", false, false, "no domain"},
      {"empty asset", std::string(), "error: BBB加载资源异常========", false, false, "no domain"},
      {"unsigned", std::string(kGoodModule), "error: script module rejected: the module is not signed", false, false,
       "no domain"},
      {"tampered", tampered, "error: script module rejected: the module's signature does not verify", false, false,
       "no domain"},
      {"wrong key", PackModule(kGoodModule, other), "error: script module rejected: the module's signature does not verify",
       false, false, "no domain"},
      {"two bytes", PackModule("--"), "exception: the module has 2 bytes: index 2 is out of range", false, false,
       "no domain"},
      {"does not compile", PackModule("local G = class('GameEntrance'"), "exception: FixData:1:", false, false,
       "no domain"},
      {"no GameEntrance", PackModule("class('Other') calls = {'ran'} function Other.Initialize() calls[2] = 'init' end"),
       "exception: the script module has no type 'GameEntrance'", true, false, "ran"},
      {"failing Initialize", PackModule("local G = class('GameEntrance') function G.Initialize() error('init broke') end"),
       "exception: FixData:1: init broke", true, true, ""},
      {"no Initialize", PackModule("class('GameEntrance') calls = {'loaded'}"), "", true, true, "loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShipModule(c.asset);
    const auto before = capture_.Lines().size();
    ILEntrance* entrance = Start();
    std::vector<std::string> lines(capture_.Lines().begin() + static_cast<std::ptrdiff_t>(before), capture_.Lines().end());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    if (*c.logged) {
      EXPECT_NE(all.find(c.logged), std::string::npos) << all;
    }
    // Holds for the last row as well: a module without Initialize starts quietly and does not
    // report it as done.
    EXPECT_EQ(all.find("GameEntrance.Initialize done"), std::string::npos) << all;
    EXPECT_EQ(entrance->Domain() != nullptr, c.domain);
    EXPECT_EQ(entrance->ProcessNetMessage() != nullptr, c.hooks);
    EXPECT_EQ(entrance->ProcessOpenExplainPanel() != nullptr, c.hooks);
    EXPECT_EQ(Calls(*entrance), c.calls);
    Frames().engine->DestroyImmediate(&entrance->sceneObject());
    RestartEngine();
  }
}

TEST_F(Entrance, AMissingHookMethodDoesNothing) {
  ShipModule(PackModule(R"(
    local G = class("GameEntrance")
    calls = {}
    function G.ProcessNetwork(m) calls[#calls + 1] = "net " .. m end
    function G.ProcessServerTime() calls[#calls + 1] = "time without a parameter" end
  )"));
  ILEntrance* entrance = Start();
  ASSERT_NE(entrance->ProcessOpenExplainPanel(), nullptr);
  entrance->ProcessOpenExplainPanel()->Run(Value(1));
  // Methods are matched by name and parameter count, so one argument does not reach a function
  // declared with none, and nothing is thrown.
  entrance->ProcessServerTime()->Run(Value(2));  // wrong parameter count: not matched
  entrance->ProcessNetMessage()->Run(Value("a"));
  EXPECT_EQ(Calls(*entrance), "net a");
  const auto warnings = entrance->EntryContractWarnings();
  // Only a method that exists with the wrong count is reported; the absent OpenExplainPanel gives
  // no warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "GameEntrance.ProcessServerTime takes 0 parameters; the shell calls it with 1");
}

TEST_F(Entrance, AFailingHookMethodReachesTheCaller) {
  ShipModule(PackModule("local G = class('GameEntrance') function G.ProcessNetwork(m) error('bad message ' .. m) end"));
  ILEntrance* entrance = Start();
  ASSERT_NE(entrance->ProcessNetMessage(), nullptr);
  try {
    entrance->ProcessNetMessage()->Run(Value("x"));
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.Message().find("bad message x"), std::string::npos);
    EXPECT_NE(e.Traceback().find("FixData:1:"), std::string::npos) << e.Traceback();
  }
  // A record without a binding is a clear script error too.
  struct NoBinding {};
  EXPECT_THROW(entrance->ProcessNetMessage()->Run(Value::Box(NoBinding{})), ScriptError);
  // Both failed calls must leave the Lua stack balanced, or leftovers would build up with each
  // error.
  EXPECT_EQ(lua_gettop(entrance->Domain()->State()), 0);
}

TEST_F(Entrance, ASecondEntranceBecomesTheInstance) {
  ShipModule(PackModule(kGoodModule));
  ILEntrance* first = Start();
  ILEntrance* second = SceneObject::Create("second")->AddComponent<ILEntrance>();
  EXPECT_NE(first, second);
  // Checked without running a frame: the newest entrance takes over as soon as the component is
  // added, while the first still exists.
  EXPECT_EQ(ILEntrance::Instance(), second);
}

TEST(StaticMethod, ReusesItsArgumentArray) {
  auto domain = NewDomain();
  domain->LoadModule(R"(
    local G = class("GameEntrance")
    seen = {}
    function G.One(a) seen[#seen + 1] = tostring(a) end
    function G.Two(a, b) seen[#seen + 1] = tostring(a) .. "+" .. tostring(b) end
    function G.None() seen[#seen + 1] = "none" end
  )", "quirks");
  // The last argument fixes the length of the argument array, which lives as long as the object
  // and is refilled by each Run.
  ILStaticMethod one(domain, "GameEntrance", "One", 1);
  one.Run(Value(1));
  one.Run(Value(2));
  one.Run();  // the previous argument again
  ILStaticMethod two(domain, "GameEntrance", "Two", 2);
  two.Run(Value("a"), Value("b"));
  two.Run(Value("c"));  // only entry 0 changes
  ILStaticMethod none(domain, "GameEntrance", "None", 0);
  none.Run();
  // An array of length 0 has no entry 0, so the store throws before the script is called.
  EXPECT_THROW(none.Run(Value(1)), IndexOutOfRangeError);
  EXPECT_THROW(one.Run(Value(3), Value(4)), IndexOutOfRangeError);
  one.Run();  // entry 0 was written before the second store failed
  EXPECT_EQ(Eval(*domain, "result = table.concat(seen, ' ')"), "1 2 2 a+b c+b none 3");
  ILStaticMethod missing(domain, "GameEntrance", "Nope", 1);
  EXPECT_FALSE(missing.HasMethod());
  missing.Run(Value(1));
  // A missing method is tolerated and its Run does nothing, but a missing type already fails in
  // the constructor.
  EXPECT_THROW(ILStaticMethod(domain, "NoSuchType", "One", 1), NullReferenceError);
}

namespace {
// How other subsystems' tests stand in for the module: an entrance with its own hooks.
class CountingHook : public IStaticMethod {
 public:
  int runs = 0;
  void Run() override { ++runs; }
  void Run(const Value&) override { ++runs; }
  void Run(const Value&, const Value&) override { ++runs; }
};
class EntranceWithHooks : public ILEntrance {
 public:
  // The entrance owns the hook after the move; the returned pointer is only borrowed and is valid
  // while the entrance keeps that hook.
  CountingHook* Install() {
    auto hook = std::make_unique<CountingHook>();
    CountingHook* raw = hook.get();
    SetProcessNetMessage(std::move(hook));
    return raw;
  }
};
}  // namespace

TEST_F(Entrance, AnEntranceGivenItsHooksLoadsNoModule) {
  ShipModule(std::nullopt);
  auto* entrance = SceneObject::Create("GameEntrance")->AddComponent<EntranceWithHooks>();
  // Must come before the first frame: the entrance then finds a hook in place and starts no load.
  // With nothing shipped, an attempted load would leave the "AAAA" line checked below.
  CountingHook* hook = entrance->Install();
  for (int i = 0; i < 10; ++i) Frames().Step();
  EXPECT_EQ(ILEntrance::Instance(), entrance);
  EXPECT_EQ(entrance->Domain(), nullptr);
  EXPECT_FALSE(capture_.Contains("AAAA")) << "no load was attempted";
  ILEntrance::Instance()->ProcessNetMessage()->Run(Value(1));
  EXPECT_EQ(hook->runs, 1);
}
