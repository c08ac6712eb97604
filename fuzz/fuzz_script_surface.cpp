// Drives the bound script API from generated Lua: random members of random bound classes (read
// from the binding table, the source `shell-tool lua-api` uses too) with random arguments of every
// kind (nil, numbers, huge strings, tables, forged type tables, destroyed objects, functions that
// error or yield), at top level, inside script routines and wrapped coroutines, with collection
// steps, manual finalizer attempts, destroys and frames between calls; also finalizers set on
// tables, message handlers that loop, lists whose __len lies, huge counts, empty-string repeats and
// chains of nested closes, with the domain closed while the engine still runs. Script errors are
// expected; a crash, a hang, a sanitizer report or a C++ exception other than a script error is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/ScriptDomain.h"
#include "script/ILEntrance.h"
#include "ui/UIWidgetTypes.h"

namespace {

// Classes whose members reach the network, the asset service or the device host: not script
// surface a fuzzer may drive on a developer machine.
const std::set<std::string> kLeftOut = {"CNetwork", "COutLogManager", "HttpRequestLocalMgr", "CVersionMgr", "Assets",
                                        "AndroidFunc", "SpriteAtlasLoad", "TemplateLoad", "App"};

struct Member {
  std::string className;
  std::string name;
  ScriptMember::Kind kind;
  int parameterCount;
};

const std::vector<Member>& Members() {
  static const std::vector<Member> members = [] {
    std::vector<Member> out;
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
      const ScriptFacet& facet = type->Script();
      if (facet.shape == ScriptFacet::Shape::None || facet.shape == ScriptFacet::Shape::Enumeration) continue;
      if (kLeftOut.count(type->Name()) != 0) continue;
      for (const ScriptMember& m : facet.members) out.push_back({type->Name(), m.name, m.kind, m.parameterCount});
    }
    return out;
  }();
  return members;
}

// The Lua side: a pool of values the generated steps pick from and add to.
constexpr const char* kPrelude = R"lua(
local F = class("Fuzz.Runner")
function F:Run(fn) self:StartRoutine(fn) end
local holder = SceneObject.new("fuzz")
runner = holder:AddComponent(Fuzz.Runner)
local Sub = class("Fuzz.Failure", Exception)
function Sub:Message() return "fuzz" end
local Cmp = class("Fuzz.Cmp", nil, IComparer)
function Cmp:Compare(a, b) return 0 end
function classOf(name)
  local t = _G
  for part in string.gmatch(name, "[^.]+") do t = t and rawget(t, part) end
  return t
end
local gone = SceneObject.new("gone")
local goneText = gone:AddComponent(Text)
SceneObject.Destroy(gone)
pool = {
  nil, true, 0, -1, 7, 2^53, -2^63, 0.5, 1/0, -1/0, 0/0, "", "x", string.rep("y", 70000),
  {}, {1, 2, 3}, {a = {b = {}}}, {__hostType = holder}, {__hostType = 12}, {__name = "Fuzz.Runner"},
  setmetatable({}, {__index = function() error("index") end}),
  function() error("callback error") end, function() coroutine.yield() end, function(...) return ... end,
  holder, runner, gone, goneText, Vector3.new(1, 2, 3), Color.new(1, 0, 0, 1), Sub.new(), Cmp.new(),
  SceneObject, Text, Transform, Component, Vector3, Exception,
  2^31 - 1, 1 << 40, math.maxinteger, setmetatable({}, {__len = function() return 1 << 40 end}),
  setmetatable({1}, {__len = function() return -3 end}),
}
poolSize = 43
function pick(i) return pool[(i % poolSize) + 1] end
function keep(v) if v ~= nil then poolSize = poolSize + 1 pool[poolSize] = v end end
-- A chain of n coroutines, each with a pending <close> that closes the one before it.
function closeChain(n)
  local prev
  for i = 1, n do
    local p = prev
    local co = coroutine.create(function()
      local x <close> = setmetatable({}, {__close = function() if p then assert(coroutine.close(p)) end end})
      coroutine.yield()
    end)
    coroutine.resume(co)
    prev = co
  end
  keep(prev)
  return coroutine.close(prev)
end
function tryGc(v)
  local mt = getmetatable(v)
  if type(mt) == "table" and type(rawget(mt, "__gc")) == "function" then pcall(rawget(mt, "__gc"), v) end
