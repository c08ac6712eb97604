// The script host's call paths, each against a baseline measured in the same run:
//
//   BM_HookRun / BM_HookRawLua        ProcessNetMessage->Run(msg) with a 64-byte message record,
//                                     against the same call through a registry reference and
//                                     lua_pcall, the record pushed with the Lua C API alone (a
//                                     userdata copy with its own metatable), same script function
//   BM_BoundMethod / BM_RawCFunction  a bound host method of a class with properties called from
//                                     Lua (obj:Add(1) in a Lua loop), against a raw lua_CFunction
//                                     doing the same work
//   BM_ImageOverride / BM_RawOverride a script override of one of the image's members called by
//                                     C++ through the adapter, against a direct raw Lua call
//   BM_ImageNoOverride / BM_Virtual   the adapter when the member is not overridden, against a
//                                     plain C++ virtual call of the same member
//
//   BM_LuaLoopWatched / BM_LuaLoopUnlimited, / BM_LuaLoopPlain
//                                     a plain Lua loop called by the host in a domain with the
//                                     default script-call-limit, against a domain without one and
//                                     a bare lua_State
//   BM_BoundMethodWatched / BM_BoundMethod  the bound-method loop with and without the limit
//
// The ratios are printed at the end (lower is better; aims 1.3, 1.5, 1.5, 3, 1.05, 1.05, 1.05).
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "bench/RatioReporter.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/script/Bind.h"
#include "platform/script/HostObjects.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "script/DelegateRegistrations.h"
#include "script/ILEntrance.h"
#include "script/ILStaticMethod.h"
#include "script/adapters/ImageAdapter.h"
#include "script/adapters/InheritanceAdapters.h"
#include "script/bindings/BindingTable.h"

namespace {
// Shaped like the connection's message: an id and a body.
struct BenchMessage {
  int messageID = 0;
  Bytes messageBody;
};

class Counter : public Component {
  SHELL_OBJECT_TYPE(Counter)

 public:
  long long total = 0;
  long long Add(int v) { return total += v; }
};
}  // namespace

SHELL_SCRIPT_VALUE_TYPE(BenchMessage, "BenchMessage");

namespace {
long long CounterTotal(const Counter& c) { return c.total; }

// The raw baseline's message: a userdata with a copy of the record and a metatable of its own.
int RawMessageIndex(lua_State* L) {
  const auto* message = static_cast<const BenchMessage*>(luaL_checkudata(L, 1, "RawBenchMessage"));
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "messageID") == 0) {
    lua_pushinteger(L, message->messageID);
  } else if (std::strcmp(key, "messageBody") == 0) {
    lua_pushlstring(L, reinterpret_cast<const char*>(message->messageBody.data.data()), message->messageBody.data.size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}
int RawMessageCollect(lua_State* L) {
  static_cast<BenchMessage*>(luaL_checkudata(L, 1, "RawBenchMessage"))->~BenchMessage();
  return 0;
}
}  // namespace

const TypeInfo& Counter::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Counter, Component>("Counter").Done();
  return type;
}

namespace {
struct World {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(std::make_unique<ManualClock>());
  std::shared_ptr<ScriptDomain> domain;
  Counter* counter = nullptr;
  ImageAdapterObject* image = nullptr;
  Image* plainImage = nullptr;
  int rawFunctionRef = -1, rawInstanceRef = -1, rawOverrideRef = -1;
  Value message = Value::Box(BenchMessage{7, Bytes{std::vector<std::uint8_t>(64, 0x2a)}});

