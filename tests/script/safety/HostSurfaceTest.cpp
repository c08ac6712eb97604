// Hostile and careless script code against the host surface: forged type tables, host metatables,
// finalizers run by hand, nested routines and the errors a script author reads.
#include <gmock/gmock.h>

#include "platform/script/HostObjects.h"
#include "tests/script/safety/SafetyTestSupport.h"

namespace {
using HostSurface = SafetyDomain;

// The message of the error `call` raises, via pcall; "no error" when it succeeds.
std::string PcallError(ScriptDomain& domain, const std::string& call) {
  // The pcall runs inside the chunk, so an error comes back as text. Wrapping `call` in a function
  // lets it be an assignment or a `return` as well as a plain call. It is spliced into one line,
  // so a Lua line comment in it would swallow the closing `end`.
  return Eval(domain, "local ok, e = pcall(function() " + call + " end) result = ok and 'no error' or tostring(e)");
}
}  // namespace

TEST_F(HostSurface, ForgedTypeTablesAreClearErrorsEverywhereATypeIsTaken) {
  Eval(*domain, R"(
    obj = SceneObject.new("target")
    forgeries = {
      {__hostType = obj}, {__hostType = Vector3.new(1, 2, 3)}, {__hostType = 12345},
      {__hostType = "Transform", __name = "Transform"}, {__name = "Safety.Runner"},
      setmetatable({}, {__index = Text}),
    }
  )");
  const char* uses[] = {
      "obj:AddComponent(f)",
      "obj:GetComponent(f)",
      "obj:GetComponentInTree(f)",
      "JsonMapper.ToObject(f, '{}')",
      "class('Safety.Forged' .. n, f)",
      "class('Safety.ForgedIface' .. n, nil, f)",
  };
  for (const char* use : uses) {
    // The bound must match the number of entries in `forgeries`. Past the end `f` would be nil,
    // which tests a missing argument and not a forged one.
    for (int n = 1; n <= 6; ++n) {
      // `n` also goes into the class names, as in 'Safety.Forged3', so each round asks for a name
      // that no earlier round used.
      const std::string call = "local n = " + std::to_string(n) + " local f = forgeries[n] " + use;
      const std::string error = PcallError(*domain, call);
      EXPECT_NE(error, "no error") << use << " with forgery " << n;
      // The condition is true only when all three phrases are absent, so expecting false means at
      // least one must appear. A message holding just "class:" gives true && true && false, which
      // is false, and passes.
      EXPECT_EQ(error.find("bad argument #1") == std::string::npos && error.find("expected") == std::string::npos &&
                    error.find("class:") == std::string::npos,
                false)
          << use << " with forgery " << n << ": " << error;
    }
  }
  // The real class tables still work.
  EXPECT_EQ(Eval(*domain, "result = obj:AddComponent(Text) == obj:GetComponent(Text)"), "true");
}

TEST_F(HostSurface, HostMetatablesAreSealedAndBindingTablesStayTheHosts) {
  Eval(*domain, "obj = SceneObject.new('sealed') v = Vector3.new(1, 2, 3)");
  // Lua's getmetatable returns the `__metatable` field when there is one. Script code therefore
  // gets a name here and never the table whose metamethods it could change.
  EXPECT_EQ(Eval(*domain, "result = getmetatable(obj)"), "SceneObject");
  EXPECT_EQ(Eval(*domain, "result = getmetatable(v)"), "Vector3");
  EXPECT_EQ(Eval(*domain, "result = getmetatable(Transform)"), "Transform");
  // The same field makes setmetatable raise, so the class table's behaviour cannot be swapped
  // either.
  EXPECT_NE(PcallError(*domain, "setmetatable(Transform, {})"), "no error");
  // Rewriting what script classes inherit leaves host objects alone.
  Eval(*domain, "rawget(SceneObject, '__methods').SetActive = function() error('hijacked') end");
  EXPECT_EQ(PcallError(*domain, "obj:SetActive(false)"), "no error");
  // Reading the state back shows that the host's own SetActive ran, since a call that merely did
  // nothing would also have raised no error.
  EXPECT_EQ(Eval(*domain, "result = obj.activeSelf"), "false");
  // A type argument is the class table itself, not its fields.
  EXPECT_EQ(Eval(*domain, "result = rawget(Transform, '__hostType')"), "nil");
}

