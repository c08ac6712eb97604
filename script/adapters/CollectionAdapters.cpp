/*
 * Turns what a script GetEnumerator answers into a host IEnumerator, and forwards the enumerable
 * and collection members to the script class. A host call reaches an adapter object, which goes
 * through a static override record into script; LuaArg::Get wraps the iterator function or object
 * that comes back in a ScriptEnumerator, which then calls into Lua as the host walks it. An
 * adapter object with no linked instance does nothing or gives an empty result instead of calling
 * script.
 */
#include "script/adapters/CollectionAdapters.h"

#include <lauxlib.h>

#include "platform/core/Errors.h"
#include "platform/script/LuaStack.h"

namespace {
// A script enumerator, held through the registry; frame thread.
class ScriptEnumerator final : public IEnumerator {
 public:
  ScriptEnumerator(lua_State* L, int index) {
    isFunction_ = lua_isfunction(L, index);
    lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above, so the caller's stack is unchanged. The domain is
    // passed weakly, so it can be gone by a later call; Domain() tests for that.
    value_ = std::make_unique<LuaScriptValue>(ScriptDomain::From(L).weak_from_this(), luaL_ref(L, LUA_REGISTRYINDEX));
  }

  bool MoveNext() override {
    ScriptDomain& domain = Domain();
    lua_State* L = domain.Stack();
    LuaStackCheck check(L);
    luaL_checkstack(L, 4, "enumerator");
    if (isFunction_) {
      value_->Push(L);
      domain.ProtectedCall(0, 1);
      current_ = domain.ToValue(-1);
      // Only nil ends an iterator function; false and 0 are ordinary values. The result is stored
      // before this test, so after 1, 2, nil the last value is replaced by nil.
      const bool more = !lua_isnil(L, -1);
      lua_pop(L, 1);
      return more;
    }
    PushMember(L, "MoveNext");
    domain.ProtectedCall(1, 1);
    // Lua truth applies: nil and false end the walk, while 0 continues it.
    const bool more = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return more;
  }

  Value Current() override {
    if (isFunction_) return current_;
    ScriptDomain& domain = Domain();
    lua_State* L = domain.Stack();
    LuaStackCheck check(L);
    luaL_checkstack(L, 4, "enumerator");
    value_->Push(L);
    lua_getfield(L, -1, "Current");
    if (lua_isfunction(L, -1)) {
      // A Current method takes the enumerator as self, so the stack must read function, object. It
      // runs again on each read, unlike the stored value of an iterator function.
      lua_insert(L, -2);
      domain.ProtectedCall(1, 1);
    } else {
      lua_remove(L, -2);
    }
    Value v = domain.ToValue(-1);
    lua_pop(L, 1);
    return v;
  }

 private:
  ScriptDomain& Domain() const {
    std::shared_ptr<ScriptDomain> domain = value_->Domain();
    if (!domain) throw NullReferenceError("the script domain of this enumerator no longer exists");
    return *domain;
  }
  // Pushes the method `name` and the enumerator object; a missing method is an error.
  void PushMember(lua_State* L, const char* name) {
    value_->Push(L);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
      // Drops the non-function value and the enumerator, so the stack is balanced before the
      // throw.
      lua_pop(L, 2);
      throw InvalidCastError(std::string("the enumerator has no ") + name + " method");
    }
    lua_insert(L, -2);
  }

  std::unique_ptr<LuaScriptValue> value_;
  bool isFunction_ = false;
  Value current_;
};

struct Records {
  OverrideRecord getEnumerator{"GetEnumerator"};
};
// One Records per Tag, so the two enumerable adapters keep separate GetEnumerator records, each
// shared by all objects of its class.
template <class Tag>
Records& R() {
  static Records records;
  return records;
}
struct CollectionRecords {
  OverrideRecord copyTo{"CopyTo"}, count{"Count"}, syncRoot{"SyncRoot"}, isSynchronized{"IsSynchronized"},
      getEnumerator{"GetEnumerator"};
};
CollectionRecords& CR() {
  static CollectionRecords records;
  return records;
}
}  // namespace

std::shared_ptr<IEnumerator> LuaArg<std::shared_ptr<IEnumerator>>::Get(lua_State* L, int i) {
  // A nil answer gives a null enumerator rather than an argument error, so host callers must allow
  // for null.
  if (lua_isnoneornil(L, i)) return nullptr;
  luaL_argexpected(L, Check(L, i), i, "an iterator function or an enumerator");
  return std::make_shared<ScriptEnumerator>(L, i);
}

std::shared_ptr<IEnumerator> IEnumerableAdapterObject::GetEnumerator() {
  if (!Linked()) return nullptr;
  return R<IEnumerableAdapterObject>().getEnumerator.Call<std::shared_ptr<IEnumerator>>(Domain(), *this);
}

std::shared_ptr<IEnumerator> IEnumerable_1_ByteAdapterObject::GetEnumerator() {
  if (!Linked()) return nullptr;
  return R<IEnumerable_1_ByteAdapterObject>().getEnumerator.Call<std::shared_ptr<IEnumerator>>(Domain(), *this);
}

void ICollectionAdapterObject::CopyTo(ObjectArray& array, int index) {
  if (!Linked()) return;
  CR().copyTo.Call<void>(Domain(), *this, array, index);
}
int ICollectionAdapterObject::Count() { return Linked() ? CR().count.Call<int>(Domain(), *this) : 0; }
Value ICollectionAdapterObject::SyncRoot() { return Linked() ? CR().syncRoot.Call<Value>(Domain(), *this) : Value(); }
bool ICollectionAdapterObject::IsSynchronized() {
  return Linked() && CR().isSynchronized.Call<bool>(Domain(), *this);
}
std::shared_ptr<IEnumerator> ICollectionAdapterObject::GetEnumerator() {
  if (!Linked()) return nullptr;
  return CR().getEnumerator.Call<std::shared_ptr<IEnumerator>>(Domain(), *this);
}
