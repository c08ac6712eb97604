// The host types script classes implement or derive from through an adapter, and the host code
// that takes them: sorting and lookups, enumeration and copying, exception reporting, the state
// machine runner, and messages written, sized and merged by host code.
#include <lauxlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/lang/ExceptionReporter.h"
#include "platform/lang/Lookup.h"
#include "platform/lang/Sorting.h"
#include "platform/script/Bind.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/adapters/CollectionAdapters.h"
#include "script/bindings/Bindings.h"

// Builds a fresh map from the Lua table and raises an argument error on the first entry that is
// not a string under a string key. An empty table gives an empty map.
std::map<std::string, std::string> LuaArg<std::map<std::string, std::string>>::Get(lua_State* L, int i) {
  luaL_checktype(L, i, LUA_TTABLE);
  // Fixed to an absolute index because the pushes below would make a relative one point at another
  // slot.
  const int t = lua_absindex(L, i);
  std::map<std::string, std::string> out;
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    // Tests the real types instead of convertibility: lua_tostring on a number key would change it
    // in place and upset lua_next.
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
      luaL_argerror(L, i, "a table of strings by string keys expected");
    }
    out[lua_tostring(L, -2)] = lua_tostring(L, -1);
    // Removes the value only; the key has to stay on top for lua_next to find the following entry.
    lua_pop(L, 1);
  }
  return out;
}

// Leaves one new table on the stack, presized for the map's entries so that filling it need not
// rehash.
void LuaArg<std::map<std::string, std::string>>::Push(lua_State* L, const std::map<std::string, std::string>& v) {
  luaL_checkstack(L, 3, "string table");
  lua_createtable(L, 0, static_cast<int>(v.size()));
  for (const auto& [key, value] : v) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key.c_str());
  }
}

