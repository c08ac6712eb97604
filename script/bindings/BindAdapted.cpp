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

// Lets script classes stand in for host interfaces. Two converters turn tables of strings into
// maps and back; small wrappers then hand shared pointers to script-backed instances on to the
// host's sorting, lookup, enumeration, exception, state machine and message code. BindAdapted
// registers the wrappers under the interface names, so a script call runs through a wrapper into
// host code, which works on the instance through its interface. Wrappers that have to dereference
// such a pointer do it through Need, while Raise makes its own check for nil.
std::map<std::string, std::string> LuaArg<std::map<std::string, std::string>>::Get(lua_State* L, int i) {
  luaL_checktype(L, i, LUA_TTABLE);
  // The index is made absolute because the pushes below would shift a negative one: after
  // lua_pushnil, -1 would name the key and not the table.
  const int t = lua_absindex(L, i);
  std::map<std::string, std::string> out;
  // A nil key starts the walk of lua_next. An empty table ends it at once and gives an empty map.
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    // Types are tested, not coerced: lua_tostring changes a number key into a string in place,
    // which would confuse the next lua_next. So { "x" }, whose key is the number 1, is refused,
    // and so is { n = 5 }.
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
      luaL_argerror(L, i, "a table of strings by string keys expected");
    }
    out[lua_tostring(L, -2)] = lua_tostring(L, -1);
    // Only the value is popped, since the key must stay on top for the next lua_next. The last
    // call removes the key itself, which leaves the stack as it was on entry.
    lua_pop(L, 1);
  }
  return out;
}

// Leaves one new table on the stack. The map's size presizes its hash part, and lua_setfield pops
// the value it stores, so the depth does not grow with the number of entries.
void LuaArg<std::map<std::string, std::string>>::Push(lua_State* L, const std::map<std::string, std::string>& v) {
  luaL_checkstack(L, 3, "string table");
  lua_createtable(L, 0, static_cast<int>(v.size()));
  for (const auto& [key, value] : v) {
    // The length is passed along, so a zero byte inside a value does not cut it short.
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key.c_str());
  }
}

namespace {
// Turns a shared pointer that may be null into a reference, or throws with `what` in the text, as
// in "the message is nil". The reference is good only while the caller's pointer holds the object,
// so use it within the same call.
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
  // Level 1 starts the trace at the caller of Raise; level 0 would list Raise itself. With a null
  // message nothing comes ahead of the header removed below.
  luaL_traceback(L, L, nullptr, 1);
  std::string trace = lua_tostring(L, -1);
  constexpr std::string_view kHeader = "stack traceback:\n";
  // Searching backwards from position 0 can match only at the front, so this is a prefix test. It
  // drops the 17 characters of the header, line break included, and "stack
  // traceback:\n\tgame.lua:5: ..." becomes "\tgame.lua:5: ...".
  if (trace.rfind(kHeader, 0) == 0) trace.erase(0, kHeader.size());
  // This has to come before lua_error, which does not return. Raising the same instance again sets
  // the trace anew, from the place of the later Raise.
  e->SetStackTrace(std::move(trace));
  lua_pop(L, 1);
  // lua_error raises whatever is on top of the stack, so the stack is cut back to the exception. A
  // stray second argument to Raise would otherwise be raised in its place.
  lua_settop(L, 1);
  return lua_error(L);
}
void Report(const std::shared_ptr<Exception>& e) { ExceptionReporter::Report(Need(e, "the exception")); }
std::string Describe(const std::shared_ptr<Exception>& e) { return ExceptionReporter::Describe(Need(e, "the exception")); }
std::string ExceptionText(const std::shared_ptr<Exception>& e) { return Need(e, "the exception").ToString(); }

// Sorting and lookups.
std::vector<std::shared_ptr<IComparableInstance>> SortComparable(std::vector<std::shared_ptr<IComparableInstance>> items) {
  // The list came in by value, so the sort reorders this copy; its elements still point to the
  // same instances.
  Sorting::Sort(items);
  return items;
}
// A nil target is not refused here, unlike a nil comparer in IndexOfWith: it is passed on to
// Lookup.
int IndexOfEquatable(const std::vector<std::shared_ptr<IEquatableInstance>>& items,
                     const std::shared_ptr<IEquatableInstance>& target) {
  return Lookup::IndexOf(items, target);
}
// One template serves the comparer types: C supplies the element type through ValueType, so the
// list and the comparer cannot disagree. With ordinary equality { 1, 2, 1 } gives { 1, 2 }.
template <class C>
std::vector<typename C::ValueType> Distinct(const std::vector<typename C::ValueType>& items, const std::shared_ptr<C>& comparer) {
  return Lookup::Distinct<typename C::ValueType>(items, Need(comparer, "the equality comparer"));
}
template <class C>
int IndexOfWith(const std::vector<typename C::ValueType>& items, const typename C::ValueType& value,
                const std::shared_ptr<C>& comparer) {
  // Need runs before the lookup starts, so a nil comparer is an error even for an empty list.
  return Lookup::IndexOf<typename C::ValueType>(items, value, Need(comparer, "the equality comparer"));
}

