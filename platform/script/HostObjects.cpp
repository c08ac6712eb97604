#include "platform/script/HostObjects.h"

#include <map>

#include "platform/script/ScriptDomain.h"

namespace script_host {

// Only the address matters: a userdata is recognised as a HostRef when its tag points here.
const char HostRef::kTag = 0;

namespace {
const char kCacheKey = 0;

const char kHostClassesKey = 0;

// Safe to run twice: the first run clears the tag, so the userdata is no host object any more.
int CollectHostRef(lua_State* L) {
  if (IsHostRef(L, 1)) {
    auto* ref = static_cast<HostRef*>(lua_touserdata(L, 1));
    ref->tag = nullptr;
    ref->~HostRef();
  }
  return 0;
}

// Works on a destroyed object too, so logging a stale reference gives "Name (destroyed)" instead
// of raising an error.
int HostRefToString(lua_State* L) {
  bool destroyed = false;
  Object* object = ToObject(L, 1, &destroyed);
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "__name");
  const char* type = lua_tostring(L, -1);
  if (object == nullptr) lua_pushfstring(L, "%s (destroyed)", type ? type : "object");
  else lua_pushfstring(L, "%s: %p", type ? type : "object", static_cast<void*>(object));
  return 1;
}

// __index of host objects and values: methods first (upvalue 1), then property getters
// (upvalue 2). Members of a destroyed object are a script error.
int IndexMember(lua_State* L) {
  // Methods first, without the receiver check: each method checks its receiver when called.
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  if (const HostRef* ref = AsHostRef(L, 1)) {
    if (ref->handle.get() == nullptr) {
      lua_getmetatable(L, 1);
      lua_getfield(L, -1, "__name");
      const char* type = lua_tostring(L, -1);
      const char* key = luaL_tolstring(L, 2, nullptr);
      return luaL_error(L, "attempt to read member '%s' of a destroyed %s", key, type);
    }
  }
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  return 0;
}

// Upvalue 1 is the setters table. The setter is called as setter(self, value), and its results are
// dropped.
int NewIndexMember(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "__name");
    const char* type = lua_tostring(L, -1);
    const char* key = luaL_tolstring(L, 2, nullptr);
    return luaL_error(L, "cannot assign unknown field '%s' of %s", key, type);
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 3);
  lua_call(L, 2, 0);
  return 0;
}

// Overloads of one name: by argument count, then by argument types, first fit wins.
int DispatchOverload(lua_State* L) {
  const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int first = set->isMethod ? 2 : 1;
  const int count = lua_gettop(L) - first + 1;
  for (const ScriptMember* m : set->candidates) {
    if (m->parameterCount == count && (m->accepts == nullptr || m->accepts(L, first))) return m->function(L);
  }
  // A destroyed object among the arguments is the likely cause: say so.
  for (int i = 1; i <= lua_gettop(L); ++i) {
    bool destroyed = false;
    if (ToObject(L, i, &destroyed) == nullptr && destroyed) {
      if (i < first) return luaL_error(L, "%s: the object it is called on has been destroyed", set->qualifiedName.c_str());
      return luaL_error(L, "bad argument #%d to '%s' (the object has been destroyed)", i - first + 1,
                        set->qualifiedName.c_str());
    }
  }
  return luaL_error(L, "no overload of %s takes these %d arguments", set->qualifiedName.c_str(), count);
}
}  // namespace

void InitObjectCache(lua_State* L) {
  lua_newtable(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostClassesKey);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
}

bool IsHostRef(lua_State* L, int index) { return AsHostRef(L, index) != nullptr; }

const TypeInfo* HostClassType(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return nullptr;
  index = lua_absindex(L, index);
  luaL_checkstack(L, 2, "host class");
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostClassesKey);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return type;
}

void RegisterHostClass(lua_State* L, int index, const TypeInfo& type) {
  index = lua_absindex(L, index);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostClassesKey);
  lua_pushvalue(L, index);
  lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Null means either "not a host object" or "destroyed"; only the flag tells them apart. It is