namespace {
// Turns a nil argument into a NullReferenceError that says which one it was, such as "the sequence
// is nil", before the reference is used. The result refers to the caller's object and does not
// extend its life.
template <class T>
T& Need(const std::shared_ptr<T>& p, const char* what) {
  if (!p) throw NullReferenceError(std::string(what) + " is nil");
  return *p;
}

// Exceptions.
// Records where the exception is raised (the Lua traceback) as its stack trace, then raises it
// as the Lua error value, so pcall hands script code the instance itself.
int Raise(lua_State* L) {
  const std::shared_ptr<Exception> e = LuaArg<std::shared_ptr<Exception>>::Get(L, 1);
  if (!e) return luaL_argerror(L, 1, "an exception expected");
  // Level 1 starts the trace at the caller, leaving out this C function.
  luaL_traceback(L, L, nullptr, 1);
  std::string trace = lua_tostring(L, -1);
  constexpr std::string_view kHeader = "stack traceback:\n";
  // Strips the heading line so that only the frames are stored.
  if (trace.rfind(kHeader, 0) == 0) trace.erase(0, kHeader.size());
  e->SetStackTrace(std::move(trace));
  lua_pop(L, 1);
  // lua_error raises the value on top of the stack, so everything above the exception in slot 1
  // has to go, extra arguments included.
  lua_settop(L, 1);
  return lua_error(L);
}
void Report(const std::shared_ptr<Exception>& e) { ExceptionReporter::Report(Need(e, "the exception")); }
std::string Describe(const std::shared_ptr<Exception>& e) { return ExceptionReporter::Describe(Need(e, "the exception")); }
std::string ExceptionText(const std::shared_ptr<Exception>& e) { return Need(e, "the exception").ToString(); }

// Sorting and lookups.
std::vector<std::shared_ptr<IComparableInstance>> SortComparable(std::vector<std::shared_ptr<IComparableInstance>> items) {
  // Sorts the vector received by value and returns it. The elements are shared pointers, so the
  // instances themselves are not copied.
  Sorting::Sort(items);
  return items;
}
int IndexOfEquatable(const std::vector<std::shared_ptr<IEquatableInstance>>& items,
                     const std::shared_ptr<IEquatableInstance>& target) {
  // The target does not pass through Need, so a nil one reaches the lookup instead of raising an
  // error here.
  return Lookup::IndexOf(items, target);
}
// The comparer type C also fixes the element type through C::ValueType, so one template serves
// several comparers. The comparer itself is required: nil raises an error even for an empty list.
template <class C>
std::vector<typename C::ValueType> Distinct(const std::vector<typename C::ValueType>& items, const std::shared_ptr<C>& comparer) {
  return Lookup::Distinct<typename C::ValueType>(items, Need(comparer, "the equality comparer"));
}
// Like Distinct, takes its element type from the comparer. The value is handed over as it is, and
// only the comparer is checked for nil.
template <class C>
int IndexOfWith(const std::vector<typename C::ValueType>& items, const typename C::ValueType& value,
                const std::shared_ptr<C>& comparer) {
  return Lookup::IndexOf<typename C::ValueType>(items, value, Need(comparer, "the equality comparer"));
}

// Enumeration and copying.
std::vector<Value> ToList(const std::shared_ptr<IEnumerable>& e) { return Enumeration::ToList(Need(e, "the sequence")); }
// Wraps the result in Bytes, where ToList returns a vector of Value for a general sequence.
Bytes ToBytes(const std::shared_ptr<IByteEnumerable>& e) { return Bytes{Enumeration::ToBytes(Need(e, "the sequence"))}; }
std::vector<Value> CopyToArray(const std::shared_ptr<ICollection>& c) {
  return Enumeration::CopyToArray(Need(c, "the collection"));
}
// Goes through Borrowed::Get on each call instead of keeping a reference to the array, as the
// index check and the accessors do too.
int ArrayLength(const Borrowed<ObjectArray>& a) { return static_cast<int>(a.Get().items.size()); }
// Checks a script index, which counts from 0, and returns it as an unsigned one. For an array of
// 3, index 2 passes, while -1 and 3 throw, the latter with "index 3 is outside the array of 3".
std::size_t ArrayIndex(const Borrowed<ObjectArray>& a, int i) {
  const std::size_t n = a.Get().items.size();
  // The sign is tested before the cast, because a negative int converted to size_t becomes a huge
  // number.
  if (i < 0 || static_cast<std::size_t>(i) >= n) {
    throw IndexOutOfRangeError("index " + std::to_string(i) + " is outside the array of " + std::to_string(n));
  }
  return static_cast<std::size_t>(i);
}
Value ArrayGet(const Borrowed<ObjectArray>& a, int i) { return a.Get().items[ArrayIndex(a, i)]; }
// Replaces an existing element only. The index check rejects the position just past the end, so
// script code cannot grow the host's array this way.
void ArraySet(Borrowed<ObjectArray>& a, int i, const Value& v) { a.Get().items[ArrayIndex(a, i)] = v; }

// Messages through host code.
Bytes ToByteArray(const std::shared_ptr<IMessage>& m) { return Bytes{Need(m, "the message").ToByteArray()}; }
// Takes raw bytes, unlike a script class's own MergeFrom, which receives an input stream. The
// message is changed in place and nothing is returned.
void MergeFromBytes(const std::shared_ptr<IMessage>& m, const Bytes& bytes) { Need(m, "the message").MergeFrom(bytes.data); }
int CalculateSize(const std::shared_ptr<IMessage>& m) { return Need(m, "the message").CalculateSize(); }

// The runner.
void Run(StateMachineRunner& r, const std::shared_ptr<IAsyncStateMachine>& machine) { r.Run(machine); }
}  // namespace