// Enumeration and copying.
std::vector<Value> ToList(const std::shared_ptr<IEnumerable>& e) { return Enumeration::ToList(Need(e, "the sequence")); }
// The result is wrapped in Bytes, the type MergeFromBytes takes, so script code can pass it
// straight on.
Bytes ToBytes(const std::shared_ptr<IByteEnumerable>& e) { return Bytes{Enumeration::ToBytes(Need(e, "the sequence"))}; }
std::vector<Value> CopyToArray(const std::shared_ptr<ICollection>& c) {
  return Enumeration::CopyToArray(Need(c, "the collection"));
}
int ArrayLength(const Borrowed<ObjectArray>& a) { return static_cast<int>(a.Get().items.size()); }
// The one range check behind ArrayGet and ArraySet. In an array of 3 the indexes 0 to 2 pass,
// while -1 and 3 throw; an empty array refuses every index.
std::size_t ArrayIndex(const Borrowed<ObjectArray>& a, int i) {
  const std::size_t n = a.Get().items.size();
  // The sign is tested first because the cast would turn a negative index into a huge unsigned
  // number.
  if (i < 0 || static_cast<std::size_t>(i) >= n) {
    throw IndexOutOfRangeError("index " + std::to_string(i) + " is outside the array of " + std::to_string(n));
  }
  return static_cast<std::size_t>(i);
}
Value ArrayGet(const Borrowed<ObjectArray>& a, int i) { return a.Get().items[ArrayIndex(a, i)]; }
// Writes into the host's own array and not a copy, which is how a script collection's CopyTo
// delivers its values.
void ArraySet(Borrowed<ObjectArray>& a, int i, const Value& v) { a.Get().items[ArrayIndex(a, i)] = v; }

// Messages through host code.
Bytes ToByteArray(const std::shared_ptr<IMessage>& m) { return Bytes{Need(m, "the message").ToByteArray()}; }
// The message is changed in place and there is no result: the caller reads the merged fields from
// the instance it passed.
void MergeFromBytes(const std::shared_ptr<IMessage>& m, const Bytes& bytes) { Need(m, "the message").MergeFrom(bytes.data); }
int CalculateSize(const std::shared_ptr<IMessage>& m) { return Need(m, "the message").CalculateSize(); }

// The runner.
void Run(StateMachineRunner& r, const std::shared_ptr<IAsyncStateMachine>& machine) { r.Run(machine); }
}  // namespace

