#include "script/adapters/ExceptionAdapter.h"

#include "platform/core/TypeRegistry.h"
#include "platform/script/Guarded.h"
#include "platform/script/OverrideRecord.h"
#include "platform/script/WeakAdapterLink.h"

template <>
struct LuaArg<std::map<std::string, std::string>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static std::map<std::string, std::string> Get(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TTABLE);
    std::map<std::string, std::string> out;
    const int t = lua_absindex(L, i);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      lua_pushvalue(L, -2);
      const std::string key = luaL_tolstring(L, -1, nullptr);
      lua_pop(L, 2);
      out[key] = luaL_tolstring(L, -1, nullptr);
      lua_pop(L, 2);
    }
    return out;
  }
  static void Push(lua_State* L, const std::map<std::string, std::string>& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      lua_pushlstring(L, v.data(), v.size());
      lua_setfield(L, -2, k.c_str());
    }
  }
  static std::string Name() { return "table<string, string>"; }
};

namespace {
struct Records {
  OverrideRecord message{"Message"}, data{"Data"}, baseException{"GetBaseException"}, stackTrace{"StackTrace"},
      helpLink{"HelpLink"}, setHelpLink{"SetHelpLink"}, source{"Source"}, setSource{"SetSource"},
      toString{"ToString"};
};
Records gRecords;

class ExceptionAdapterObject final : public HostException, public WeakAdapterLink {
 public:
  ExceptionAdapterObject(ScriptDomain& domain, std::string fullName)
      : WeakAdapterLink(domain), fullName_(std::move(fullName)) {}

  std::string Message() const override {
    if (gRecords.message.ShouldRunBase(Domain(), *this)) return HostException::Message();
    return gRecords.message.Call<std::string>(Domain(), *this);
  }
  std::map<std::string, std::string> Data() const override {
    if (gRecords.data.ShouldRunBase(Domain(), *this)) return HostException::Data();
    return gRecords.data.Call<std::map<std::string, std::string>>(Domain(), *this);
  }
  // Script code cannot hand back another host exception object: the base answer.
  const HostException* GetBaseException() const override { return HostException::GetBaseException(); }
  std::string StackTrace() const override {
    if (gRecords.stackTrace.ShouldRunBase(Domain(), *this)) return HostException::StackTrace();
    return gRecords.stackTrace.Call<std::string>(Domain(), *this);
  }
  std::string HelpLink() const override {
    if (gRecords.helpLink.ShouldRunBase(Domain(), *this)) return HostException::HelpLink();
    return gRecords.helpLink.Call<std::string>(Domain(), *this);
  }
  void SetHelpLink(std::string value) override {
    if (gRecords.setHelpLink.ShouldRunBase(Domain(), *this)) return HostException::SetHelpLink(std::move(value));
    gRecords.setHelpLink.Call<void>(Domain(), *this, value);
  }
  std::string Source() const override {
    if (gRecords.source.ShouldRunBase(Domain(), *this)) return HostException::Source();
    return gRecords.source.Call<std::string>(Domain(), *this);
  }
  void SetSource(std::string value) override {
    if (gRecords.setSource.ShouldRunBase(Domain(), *this)) return HostException::SetSource(std::move(value));
    gRecords.setSource.Call<void>(Domain(), *this, value);
  }
  // The class's full name, unless the script class (or a script base) overrides ToString.
  std::string ToString() const override {
    if (gRecords.toString.ShouldRunBase(Domain(), *this)) return fullName_;
    return gRecords.toString.Call<std::string>(Domain(), *this);
  }

 private:
  std::string fullName_;
};

// Exception.new(message) on the host class itself; script subclasses get theirs through the adapter.
HostException* CompanionException(lua_State* L, int i) {
  return dynamic_cast<HostException*>(script_host::CompanionOf(L, i));
}

int Report(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    ReportException(*LuaArg<HostException*>::Get(L, 1));
    return 0;
  });
}
int Describe(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    HostException& e = *LuaArg<HostException*>::Get(L, 1);
    const std::string text = e.ToString() + "|" + e.Message() + "|" + e.StackTrace() + "|" + e.Source() + "|" +
                             e.HelpLink();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
}
int SetHostFields(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    HostException& e = *LuaArg<HostException*>::Get(L, 1);
    e.SetSource(LuaArg<std::string>::Get(L, 2));
    e.SetHelpLink(LuaArg<std::string>::Get(L, 3));
    return 0;
  });
}
}  // namespace

const TypeInfo& ExceptionAdapter::HostType() {
  static const TypeInfo& type = []() -> const TypeInfo& {
    const TypeInfo& t = TypeRegistry::Instance().DefineScriptType("Exception");
    ScriptFacet& facet = TypeRegistry::Instance().EditScript(t);
    facet.shape = ScriptFacet::Shape::StaticClass;
    facet.summary = "the engine's base exception: derive script exception classes from it";
    auto add = [&](const char* name, int (*fn)(lua_State*), int count) {
      ScriptMember m;
      m.name = name;
      m.kind = ScriptMember::Kind::Static;
      m.function = fn;
      m.parameterCount = count;
      facet.members.push_back(m);
    };
    add("Report", &Report, 1);      // the engine's exception reporting
    add("Describe", &Describe, 1);  // what host code reads of it, as one line
    add("SetHostFields", &SetHostFields, 3);
    return t;
  }();
  return type;
}

std::shared_ptr<IAdapterObject> ExceptionAdapter::CreateAdapterObject(ScriptDomain& domain) const {
  lua_State* L = domain.State();
  std::string fullName = "Exception";
  if (lua_getmetatable(L, -1)) {
    if (lua_getfield(L, -1, "__name") == LUA_TSTRING) fullName = lua_tostring(L, -1);
    lua_pop(L, 2);
  }
  return std::make_shared<ExceptionAdapterObject>(domain, std::move(fullName));
}

HostException* LuaArg<HostException*>::Get(lua_State* L, int i) {
  if (HostException* e = CompanionException(L, i)) return e;
  luaL_argerror(L, i, "an instance of a script class derived from Exception expected");
  return nullptr;
}