// Gives script code the names it derives from and, on the same names, static helpers that send
// script instances through host code. A helper reached as IEnumerable.ToList(e) thus exercises the
// adapter from the host side. Adding a type here takes a binding name plus a wrapper above for
// each helper that needs a nil check.
void BindAdapted() {
  // The adapted interfaces and bases script classes name: class("Game.ByScore", nil, IComparable).
  // (IComparer and Collections.Sort are bound with the comparer adapter.)
  ScriptBinding<IComparableInstance>("IComparable")
      .Summary("an instance ordered against another: CompareTo(other) -> integer")
      .Static<&SortComparable>("Sort");
  ScriptBinding<IEquatableInstance>("IEquatable")
      .Summary("an instance compared with another: Equals(other) -> boolean")
      .Static<&IndexOfEquatable>("IndexOf");
  // Distinct and IndexOf are each instantiated for this comparer. The two nullable comparers
  // further down get IndexOf alone.
  ScriptBinding<DoubleEqualityComparer>("EqualityComparerDouble")
      .Summary("equality of numbers: Equals(x, y), GetHashCode(obj)")
      .Static<&Distinct<DoubleEqualityComparer>>("Distinct")
      .Static<&IndexOfWith<DoubleEqualityComparer>>("IndexOf");
  ScriptBinding<SingleEqualityComparer>("EqualityComparerSingle")
      .Summary("equality of 32-bit numbers: Equals(x, y), GetHashCode(obj)")
      .Static<&Distinct<SingleEqualityComparer>>("Distinct")
      .Static<&IndexOfWith<SingleEqualityComparer>>("IndexOf");
  ScriptBinding<NullableDoubleEqualityComparer>("EqualityComparerNullableDouble")
      .Summary("equality of numbers or nil: Equals(x, y), GetHashCode(obj)")
      .Static<&IndexOfWith<NullableDoubleEqualityComparer>>("IndexOf");
  ScriptBinding<NullableSingleEqualityComparer>("EqualityComparerNullableSingle")
      .Summary("equality of 32-bit numbers or nil: Equals(x, y), GetHashCode(obj)")
      .Static<&IndexOfWith<NullableSingleEqualityComparer>>("IndexOf");
  ScriptBinding<IEnumerable>("IEnumerable")
      .Summary("a sequence: GetEnumerator() -> iterator function or {MoveNext, Current}")
      .Static<&ToList>("ToList");
  ScriptBinding<IByteEnumerable>("IEnumerableByte")
      .Summary("a sequence of bytes: GetEnumerator() -> iterator of integers 0..255")
      .Static<&ToBytes>("ToBytes");
  ScriptBinding<ICollection>("ICollection")
      .Summary("a collection: CopyTo(array, index), Count(), SyncRoot(), IsSynchronized(), GetEnumerator()")
      .Static<&CopyToArray>("CopyToArray");
  // The accessors are the free functions above, since the bound type is the borrowed wrapper and
  // not the array. Length is read-only, and Get and Set share one bounds check.
  ScriptBinding<Borrowed<ObjectArray>>()
      .Summary("the host array a collection copies into, indexed from 0, valid during CopyTo")
      .Property<&ArrayLength>("Length")
      .Method<&ArrayGet>("Get")
      .Method<&ArraySet>("Set");
  // Raise is bound raw because it works on the Lua state directly: it reads the call stack for the
  // trace and leaves through lua_error instead of returning a value. ToText is an ordinary typed
  // binding.
  ScriptBinding<Exception>("Exception")
      .Summary("the engine's exception; script classes derive from it and override its members")
      .Raw("Raise", ScriptMember::Kind::Static, &Raise, 1, {"Exception"}, {})
      .Static<&ExceptionText>("ToText");
  ScriptBinding<IOException>("IOException").Summary("a failed input or output operation");
  ScriptBinding<ExceptionReporter>("ExceptionReporter")
      .Summary("the engine's exception reporting")
      .Static<&Report>("Report")
      .Static<&Describe>("Describe");
  ScriptBinding<IAsyncStateMachine>("IAsyncStateMachine")
      .Summary("an asynchronous state machine: MoveNext(), SetStateMachine(stateMachine)");
  // Run goes through a wrapper that takes the machine as a shared pointer and passes it on without
  // a nil check. The other members are bound straight from the runner.
  ScriptBinding<StateMachineRunner>()
      .Summary("advances a state machine each frame until SetResult or SetException")
      .Method<&Run>("Run")
      .Method<&StateMachineRunner::SetResult>("SetResult")
      .Method<&StateMachineRunner::SetException>("SetException")
      .Property<&StateMachineRunner::IsCompleted>("IsCompleted")
      .Property<&StateMachineRunner::Steps>("Steps")
      .Property<&StateMachineRunner::Error>("Error");
  // These statics take the message as their first argument, as in IMessage.MergeFrom(m, bytes),
  // and raise an error when it is nil. They share names with the methods a script class implements
  // but are called on the interface, not on an instance.
  ScriptBinding<IMessage>("IMessage")
      .Summary("a message: MergeFrom(input), WriteTo(output), CalculateSize() -> integer")
      .Static<&ToByteArray>("ToByteArray")
      .Static<&MergeFromBytes>("MergeFrom")
      .Static<&CalculateSize>("CalculateSize");
}