end
)lua";

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Word() { return Byte() | (Byte() << 8); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string Args(Reader& in, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += ", pick(" + std::to_string(in.Byte()) + ")";
  return out;
}

// One step of generated Lua, each in its own pcall.
std::string Step(Reader& in) {
  const std::vector<Member>& members = Members();
  const unsigned op = in.Byte() % 18;
  if (op <= 5) {
    const Member& m = members[in.Word() % members.size()];
    const int count = std::max(0, m.parameterCount + static_cast<int>(in.Byte() % 3) - 1);
    const std::string cls = "classOf('" + m.className + "')";
    const std::string name = "'" + m.name + "'";
    switch (m.kind) {
      case ScriptMember::Kind::Static:
        return "keep((" + cls + ")[" + name + "](" + Args(in, count).substr(count > 0 ? 2 : 0) + "))";
      case ScriptMember::Kind::StaticGetter: return "keep((" + cls + ")[" + name + "])";
      case ScriptMember::Kind::StaticSetter: return "(" + cls + ")[" + name + "] = pick(" + std::to_string(in.Byte()) + ")";
      case ScriptMember::Kind::Method:
        // Through the class's methods: any receiver reaches the host function's own checks.
        return "keep(rawget(" + cls + ", '__methods')[" + name + "](pick(" + std::to_string(in.Byte()) + ")" +
               Args(in, count) + "))";
      case ScriptMember::Kind::Getter: return "keep(pick(" + std::to_string(in.Byte()) + ")[" + name + "])";
      case ScriptMember::Kind::Setter:
        return "pick(" + std::to_string(in.Byte()) + ")[" + name + "] = pick(" + std::to_string(in.Byte()) + ")";
    }
  }
  const std::string v = "pick(" + std::to_string(in.Byte()) + ")";
  switch (op) {
    case 6: return "collectgarbage('step', " + std::to_string(in.Byte()) + ")";
    case 7: return "tryGc(" + v + ")";
    case 8: return "SceneObject.Destroy(" + v + ")";
    case 9: return "keep(SceneObject.new('made'):AddComponent(" + v + "))";
    case 10: return "keep(JsonMapper.ToObject(" + v + ", '{\"a\":1}'))";
    case 12: return "keep(setmetatable({}, {__gc = function() SceneObject.new('late'):AddComponent(Transform) end}))";
    case 13: return "xpcall(error, function(e) while true do end end, " + v + ")";
    case 14: return "xpcall(function() while true do end end, function(e) return " + v + " end)";
    case 15: return "closeChain(" + std::to_string(in.Word() % 400) + ")";
    // Empty-string repeats whose counts finish: the library's own loop runs without Lua instructions.
    case 16: return "keep(string.rep('', " + std::to_string(in.Word() << 6) + ", pick(" + std::to_string(in.Byte()) + ") and ''))";
    case 17: return "keep(Collections.Sort(" + v + ", nil))";
    default: return "collectgarbage()";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (Log::SetConsoleOutput(nullptr), UIWidgetTypes::RegisterAll(), true);
  (void)quiet;
  auto clock = std::make_unique<ManualClock>();
  ManualClock& time = *clock;
  Engine engine(std::move(clock));
  auto domain = ScriptDomain::Create();
  ILEntrance::RegisterHostApi(*domain);
  // Short enough for the runaway steps to end fast; a step stopped early is one more script error.
  domain->SetCallLimit(0.05);
  domain->SetMemoryLimit(domain->MemoryUsed() + 64 * 1024 * 1024);
  domain->LoadModule(kPrelude, "fuzz prelude");
  // Destroys take effect at the end of the frame: one frame makes the prelude's "gone" destroyed.
  time.Advance(0.02);
  engine.RunFrame();
  Reader in(data, size);
  int steps = 0;
  while (in.More() && steps < 64) {
    // A batch of steps at top level, in a routine or in a wrapped coroutine, then a frame.
    const unsigned where = in.Byte() % 3;
    std::string body;
    for (int i = 0; i < 4 && in.More(); ++i, ++steps) body += "pcall(function() " + Step(in) + " end)\n";
    std::string chunk;
    if (where == 0) chunk = body;
    else if (where == 1) chunk = "runner:Run(function()\n" + body + "coroutine.yield()\n" + body + "end)";
    else chunk = "pcall(coroutine.wrap(function()\n" + body + "end))";
    static const bool print = std::getenv("FUZZ_PRINT_LUA") != nullptr;
    if (print) std::fprintf(stderr, "-- chunk\n%s\n", chunk.c_str());
    try {
      domain->LoadModule(chunk, "fuzz");
    } catch (const ScriptError&) {
      // Script errors are the expected answer to bad calls.
    }
    time.Advance(0.02);
    engine.RunFrame();
  }
  return 0;
}