TEST_F(HostSurface, FinalizersAreSafeToRunTwiceAndLeaveAnUnusableObject) {
  Eval(*domain, "obj = SceneObject.new('twice') v = LoopTempInfo.GetData(1, {'a', {}}) t = UGUIEventListener.Get(obj, {1})");
  lua_State* L = domain->State();
  for (const char* name : {"obj", "v", "t"}) {
    lua_getglobal(L, name);
    // The C function ignores `__metatable`, unlike the script's getmetatable, so this reaches the
    // real metatable. The stack now holds the object at -2 and the metatable at -1.
    ASSERT_TRUE(lua_getmetatable(L, -1)) << name;
    for (int i = 0; i < 2; ++i) {
      lua_getfield(L, -1, "__gc");
      // A type may have no finalizer. The nil is then popped, which keeps the stack the same for
      // the next round.
      if (lua_isfunction(L, -1)) {
        // With the finalizer on top the object has moved to -3, and its copy becomes the one
        // argument.
        lua_pushvalue(L, -3);
        // This call is unprotected, so a finalizer must not raise, on its second run either. It
        // pops the function and the argument, leaving object and metatable as before.
        lua_call(L, 1, 0);
      } else {
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 2);
  }
  // Using them afterwards is a script error, not a use after free.
  EXPECT_NE(PcallError(*domain, "return obj.name"), "no error");
  EXPECT_NE(PcallError(*domain, "return v.data[1]"), "no error");
  EXPECT_NE(PcallError(*domain, "return t.parameter"), "no error");
  // The globals still hold all three objects, so these full collections have to walk over values
  // that are already finalized.
  Eval(*domain, "collectgarbage() collectgarbage()");
}

TEST_F(HostSurface, RoutinesStartRoutinesOfTheirOwn) {
  Eval(*domain, R"(
    trail = {}
    runner:Run(function()
      trail[#trail + 1] = "outer"
      runner:Run(function()
        trail[#trail + 1] = "inner"
        coroutine.yield()
        trail[#trail + 1] = "inner again"
      end)
      coroutine.yield()
      trail[#trail + 1] = "outer again"
    end)
  )");
  // No frame has run yet: each routine runs up to its first yield inside the Run call that starts
  // it, the inner one while the outer is still running.
  EXPECT_EQ(Eval(*domain, "result = table.concat(trail, ', ')"), "outer, inner");
  test.Step();
  test.Step();
  // The inner routine yielded first, yet the outer one resumes first, so the expected order is
  // that of starting and not of yielding.
  EXPECT_EQ(Eval(*domain, "result = table.concat(trail, ', ')"), "outer, inner, outer again, inner again");
}

TEST_F(HostSurface, ADestroyedObjectIsUsableForTheRestOfTheFrameAndDestroyedAtItsEnd) {
  // Destroy is asked for twice within one frame, for an object and for a component, because the
  // second request must be harmless while the first is still pending.
  Eval(*domain, R"(
    holder = SceneObject.new('holder')
    kids = {}
    for i = 1, 3 do kids[i] = SceneObject.new('k' .. i, holder.transform) end
    UGUITools.DestroyChildren(holder.transform)
    lone = SceneObject.new('lone')
    SceneObject.Destroy(lone)
    SceneObject.Destroy(lone)
    label = holder:AddComponent(Text)
    UGUITools.Destroy(label)
    UGUITools.Destroy(label)
  )");
  // Each expression is read twice, before and after the frame ends. Children leave their parent at
  // once (childCount is 0 and parent is nil), while their own members stay readable until the
  // step.
  const struct {
    const char* expression;
    const char* sameFrame;
    const char* nextFrame;
  } cases[] = {
      {"holder.transform.childCount", "0", "0"},
      {"kids[1].name", "k1", "attempt to read member 'name' of a destroyed SceneObject"},
      {"tostring(kids[2].transform.parent)", "nil", "attempt to read member 'transform' of a destroyed SceneObject"},
      {"tostring(lone)", "SceneObject", "SceneObject (destroyed)"},
      {"tostring(UGUITools.GetActive(kids[3]))", "true", "false"},
      {"tostring(UGUITools.IsActive(label))", "true", "false"},
      {"tostring(holder:GetComponent(Text) == label)", "true", "false"},
  };
  // An error becomes text like any value, so one table can expect "k1" in one frame and an error
  // message in the next.
  const auto read = [&](const char* expression) {
    return Eval(*domain, std::string("local ok, v = pcall(function() return ") + expression +
                             " end) result = tostring(v)");
  };
  for (const auto& c : cases) EXPECT_THAT(read(c.expression), ::testing::HasSubstr(c.sameFrame)) << c.expression;
  // The substring check above cannot tell these apart, because "SceneObject (destroyed)" also
  // contains "SceneObject".
  EXPECT_THAT(read("tostring(lone)"), ::testing::Not(::testing::HasSubstr("destroyed")));
  test.Step();
  for (const auto& c : cases) EXPECT_THAT(read(c.expression), ::testing::HasSubstr(c.nextFrame)) << c.expression;
  // Gone now: the helpers take it for missing, as nil, and destroying it again does nothing.
  EXPECT_EQ(PcallError(*domain, "UGUITools.Destroy(lone) UGUITools.DestroyImmediate(label) UGUITools.DestroyChildren(lone)"),
            "no error");
  EXPECT_EQ(read("UGUITools.GetTypeName(lone)"), "Null");
  EXPECT_EQ(read("UGUITools.IsChild(holder.transform, label)"), "false");
  EXPECT_EQ(read("UGUITools.FindInParents(lone, Text)"), "nil");
  EXPECT_EQ(read("UGUITools.AddChild(lone).transform.parent"), "nil") << "a missing parent gives a root object";
  test.Step();
}

TEST_F(HostSurface, ErrorsSayWhatIsWrongAndWhere) {
  // `parent` is taken before the destruction, because reading `gone.transform` afterwards would
  // itself be the error. The step is needed too, as the object stays usable until the frame ends.
  Eval(*domain, "gone = SceneObject.new('gone') parent = gone.transform SceneObject.Destroy(gone)");
  test.Step();
  // The argument numbers follow the form of the call. In an assignment the object is #1 and the
  // value #2, while a method call does not count self, so the 42 that Run hands on to StartRoutine
  // is #1.
  const struct {
    const char* call;
    const char* says;
  } cases[] = {
      {"SceneObject.new('child', parent)", "bad argument #2 to 'SceneObject.new' (the object has been destroyed)"},
      {"SceneObject.new('x'):AddComponent(ButtonWithParams).interactable = 'yes'", "bad argument #2 to 'Selectable.interactable' (boolean expected, got string)"},
      {"runner:Run(42)", "bad argument #1 to 'StartRoutine' (function expected, got number)"},
      {"runner.StartRoutine(Safety.Runner.new(), function() end)", "self is not a script component instance"},
      {"SceneObject.new('t'):AddComponent(Transform)", "a scene object has exactly one transform"},
      {"SceneObject.new('t'):AddComponent(RectTransform)", "a scene object has exactly one transform"},
      {"SceneObject.new('t'):AddComponent(Component)", "'Component' is an abstract base class"},
      {"SceneObject.new('t'):AddComponent(Graphic)", "'Graphic' is an abstract base class"},
  };
  for (const auto& c : cases) {
    const std::string error = PcallError(*domain, c.call);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.call << " said: " << error;
  }
  // Adding a Text must not bring a second transform with it, which would make the count 2.
  EXPECT_EQ(Eval(*domain, "local o = SceneObject.new('one') o:AddComponent(Text) result = #o:GetComponentsInTree(Transform)"),
            "1");
}

TEST_F(HostSurface, ARedefinedOverrideTakesEffectOnTheNextCall) {
  // `order` is created once and kept through all the redefinitions, so each change must reach an
  // existing instance through its class.
  Eval(*domain, R"(
    local Order = class("Safety.Order", nil, IComparer)
    function Order:Compare(x, y) return x - y end
    order = Order.new()
    list = {3, 1, 2}
  )");
  EXPECT_EQ(Eval(*domain, "Collections.Sort(list, order) result = table.concat(list, ',')"), "1,2,3");
  // The class was a local of the first chunk, so later chunks reach it as Safety.Order. With y -
  // x, comparing 3 and 2 gives -1, which puts 3 first.
  EXPECT_EQ(Eval(*domain, "function Safety.Order:Compare(x, y) return y - x end "
                          "result = table.concat(Collections.Sort(list, order), ',')"),
            "3,2,1");
  // Plain assignment with a written-out self must work like the colon form.
  EXPECT_EQ(Eval(*domain, "Safety.Order.Compare = function(self, x, y) return x - y end "
                          "result = table.concat(Collections.Sort(list, order), ',')"),
            "1,2,3");
  // A comparer that fails half-way leaves the list as it was.
  EXPECT_EQ(Eval(*domain, "function Safety.Order:Compare(x, y) if x == 2 or y == 2 then error('no') end return x - y end "
                          "local ok = pcall(Collections.Sort, list, order) result = tostring(ok) .. table.concat(list, ',')"),
            "false1,2,3");
}
