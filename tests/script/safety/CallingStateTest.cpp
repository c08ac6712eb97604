// Host code works on the Lua state it was called with: the same script gives the same results at
// top level, inside a script routine and inside a wrapped coroutine, over every kind of binding.
#include "platform/script/Guarded.h"
#include "tests/script/safety/SafetyTestSupport.h"

namespace {
// Loads the script classes that the probes use as Safety.Echo, Safety.Failure and Safety.ByValue.
// Each gives host code something to call back into: a message handler that keeps its argument, an
// overridden exception message and a comparer.
struct CallingState : SafetyDomain {
  void SetUp() override {
    // The base class's set-up comes first, before the domain is used to load the module.
    SafetyDomain::SetUp();
    domain->LoadModule(R"(
      local Echo = class("Safety.Echo")
      function Echo:Ping(v) self.last = v end
      local Failure = class("Safety.Failure", Exception)
      function Failure:Message() return "boom " .. tostring(self.code) end
      local ByValue = class("Safety.ByValue", nil, IComparer)
      function ByValue:Compare(x, y) return x < y and -1 or (x > y and 1 or 0) end
    )", "classes");
  }
};

// Each entry runs in a fresh function body; `note` collects what it sees into `result`.
const struct {
  const char* kind;
  const char* code;
  // A null pointer means that no fixed text is expected; such a probe is still compared between
  // the three ways of running it.
  const char* expected;
} kProbes[] = {
    {"values", "local v = Vector3.new(1, 2, 3) + Vector3.new(1, 1, 1) result = v.x + v.y + v.z", "9.0"},
    {"objects", "local o = SceneObject.new('probe') o.name = 'renamed' result = o.name .. tostring(o.transform ~= nil)",
     "renamedtrue"},
    {"any-object field, table",
     "local b = SceneObject.new('b'):AddComponent(ButtonWithParams) b.param = {k = 7} result = b.param.k", "7"},
    {"any-object field, object",
     "local o = SceneObject.new('b') local b = o:AddComponent(ButtonWithParams) b.param = o result = b.param == o",
     "true"},
    {"any-object field, function",
     "local b = SceneObject.new('b'):AddComponent(ButtonWithParams) local f = function() return 5 end "
     "b.param = f result = b.param == f and b.param()",
     "5"},
    {"any-object field read many times",
     "local b = SceneObject.new('b'):AddComponent(ButtonWithParams) local sum = 0 "
     "for i = 1, 100 do b.param = {i = i} sum = sum + b.param.i end result = sum",
     "5050"},
    {"record with any-object data",
     "local o = SceneObject.new('d') local info = LoopTempInfo.GetData(3, {'a', o, 5}) "
     "result = info.index .. info.data[1] .. tostring(info.data[2] == o) .. info.data[3]",
     "3atrue5"},
    {"listener parameter",
     "local o = SceneObject.new('l') local l = UGUIEventListener.Get(o, {tag = 'p'}) "
     "l.onClick = function(go) end result = l.parameter.tag .. tostring(l.onClick)",
     "ptrue"},
    {"functions as UI actions",
     "local b = SceneObject.new('b'):AddComponent(Button) local got "
     "b.onClick:AddListener(function() got = 'clicked' end) b.onClick:Invoke() result = got",
     "clicked"},
    {"message arguments to a script component",
     "local o = SceneObject.new('m') local e = o:AddComponent(Safety.Echo) o:SendMessage('Ping', {n = 4}) "
     "result = e.last.n .. tostring(o:GetComponent(Safety.Echo) == e)",
     "4true"},
    {"adapter from a script exception class",
     "local e = Safety.Failure.new() e.code = 3 result = ExceptionReporter.Describe(e):match('boom 3') or "
     "ExceptionReporter.Describe(e)",
     "boom 3"},
    {"comparer adapter called back by host code",
     "result = table.concat(Collections.Sort({3, 1, 2}, Safety.ByValue.new()), ',')", "1,2,3"},
    {"device host argument list",
     "local ok = pcall(function() AndroidFunc.new():CallAndroidMethod('noSuchMethod', {1, 'two', {}}) end) "
     "result = 'called'",
     "called"},
    {"animator clip events with a parameter",
     "local a = SceneObject.new('a'):AddComponent(Animator) "
     "a:AddState('idle', 1, true, {{time = 0, functionName = 'Ping', parameter = {n = 9}}}) result = a.CurrentState",
     nullptr},
};
}  // namespace

// The top-level run is the reference. It is checked against the written text where there is one,
// and the routine and the wrapped coroutine are then checked against it, so a binding that works
// on the wrong Lua stack shows up as a difference. For the values probe the sum is (2, 3, 4),
// whose parts add up to "9.0". Each probe runs three times in one domain, so it must not depend on
// being the first.
TEST_F(CallingState, EveryBindingGivesTheSameResultsAtTopLevelInRoutinesAndWrappedCoroutines) {
  for (const auto& probe : kProbes) {
    const std::string top = RunIn("top", probe.code);
    // Comparing a std::string with a null const char* is undefined, so the probe without a text
    // must skip this check.
    if (probe.expected != nullptr) {
      EXPECT_EQ(top, probe.expected) << probe.kind;
    }
    EXPECT_EQ(RunIn("routine", probe.code), top) << probe.kind << " in a routine";
    EXPECT_EQ(RunIn("wrap", probe.code), top) << probe.kind << " in a wrapped coroutine";
  }
}

TEST_F(CallingState, ErrorsRaisedInsideACoroutineStayInsideIt) {
  // A host error inside a wrapped coroutine reaches the pcall around it; the domain goes on.
  EXPECT_EQ(RunIn("top", "local ok, e = pcall(coroutine.wrap(function() "
                         "SceneObject.new('x'):AddComponent(ButtonWithParams).param = nil "
                         "return Vector3.new('no') end)) result = tostring(ok)"),
            "false");
  // coroutine.resume returns the failure as false and a message. Matching 'inner' drops the
  // position in front of the message, which would differ with the chunk.
  EXPECT_EQ(RunIn("routine", "local co = coroutine.create(function() error('inner') end) "
                             "local ok, e = coroutine.resume(co) result = tostring(ok) .. ' ' .. e:match('inner')"),
            "false inner");
}

namespace {
// Host code that wrongly takes the main state while called from a coroutine.
int TakesTheMainState(lua_State* L) {
  // The lambda's own L hides the outer one, so the body works on the state that Guarded hands it.
  // The 1 it returns is the number of Lua results.
  return script_host::Guarded(L, [](lua_State* L) {
    // Inside a coroutine L is that coroutine's thread, while State() stands for the domain's main
    // state, so the two are equal only at top level.
    lua_pushboolean(L, ScriptDomain::From(L).State() == L ? 1 : 0);
    return 1;
  });
}
}  // namespace

TEST_F(CallingState, DebugBuildsCatchHostCodeThatTakesTheMainStateInsideACoroutine) {
  lua_register(domain->State(), "takesTheMainState", &TakesTheMainState);
  // At top level both states are the same, so the check must stay silent here; this comes before
  // the case that is meant to trip it.
  EXPECT_EQ(Eval(*domain, "result = takesTheMainState()"), "true");
  // In a debug build the statement runs in a child process that must die with this message, so the
  // test itself goes on. With NDEBUG defined the macro just runs the statement and expects no
  // death.
  EXPECT_DEBUG_DEATH(Eval(*domain, "result = coroutine.wrap(takesTheMainState)()"), "other than the one it was called with");
}