// Each Doc describes the member registered just before it, and its list names that member's
// parameters in order, so a member and its Doc must move together.
void BindAdapted() {
  // These two texts are shared by the comparer bindings below; a change to either shows up under
  // each of them.
  static const char* const DISTINCT_DOC = "`items` in order without the later equals of earlier ones, by `comparer`";
  static const char* const INDEX_OF_DOC = "the 0-based index of the first item equal to `value` by `comparer`, or -1";
  // The adapted interfaces and bases script classes name: class("Game.ByScore", nil, IComparable).
  // (IComparer and Collections.Sort are bound with the comparer adapter.)
  ScriptBinding<IComparableInstance>("IComparable")
      .Summary("an instance ordered against another: CompareTo(other) -> integer")
      .Static<&SortComparable>("Sort")
      .Doc("a copy of `items` sorted by CompareTo, missing items first", {"items"});
  ScriptBinding<IEquatableInstance>("IEquatable")
      .Summary("an instance compared with another: Equals(other) -> boolean")
      .Static<&IndexOfEquatable>("IndexOf")
      .Doc("the 0-based index of the first item that Equals `target`, or -1", {"items", "target"});
  ScriptBinding<DoubleEqualityComparer>("EqualityComparerDouble")
      .Summary("equality of numbers: Equals(x, y), GetHashCode(obj)")
      .Static<&Distinct<DoubleEqualityComparer>>("Distinct")
      .Doc(DISTINCT_DOC, {"items", "comparer"})
      .Static<&IndexOfWith<DoubleEqualityComparer>>("IndexOf")
      .Doc(INDEX_OF_DOC, {"items", "value", "comparer"});
  ScriptBinding<SingleEqualityComparer>("EqualityComparerSingle")
      .Summary("equality of 32-bit numbers: Equals(x, y), GetHashCode(obj)")
      .Static<&Distinct<SingleEqualityComparer>>("Distinct")
      .Doc(DISTINCT_DOC, {"items", "comparer"})
      .Static<&IndexOfWith<SingleEqualityComparer>>("IndexOf")
      .Doc(INDEX_OF_DOC, {"items", "value", "comparer"});
  // The two nullable comparers offer IndexOf but not Distinct.
  ScriptBinding<NullableDoubleEqualityComparer>("EqualityComparerNullableDouble")
      .Summary("equality of numbers or nil: Equals(x, y), GetHashCode(obj)")
      .Static<&IndexOfWith<NullableDoubleEqualityComparer>>("IndexOf")
      .Doc(INDEX_OF_DOC, {"items", "value", "comparer"});
  ScriptBinding<NullableSingleEqualityComparer>("EqualityComparerNullableSingle")
      .Summary("equality of 32-bit numbers or nil: Equals(x, y), GetHashCode(obj)")
      .Static<&IndexOfWith<NullableSingleEqualityComparer>>("IndexOf")
      .Doc(INDEX_OF_DOC, {"items", "value", "comparer"});
  ScriptBinding<IEnumerable>("IEnumerable")
      .Summary("a sequence: GetEnumerator() -> iterator function or {MoveNext, Current}")
      .Static<&ToList>("ToList")
      .Doc("every value of `sequence`, in order (a sequence of more than 2^24 values is an error)", {"sequence"});
  ScriptBinding<IByteEnumerable>("IEnumerableByte")
      .Summary("a sequence of bytes: GetEnumerator() -> iterator of integers 0..255")
      .Static<&ToBytes>("ToBytes")
      .Doc("the bytes of `sequence`; a value that is not an integer 0..255 is an error", {"sequence"});
  ScriptBinding<ICollection>("ICollection")
      .Summary("a collection: CopyTo(array, index), Count(), SyncRoot(), IsSynchronized(), GetEnumerator()")
      .Static<&CopyToArray>("CopyToArray")
      .Doc("a new array of Count() values that `collection` fills by CopyTo(array, 0)", {"collection"});
  // No maker is bound for this type: script code is handed one by the host, and must not keep it
  // after CopyTo returns.
  ScriptBinding<Borrowed<ObjectArray>>()
      .Summary("the host array a collection copies into, indexed from 0, valid during CopyTo")
      .Property<&ArrayLength>("Length")
      .Doc("the number of slots")
      .Method<&ArrayGet>("Get")
      .Doc("the value at the 0-based `index`; an error outside the array", {"index"})
      .Method<&ArraySet>("Set")
      .Doc("stores `value` at the 0-based `index`; an error outside the array", {"index", "value"});
  // Raise is bound raw because it works on the Lua stack itself and leaves by lua_error instead of
  // returning a value. It is static, so the exception is argument 1.
  ScriptBinding<Exception>("Exception")
      .Summary("the engine's exception; script classes derive from it and override its members")
      .Raw("Raise", ScriptMember::Kind::Static, &Raise, 1, {"Exception"}, {})
      .Doc("records the Lua traceback as the stack trace of `exception`, then raises it as the error value", {"exception"})
      .Static<&ExceptionText>("ToText")
      .Doc("the exception's text conversion", {"exception"});
  ScriptBinding<IOException>("IOException").Summary("a failed input or output operation");
  ScriptBinding<ExceptionReporter>("ExceptionReporter")
      .Summary("the engine's exception reporting")
      .Static<&Report>("Report")
      .Doc("writes Describe(exception) as an exception log entry with its stack trace", {"exception"})
      .Static<&Describe>("Describe")
      .Doc("the report text: text conversion, message, stack trace, source, help link, data, inner exception", {"exception"});
  ScriptBinding<IAsyncStateMachine>("IAsyncStateMachine")
      .Summary("an asynchronous state machine: MoveNext(), SetStateMachine(stateMachine)");
  // IsCompleted, Steps and Error have a getter and no setter, so script code changes the outcome
  // only through Run, SetResult and SetException.
  ScriptBinding<StateMachineRunner>()
      .Summary("advances a state machine each frame until SetResult or SetException")
      .Method<&Run>("Run")
      .Doc("starts `machine`, replacing any running one, and advances it now and then once per frame", {"machine"})
      .Method<&StateMachineRunner::SetResult>("SetResult")
      .Doc("ends the running machine as completed")
      .Method<&StateMachineRunner::SetException>("SetException")
      .Doc("ends the running machine as failed with `message`, which is logged", {"message"})
      .Property<&StateMachineRunner::IsCompleted>("IsCompleted")
      .Doc("whether the machine has completed or failed")
      .Property<&StateMachineRunner::Steps>("Steps")
      .Doc("how many times the machine has been advanced")
      .Property<&StateMachineRunner::Error>("Error")
      .Doc("the failure message; empty unless the machine failed");
  // These statics take the message as an argument, apart from the methods a script class
  // implements. Script code can thus run its own message through the host's encoder and merge to
  // check that the two agree.
  ScriptBinding<IMessage>("IMessage")
      .Summary("a message: MergeFrom(input), WriteTo(output), CalculateSize() -> integer")
      .Static<&ToByteArray>("ToByteArray")
      .Doc("the encoded bytes of `message`", {"message"})
      .Static<&MergeFromBytes>("MergeFrom")
      .Doc("merges the encoded `bytes` into `message`", {"message", "bytes"})
      .Static<&CalculateSize>("CalculateSize")
      .Doc("the encoded size of `message` in bytes", {"message"});
}
