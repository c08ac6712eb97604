// The script domain: safe libraries, classes and type lookup, method lookup, protected calls,
// redirections and the time limit.
#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/script/LuaStack.h"
#include "tests/support/ScriptTestSupport.h"

TEST(ScriptDomain, OnlyTheSafeLibrariesAreOpen) {
  auto domain = NewDomain();
  // Each expression is wrapped in tostring, so an absent function reads as the text "nil". The os
  // and debug tables themselves exist, with only some of their functions; the type(...) rows guard
  // against removing too much.
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"io", "nil"},
      {"require", "nil"},
      {"package", "nil"},
      {"dofile", "nil"},
      {"loadfile", "nil"},
      {"os.execute", "nil"},
      {"os.getenv", "nil"},
      {"os.remove", "nil"},
      {"debug.getinfo", "nil"},
      {"debug.sethook", "nil"},
      {"type(os.time)", "function"},
      {"type(os.clock)", "function"},
      {"type(os.date)", "function"},
      {"type(debug.traceback)", "function"},
      {"type(string.format)", "function"},
      {"type(table.concat)", "function"},
      {"type(math.floor)", "function"},
      {"type(utf8.char)", "function"},
      {"type(coroutine.wrap)", "function"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(*domain, std::string("result = tostring(") + c.expression + ")"), c.expected) << c.expression;
  }
}

TEST(ScriptDomain, LoadTakesTextOnly) {
  auto domain = NewDomain();
  EXPECT_EQ(Eval(*domain, "result = load('return 1 + 2')()"), "3");
  // A refused load raises no error: it returns nil and a message, and the script joins both into
  // one result.
  EXPECT_EQ(Eval(*domain, "local f, err = load(string.dump(function() return 1 end)) result = tostring(f) .. ' ' .. err"),
            "nil attempt to load a binary chunk (mode is 't')");
  // A binary module is refused unless the caller allows it (a verified module).
  lua_State* L = domain->State();
  // This only compiles the chunk and leaves the function on the stack for lua_dump; marker is not
  // set until the module is loaded below.
  luaL_loadstring(L, "marker = 42");
  std::string binary;
  lua_dump(L, [](lua_State*, const void* p, size_t sz, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
    // Returning 0 tells lua_dump to go on; any other value would stop it. The final argument 1
    // strips debug information from the binary.
    return 0;
  }, &binary, 1);
  // lua_dump leaves the function on the stack, so it has to be popped here.
  lua_pop(L, 1);
  EXPECT_THROW(domain->LoadModule(binary, "bin"), ScriptError);
  domain->LoadModule(binary, "bin", true);
  EXPECT_EQ(Eval(*domain, "result = marker"), "42");
}

TEST(ScriptDomain, ClassesAreFoundByFullNameWithDottedGlobals) {
  auto domain = NewDomain();
  // Ping and Run are defined with a dot and take only the parameters written. Hello and Step use a
  // colon, which adds a hidden self. Entry derives from Base, so lookups on it can reach both
  // classes.
  domain->LoadModule(R"(
    local Base = class("Game.Base")
    function Base.Ping(a) return a end
    function Base:Hello(a, b) end
    local Entry = class("Game.UI.Entry", Base)
    function Entry.Run() end
    function Entry:Step(a) end
    class("GameEntrance")
  )", "classes");
  EXPECT_EQ(Eval(*domain, "result = Game.UI.Entry.__name"), "Game.UI.Entry");
  const ScriptType* entry = domain->FindType("Game.UI.Entry");
  ASSERT_NE(entry, nullptr);
  // Neither the last part of a name nor a table that merely holds classes counts as a type.
  EXPECT_EQ(domain->FindType("Entry"), nullptr);
  EXPECT_EQ(domain->FindType("Game.UI"), nullptr);
  EXPECT_NE(domain->FindType("GameEntrance"), nullptr);
  // The count leaves out self: Step(a) has two Lua parameters but is found with 1, and Hello(a, b)
  // with 2, not 3. Ping and Hello are found through the base class.
  const struct {
    const char* name;
    int count;
    bool found;
  } methods[] = {
      {"Run", 0, true},   {"Run", 1, false},  {"Step", 1, true},  {"Step", 2, false},
      {"Ping", 1, true},  {"Hello", 2, true}, {"Hello", 3, false}, {"Missing", 0, false},
  };
  for (const auto& m : methods) {
    EXPECT_EQ(static_cast<bool>(domain->FindMethod(*entry, m.name, m.count)), m.found) << m.name << "/" << m.count;
  }
}