  World() {
    ScriptBinding<BenchMessage>()
        .Field<&BenchMessage::messageID>("messageID")
        .Field<&BenchMessage::messageBody>("messageBody");
    // A class with properties, like Transform and SceneObject: its members are found through the
    // __index closure that also serves the properties.
    ScriptBinding<Counter>().Method<&Counter::Add>("Add").Property<&CounterTotal>("total");
    domain = ScriptDomain::Create();
    ScriptMethod chunk = domain->CompileModule(R"(
      local G = class("GameEntrance")
      function G.ProcessNetwork(msg) local id = msg.messageID end
      function CallBound(obj, n) for i = 1, n do obj:Add(1) end end
      function CallRaw(obj, n) for i = 1, n do obj:Add(1) end end
      Bar = class("Bench.Bar", Image)
      function Bar:preferredWidth() return 42.5 end
    )", "bench");
    ILEntrance::SetupRedirections(*domain);
    RegisterInheritanceAdapters(*domain);
    RegisterDelegates(*domain);
    InstallBindingTable(*domain);
    domain->Invoke(chunk, {});
    SceneObject* canvas = SceneObject::CreateWith<RectTransform>("canvas");
    canvas->AddComponent<Canvas>();
    counter = canvas->AddComponent<Counter>();
    SceneObject* holder = SceneObject::CreateWith<RectTransform>("bar", &canvas->transform());
    lua_State* L = domain->State();
    script_host::PushObject(L, holder);
    lua_setglobal(L, "holder");
    domain->LoadModule("bar = holder:AddComponent(Bench.Bar)", "bench-add");
    image = holder->GetComponent<ImageAdapterObject>();
    plainImage = SceneObject::CreateWith<RectTransform>("plain", &canvas->transform())->AddComponent<Image>();
    lua_getglobal(L, "GameEntrance");
    lua_getfield(L, -1, "ProcessNetwork");
    rawFunctionRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    lua_getglobal(L, "bar");
    lua_pushvalue(L, -1);
    rawInstanceRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "preferredWidth");
    rawOverrideRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_HookRun(benchmark::State& state) {
  World& w = TheWorld();
  ILStaticMethod hook(w.domain, "GameEntrance", "ProcessNetwork", 1);
  for (auto _ : state) hook.Run(w.message);
}
BENCHMARK(BM_HookRun);

void BM_HookRawLua(benchmark::State& state) {
  World& w = TheWorld();
  lua_State* L = w.domain->State();
  const BenchMessage& record = *w.message.RecordAs<BenchMessage>();
  if (luaL_newmetatable(L, "RawBenchMessage")) {
    lua_pushcfunction(L, RawMessageIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, RawMessageCollect);
    lua_setfield(L, -2, "__gc");
  }
  lua_pop(L, 1);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, w.rawFunctionRef);
    // Pushed with the Lua C API alone: a copy of the record in a userdata with its metatable.
    new (lua_newuserdatauv(L, sizeof(BenchMessage), 0)) BenchMessage(record);
    luaL_setmetatable(L, "RawBenchMessage");
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  }
}
BENCHMARK(BM_HookRawLua);

constexpr int kCalls = 1000;

void BM_BoundMethod(benchmark::State& state) {
  World& w = TheWorld();
  lua_State* L = w.domain->State();
  for (auto _ : state) {
    lua_getglobal(L, "CallBound");
    script_host::PushObject(L, w.counter);
    lua_pushinteger(L, kCalls);
    w.domain->ProtectedCall(2, 0);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BoundMethod);

// The baseline: a userdata holding a plain pointer, a metatable whose __index is a table of raw
// C functions, and a C function that checks its receiver and does the same addition.
int RawAdd(lua_State* L) {
  auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
  lua_pushinteger(L, counter->Add(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}

void BM_RawCFunction(benchmark::State& state) {
  World& w = TheWorld();
  lua_State* L = w.domain->State();
  *static_cast<Counter**>(lua_newuserdatauv(L, sizeof(Counter*), 0)) = w.counter;
  if (luaL_newmetatable(L, "RawCounter")) {
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
  }
  lua_setmetatable(L, -2);
  const int raw = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_getglobal(L, "CallRaw");
    lua_rawgeti(L, LUA_REGISTRYINDEX, raw);
    lua_pushinteger(L, kCalls);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  }
  luaL_unref(L, LUA_REGISTRYINDEX, raw);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RawCFunction);

// The adapter paths reach the member through the interface pointer the way layout code does,
// hidden from the optimiser like the virtual baseline's, so neither call can be devirtualised.
void BM_ImageOverride(benchmark::State& state) {
  ILayoutElement* element = TheWorld().image;
  benchmark::DoNotOptimize(element);
  for (auto _ : state) benchmark::DoNotOptimize(element->preferredWidth());
}
BENCHMARK(BM_ImageOverride);

void BM_RawOverride(benchmark::State& state) {
  World& w = TheWorld();
  lua_State* L = w.domain->State();
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, w.rawOverrideRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, w.rawInstanceRef);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    benchmark::DoNotOptimize(static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 1);
  }
}
BENCHMARK(BM_RawOverride);