// written only when a HostRef is found, so callers must set it to false beforehand.
Object* ToObject(lua_State* L, int index, bool* destroyed) {
  const int type = lua_type(L, index);
  if (type == LUA_TUSERDATA) {
    // The size is compared before the tag is read, because a userdata of another kind may be too
    // small to hold one.
    if (lua_rawlen(L, index) != sizeof(HostRef)) return nullptr;
    const auto* ref = static_cast<const HostRef*>(lua_touserdata(L, index));
    if (ref->tag != &HostRef::kTag) return nullptr;
    Object* object = ref->handle.get();
    if (destroyed) *destroyed = object == nullptr;
    return object;
  }
  if (type == LUA_TTABLE) {
    // A script instance stands for its host companion (the adapter object), if it has one.
    if (lua_getfield(L, index, "__host") != LUA_TUSERDATA || !IsHostRef(L, -1)) {
      lua_pop(L, 1);
      return nullptr;
    }
    Object* object = static_cast<const HostRef*>(lua_touserdata(L, -1))->handle.get();
    lua_pop(L, 1);
    if (destroyed) *destroyed = object == nullptr;
    return object;
  }
  return nullptr;
}

void RaiseBadObject(lua_State* L, int index, const char* expected, bool destroyed) {
  index = lua_absindex(L, index);
  if (destroyed) {
    const std::string text = std::string("the ") + expected + " has been destroyed";
    luaL_argerror(L, index, text.c_str());
  }
  const std::string text = std::string(expected) + " expected, got " + luaL_typename(L, index);
  luaL_argerror(L, index, text.c_str());
  std::abort();  // luaL_argerror does not return
}

// While a userdata is still cached, pushing the same object again yields that same userdata, so
// scripts can compare references with == and use them as table keys.
void PushObject(lua_State* L, Object* object) {
  if (object == nullptr) {
    lua_pushnil(L);
    return;
  }
  luaL_checkstack(L, 4, "host object");
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
  // The key is a bare address, which a new object may reuse after an old one is destroyed. The old
  // userdata's handle then gives null, the comparison fails, and a fresh userdata overwrites the
  // entry below.
  if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA && ToObject(L, -1) == object) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  void* memory = lua_newuserdatauv(L, sizeof(HostRef), 0);
  new (memory) HostRef{&HostRef::kTag, Handle<Object>(object)};
  PushMetatable(L, object->Type());
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, object);
  lua_remove(L, -2);
}

// Leaves three tables on the stack: methods, then getters, then setters on top. The caller must
// have reserved the stack space.
void PushMembers(lua_State* L, const TypeInfo& type, bool statics, const std::string& tableName) {
  ScriptDomain& domain = ScriptDomain::From(L);
  // Members of the type and its bases; a derived member replaces a base member of the same name
  // and parameter count.
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = &type; t != nullptr; t = t->Base()) {
    chain.push_back(t);
    // Static tables hold only the type's own members, not those of its bases.
    if (statics) break;
  }
  using Kind = ScriptMember::Kind;
  std::map<std::string, std::vector<const ScriptMember*>> callables;
  std::vector<std::string> order;
  std::map<std::string, const ScriptMember*> getters, setters;
  std::map<std::string, const TypeInfo*> owners;
  // Runs from the root base down to the type, so a later getter or setter overwrites an inherited
  // one. The two maps are independent: redeclaring only the getter keeps the base's setter.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const ScriptMember& m : (*it)->Script().members) {
      const bool isCallable = statics ? m.kind == Kind::Static : m.kind == Kind::Method;
      const bool isGetter = statics ? m.kind == Kind::StaticGetter : m.kind == Kind::Getter;
      const bool isSetter = statics ? m.kind == Kind::StaticSetter : m.kind == Kind::Setter;
      if (isCallable) {
        auto& list = callables[m.name];
        // Tested before any erasing below, so a name enters the order once even if its list is
        // emptied and refilled.
        if (list.empty()) order.push_back(m.name);
        if (owners[m.name] != *it) {
          // A derived class redeclares the name: its own overloads replace those of the same count.
          std::erase_if(list, [&](const ScriptMember* old) { return old->parameterCount == m.parameterCount; });
          owners[m.name] = *it;
        }
        list.push_back(&m);
      } else if (isGetter) {
        getters[m.name] = &m;
      } else if (isSetter) {
        setters[m.name] = &m;
      }
    }
  }
  // methods table
  lua_createtable(L, 0, static_cast<int>(order.size()));
  for (const std::string& name : order) {
    const auto& list = callables[name];
    const std::string qualified = tableName + "." + name;
    // A redirection replaces every overload of the name. It is looked up under the table being
    // built, so a method inherited from A is asked for as "B.Foo" in B's table.
    if (ScriptDomain::Redirection redirect = domain.FindRedirection(qualified)) {
      lua_pushcfunction(L, redirect);
    } else if (list.size() == 1) {
      // A lone candidate is bound directly, without the argument checks of DispatchOverload.
      lua_pushcfunction(L, list.front()->function);
    } else {
      OverloadSet& set = domain.AddOverloadSet();
      set.qualifiedName = qualified;
      set.isMethod = !statics;
      set.candidates = list;
      // The closure holds a bare pointer, so the set must keep its address for as long as scripts
      // can call the function.
      lua_pushlightuserdata(L, &set);
      lua_pushcclosure(L, DispatchOverload, 1);
    }
    lua_setfield(L, -2, name.c_str());
  }
  lua_createtable(L, 0, static_cast<int>(getters.size()));
  for (const auto& [name, m] : getters) {
    lua_pushcfunction(L, m->function);
    lua_setfield(L, -2, name.c_str());
  }
  lua_createtable(L, 0, static_cast<int>(setters.size()));
  for (const auto& [name, m] : setters) {
    lua_pushcfunction(L, m->function);
    lua_setfield(L, -2, name.c_str());
  }
}