TEST(ScriptDomain, ClassRejectsBadDefinitions) {
  auto domain = NewDomain();
  EXPECT_NE(ErrorOf(*domain, "class('A') class('A')").find("'A' is already defined"), std::string::npos);
  EXPECT_NE(ErrorOf(*domain, "class('')").find("non-empty dotted name"), std::string::npos);
  EXPECT_NE(ErrorOf(*domain, "class('X..Y')").find("non-empty dotted name"), std::string::npos);
  // A plain table is refused as a base, so a class can't silently inherit from something that
  // isn't one.
  EXPECT_NE(ErrorOf(*domain, "class('B', {})").find("neither a script class nor a bound host class"),
            std::string::npos);
}

TEST(ScriptDomain, ScriptClassesConstructWithCtorFromTheBase) {
  auto domain = NewDomain();
  // B has no ctor, so B.new(7) runs A's and stores 7; its Get puts "b" before A's result, giving
  // "b7". An instance of A prints as its class name, "A", and an instance's metatable is its
  // class, "true".
  EXPECT_EQ(Eval(*domain, R"(
    local A = class("A")
    function A:ctor(v) self.v = v end
    function A:Get() return self.v end
    local B = class("B", A)
    function B:Get() return "b" .. A.Get(self) end
    result = B.new(7):Get() .. tostring(A.new(1)) .. tostring(getmetatable(B.new(2)) == B)
  )"), "b7Atrue");
}

TEST(ScriptDomain, ErrorsCarryTheTracebackAndLeaveTheStackAlone) {
  auto domain = NewDomain();
  domain->LoadModule("function Deep() error('deep failure') end function Outer() Deep() end", "tb");
  lua_State* L = domain->State();
  // Taken before the function is pushed, so the later comparison requires the failed call to have
  // removed both the function and the error value.
  const int top = lua_gettop(L);
  lua_getglobal(L, "Outer");
  try {
    domain->ProtectedCall(0, 0);
    // Reached only if the call returns normally; without it a swallowed error would pass the test.
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.Message().find("deep failure"), std::string::npos);
    EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.Traceback().find("Deep"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("deep failure"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L), top);
  // Non-string error objects still give a message.
  EXPECT_EQ(ErrorOf(*domain, "error({})"), "(error object is a table value)");
}

TEST(ScriptDomain, RedirectionsKeepTheFirstRegistration) {
  auto domain = NewDomain();
  // Lambdas without captures convert to plain function pointers, which is what lets the registered
  // redirection be compared with this one below.
  auto first = [](lua_State* L) { lua_pushinteger(L, 1); return 1; };
  auto second = [](lua_State* L) { lua_pushinteger(L, 2); return 1; };
  EXPECT_TRUE(domain->RegisterRedirection("Vector3.One", first));
  EXPECT_FALSE(domain->RegisterRedirection("Vector3.One", second));
  EXPECT_EQ(domain->FindRedirection("Vector3.One"), static_cast<ScriptDomain::Redirection>(first));
  // The binding table installed afterwards keeps the redirection in place of the bound member.
  domain->InstallBindings();
  EXPECT_EQ(Eval(*domain, "result = Vector3.One()"), "1");
}

TEST(ScriptDomain, TheDeadlineStopsALoopingScript) {
  auto domain = NewDomain();
  domain->SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(50), 0.05);
  // The loop body calls nothing, so the limit has to take effect while Lua code itself is running,
  // not when a host function is entered.
  const std::string error = ErrorOf(*domain, "while true do end");
  EXPECT_NE(error.find("still running after the time limit"), std::string::npos) << error;
  // The old deadline has already passed, so it must be lifted before the next script. The long
  // count then shows that the domain still works after a stopped script.
  domain->SetDeadline(std::nullopt);
  EXPECT_EQ(Eval(*domain, "local n = 0 for i = 1, 100000 do n = n + 1 end result = n"), "100000");
}

TEST(ScriptDomain, ValuesRoundTrip) {
  auto domain = NewDomain();
  lua_State* L = domain->State();
  // Declared ahead of the pushes and alive until the test ends, so it spans the loop as well as
  // the failing Push at the end.
  LuaStackCheck check(L);
  for (const Value& v : {Value(), Value(true), Value(42), Value(2.5), Value("text"), Value(Bytes{{1, 0, 2}})}) {
    domain->Push(v);
    const Value back = domain->ToValue(-1);
    lua_pop(L, 1);
    // Lua has no separate byte array type, so bytes come back as a string and can't equal the
    // original value. The explicit length 3 is needed because the data holds a zero byte, where a
    // plain literal would end.
    if (v.kind() == Value::Kind::Bytes) {
      EXPECT_EQ(back.AsString(), std::string("\x01\x00\x02", 3));
    } else {
      EXPECT_EQ(back, v);
    }
  }
  // A record without a binding is a clear error, and the stack stays as it was.
  struct Unbound {
    int x = 0;
  };
  EXPECT_THROW(domain->Push(Value::Box(Unbound{})), ScriptError);
}