void BM_ImageNoOverride(benchmark::State& state) {
  ILayoutElement* element = TheWorld().image;
  benchmark::DoNotOptimize(element);
  for (auto _ : state) benchmark::DoNotOptimize(element->flexibleWidth());
}
BENCHMARK(BM_ImageNoOverride);

void BM_Virtual(benchmark::State& state) {
  ILayoutElement* element = TheWorld().plainImage;
  benchmark::DoNotOptimize(element);
  for (auto _ : state) benchmark::DoNotOptimize(element->flexibleWidth());
}
BENCHMARK(BM_Virtual);
// What the watchdog costs plain Lua code: the same loop called by the host in a domain with the
// default script-call-limit (5 s), against a domain without a limit and a bare state.
void LuaLoop(benchmark::State& state, double limit) {
  auto domain = ScriptDomain::Create();
  domain->SetCallLimit(limit);
  domain->LoadModule("function Loop(n) local t = 0 for i = 1, n do t = t + i % 7 end return t end", "loop");
  lua_State* L = domain->State();
  for (auto _ : state) {
    lua_getglobal(L, "Loop");
    lua_pushinteger(L, kCalls);
    domain->ProtectedCall(1, 1);
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_LuaLoopWatched(benchmark::State& state) { LuaLoop(state, 5.0); }
BENCHMARK(BM_LuaLoopWatched);
void BM_LuaLoopUnlimited(benchmark::State& state) { LuaLoop(state, 0); }
BENCHMARK(BM_LuaLoopUnlimited);
void BM_LuaLoopPlain(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_dostring(L, "function Loop(n) local t = 0 for i = 1, n do t = t + i % 7 end return t end");
  for (auto _ : state) {
    lua_getglobal(L, "Loop");
    lua_pushinteger(L, kCalls);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_LuaLoopPlain);
// Bound calls with the watchdog on: BM_BoundMethod's loop with the default limit set.
void BM_BoundMethodWatched(benchmark::State& state) {
  World& w = TheWorld();
  w.domain->SetCallLimit(5.0);
  BM_BoundMethod(state);
  w.domain->SetCallLimit(0);
}
BENCHMARK(BM_BoundMethodWatched);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(benchmark::ConsoleReporter::OO_Defaults);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* subject;
    const char* baseline;
    double aim;
  } ratios[] = {{"BM_HookRun", "BM_HookRawLua", 1.3},
                {"BM_BoundMethod", "BM_RawCFunction", 1.5},
                {"BM_ImageOverride", "BM_RawOverride", 1.5},
                {"BM_ImageNoOverride", "BM_Virtual", 3.0},
                {"BM_LuaLoopWatched", "BM_LuaLoopUnlimited", 1.05},
                {"BM_LuaLoopWatched", "BM_LuaLoopPlain", 1.05},
                {"BM_BoundMethodWatched", "BM_BoundMethod", 1.05}};
  for (const auto& r : ratios) {
    const double subject = reporter.Mean(r.subject), base = reporter.Mean(r.baseline);
    if (subject > 0 && base > 0) {
      std::printf("ratio %s / %s: %.2f (aim <= %.2f)\n", r.subject, r.baseline, subject / base, r.aim);
    }
  }
  benchmark::Shutdown();
  return 0;
}