void PushMetatable(lua_State* L, const TypeInfo& type) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, MetatableKey(type)) == LUA_TTABLE) return;
  lua_pop(L, 1);
  luaL_checkstack(L, 8, "metatable");
  lua_createtable(L, 0, 8);
  const int mt = lua_gettop(L);
  lua_pushstring(L, type.Name().c_str());
  lua_setfield(L, mt, "__name");
  // Sealed: getmetatable answers the type's name, so scripts never reach the finalizer or the
  // shared member tables.
  lua_pushstring(L, type.Name().c_str());
  lua_setfield(L, mt, "__metatable");
  PushMembers(L, type, false, type.Name());  // methods, getters, setters
  lua_pushcclosure(L, NewIndexMember, 1);    // setters
  lua_setfield(L, mt, "__newindex");
  // Without properties the methods table itself is __index, the VM's fastest lookup; calls on a
  // destroyed object still fail in the member's own receiver check.
  lua_pushnil(L);
  const bool hasGetters = lua_next(L, -2) != 0;
  if (hasGetters) lua_pop(L, 2);
  if (hasGetters) {
    lua_pushcclosure(L, IndexMember, 2);  // methods, getters
  } else {
    lua_pop(L, 1);
  }
  lua_setfield(L, mt, "__index");
  const ScriptFacet& facet = type.Script();
  if (facet.shape == ScriptFacet::Shape::ValueType) {
    if (facet.collect) {
      lua_pushcfunction(L, facet.collect);
      lua_setfield(L, mt, "__gc");
    }
  } else {
    lua_pushcfunction(L, CollectHostRef);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, HostRefToString);
    lua_setfield(L, mt, "__tostring");
  }
  // Metamethods declared as raw members named "__add", "__eq", ... go on the metatable itself.
  for (const TypeInfo* t = &type; t != nullptr; t = t->Base()) {
    for (const ScriptMember& m : t->Script().members) {
      if (m.kind == ScriptMember::Kind::Method && m.name.rfind("__", 0) == 0) {
        lua_getfield(L, mt, m.name.c_str());
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present) {
          lua_pushcfunction(L, m.function);
          lua_setfield(L, mt, m.name.c_str());
        }
      }
    }
  }
  lua_pushvalue(L, mt);
  lua_rawsetp(L, LUA_REGISTRYINDEX, MetatableKey(type));
}

}  // namespace script_host
