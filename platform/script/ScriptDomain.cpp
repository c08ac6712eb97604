#include "platform/script/ScriptDomain.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/BoundedLibraries.h"
#include "platform/script/ClassPrelude.h"
#include "platform/script/Delegates.h"
#include "platform/script/Guarded.h"
#include "platform/script/LibraryWrappers.h"
#include "platform/script/HostObjects.h"
#include "platform/script/InheritanceAdapter.h"
#include "platform/script/LuaStack.h"
#include "platform/script/ScriptCallFrame.h"

namespace {
constexpr const char* kTracebackMarker = "\nstack traceback:";
// Instructions between two checks of the polling hook, used only where no timer could be made.
constexpr int kWatchCount = 1000;
#ifdef SHELL_SIGNALS_AT_ATOMICS
// ThreadSanitizer runs a signal's handler only at the thread's next atomic operation or library
// call, which a plain Lua loop never makes: under it a sparse hook makes one for the alarm.
constexpr int kDeliveryCount = 100000;
std::atomic<unsigned> deliveries{0};
#endif
}  // namespace

// Runs at the point of the error, before the stack unwinds, so the traceback still sees the
// failing calls. An error object that is not a string is turned into text by its __tostring, or
// else described by its type. Level 1 leaves the handler itself out of the trace.
int ScriptDomain::MessageHandler(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      message = lua_tostring(L, -1);
    } else {
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

namespace {
// `load` with text chunks only: a precompiled chunk must come through a verified module.
int SafeLoad(lua_State* L) {
  // Counted before anything is pushed, since the pushes below would change the top.
  const int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  if (n >= 2) lua_pushvalue(L, 2);
  else lua_pushnil(L);
  lua_pushliteral(L, "t");
  // The environment is forwarded only if the caller gave one: `load` takes an explicit nil as a
  // nil environment, not as a request for the default. The caller's third argument, the mode, is
  // replaced by "t".
  if (n >= 4) {
    lua_pushvalue(L, 4);
    lua_call(L, 4, 2);
  } else {
    lua_call(L, 3, 2);
  }
  return 2;
}

int PrintToLog(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    // luaL_tolstring honours __tostring and leaves its text on the stack, where luaL_addvalue
    // takes it into the buffer.
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&b);
    if (i < n) luaL_addchar(&b, '\t');
  }
  luaL_pushresult(&b);
  Log::Info(lua_tostring(L, -1));
  return 0;
  });
}

// Given to the class prelude so that it can report class changes; OverrideRecord compares the
// class version to know when its cached answer has lapsed.
int NoteClassChanged(lua_State* L) {
  ScriptDomain::From(L).ClassChanged();
  return 0;
}

int IsHostClass(lua_State* L) {
  lua_pushboolean(L, script_host::HostClassType(L, 1) != nullptr ? 1 : 0);
  return 1;
}

int CreateHostCompanion(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    script_host::CreateCompanion(L, 1, 2);
    return 0;
  });
}
}  // namespace

// The source is left with -1, so just one of the two objects releases the registry slot.
ScriptMethod::ScriptMethod(ScriptMethod&& other) noexcept
    : L_(other.L_), ref_(std::exchange(other.ref_, -1)), parameterCount_(other.parameterCount_) {}

ScriptMethod& ScriptMethod::operator=(ScriptMethod&& other) noexcept {
  if (this != &other) {
    if (ref_ >= 0 && L_ != nullptr) luaL_unref(script_host::RunningStateOf(L_).Stack(), LUA_REGISTRYINDEX, ref_);
    L_ = other.L_;
    ref_ = std::exchange(other.ref_, -1);
    parameterCount_ = other.parameterCount_;
  }
  return *this;
}

ScriptMethod::~ScriptMethod() {
  // Released on the running thread: a method may go while a coroutine runs.
  if (ref_ >= 0 && L_ != nullptr) luaL_unref(script_host::RunningStateOf(L_).Stack(), LUA_REGISTRYINDEX, ref_);
}

// A shared_ptr has to own the domain, because ToValue hands out weak_from_this().
std::shared_ptr<ScriptDomain> ScriptDomain::Create() { return std::shared_ptr<ScriptDomain>(new ScriptDomain()); }

ScriptDomain::ScriptDomain() : delegates_(std::make_unique<DelegateRegistry>()) {
  SHELL_CHECK_FRAME_THREAD("ScriptDomain::ScriptDomain");
  // Each domain's class versions start in a range of their own, so a cache keyed by a domain that
  // has gone cannot match a new one at the same address.
  static std::atomic<std::uint64_t> domains{0};
  classVersion_ = (domains.fetch_add(1) + 1) << 32;
  clock_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  alarm_ = std::make_unique<WatchdogTimer>(&ScriptDomain::WatchHook);
  if (!alarm_->Valid()) alarm_.reset();
  L_ = lua_newstate(&ScriptDomain::Allocate, this);
  if (L_ == nullptr) throw std::bad_alloc();
  lua_atpanic(L_, [](lua_State* L) -> int {
    Log::Error(std::string("unprotected script error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    return 0;  // Lua aborts
  });

  *static_cast<script_host::RunningState**>(lua_getextraspace(L_)) = this;
  running_ = L_;
  if (alarm_) alarm_->SetTarget(L_);
  OpenSafeLibraries();
  script_host::InitObjectCache(L_);
  InstallClassFunction();
}

ScriptDomain::~ScriptDomain() {
  alarm_.reset();  // no alarm may arm a hook on a state being closed
  for (auto& [name, type] : typeCache_) luaL_unref(L_, LUA_REGISTRYINDEX, type->ref);
  typeCache_.clear();
  lua_close(L_);
}

ScriptDomain& ScriptDomain::From(lua_State* L) { return static_cast<ScriptDomain&>(script_host::RunningStateOf(L)); }

void ScriptDomain::OpenSafeLibraries() {
  LuaStackCheck check(L_);
  const luaL_Reg libs[] = {{LUA_GNAME, luaopen_base},          {LUA_TABLIBNAME, luaopen_table},
                           {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},
                           {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_COLIBNAME, luaopen_coroutine},
                           {LUA_OSLIBNAME, luaopen_os},        {LUA_DBLIBNAME, luaopen_debug}};
  for (const luaL_Reg& lib : libs) {
    luaL_requiref(L_, lib.name, lib.func, 1);
    lua_pop(L_, 1);
  }
  // Base library without file access; `load` takes text only.
  lua_pushnil(L_);
  lua_setglobal(L_, "dofile");
  lua_pushnil(L_);
  lua_setglobal(L_, "loadfile");
  lua_getglobal(L_, "load");
  lua_pushcclosure(L_, SafeLoad, 1);
  lua_setglobal(L_, "load");
  lua_pushcfunction(L_, PrintToLog);
  lua_setglobal(L_, "print");
  // os: time, clock and date only; debug: traceback only.
  auto keepOnly = [this](const char* lib, std::initializer_list<const char*> keep) {
    lua_getglobal(L_, lib);
    lua_createtable(L_, 0, static_cast<int>(keep.size()));
    for (const char* name : keep) {
      lua_getfield(L_, -2, name);
      lua_setfield(L_, -2, name);
    }
    lua_setglobal(L_, lib);
    lua_pop(L_, 1);
  };
  keepOnly(LUA_OSLIBNAME, {"time", "clock", "date"});
  keepOnly(LUA_DBLIBNAME, {"traceback"});
  // The libraries stay reachable through package.loaded only if package exists; it does not, but
  // the _LOADED registry table still holds the full os and debug tables: replace them too.
  lua_getfield(L_, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_getglobal(L_, LUA_OSLIBNAME);
  lua_setfield(L_, -2, LUA_OSLIBNAME);
  lua_getglobal(L_, LUA_DBLIBNAME);
  lua_setfield(L_, -2, LUA_DBLIBNAME);
  lua_pop(L_, 1);
  script_host::InstallBoundedLibraries(L_);
  script_host::InstallBoundedLibraryWrappers(L_);
}

void ScriptDomain::InstallClassFunction() {
  LuaStackCheck check(L_);
  lua_newtable(L_);
  lua_pushvalue(L_, -1);
  typesRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  if (luaL_loadbuffer(L_, kClassPrelude, std::strlen(kClassPrelude), "=class") != LUA_OK) {
    std::string error = lua_tostring(L_, -1);
    lua_pop(L_, 2);
    throw std::logic_error("class prelude: " + error);
  }
  lua_insert(L_, -2);
  lua_pushcfunction(L_, CreateHostCompanion);
  lua_pushcfunction(L_, NoteClassChanged);
  lua_pushcfunction(L_, IsHostClass);
  ProtectedCall(4, 0);
}

namespace {
// Pushes a module's chunk as a function named after the module, or throws its compile error
// (binary chunks only where the caller has verified the module).
void LoadChunk(lua_State* L, std::string_view chunk, const std::string& chunkName, bool allowBinary) {
  const std::string name = "=" + chunkName;
  const int status = luaL_loadbufferx(L, chunk.data(), chunk.size(), name.c_str(), allowBinary ? "bt" : "t");
  if (status == LUA_OK) return;
  std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "module does not compile";
  lua_pop(L, 1);
  throw ScriptError(error, {});
}
}  // namespace

ScriptMethod ScriptDomain::CompileModule(std::string_view chunk, const std::string& chunkName, bool allowBinary) {
  SHELL_CHECK_FRAME_THREAD("ScriptDomain::CompileModule");
  lua_State* L = running_;
  LuaStackCheck check(L);
  LoadChunk(L, chunk, chunkName, allowBinary);
  return ScriptMethod(L, luaL_ref(L, LUA_REGISTRYINDEX), 0);
}

bool ScriptDomain::RegisterAdapter(std::shared_ptr<InheritanceAdapter> adapter) {
  // The first adapter for a type stays and a later one is refused with false. FindAdapter compares
  // TypeInfo addresses, so a type must be described by a single TypeInfo object.
  if (FindAdapter(adapter->AdaptedType()) != nullptr) return false;
  adapters_.push_back(std::move(adapter));
  return true;
}

const InheritanceAdapter* ScriptDomain::FindAdapter(const TypeInfo& adapted) const {
  for (const auto& a : adapters_) {
    if (&a->AdaptedType() == &adapted) return a.get();
  }
  return nullptr;
}

void ScriptDomain::LoadModule(std::string_view chunk, const std::string& chunkName, bool allowBinary) {
  SHELL_CHECK_FRAME_THREAD("ScriptDomain::LoadModule");
  lua_State* L = running_;
  LuaStackCheck check(L);
  LoadChunk(L, chunk, chunkName, allowBinary);
  ProtectedCall(0, 0);
}

void ScriptDomain::ProtectedCall(int nargs, int nresults) {
  SHELL_CHECK_FRAME_THREAD("ScriptDomain::ProtectedCall");
  lua_State* L = running_;
  AssertRunning(L);
  const int base = lua_gettop(L) - nargs;  // the function's slot
  luaL_checkstack(L, 2 + (nresults > 0 ? nresults : 0), "protected call");
  lua_pushcfunction(L, MessageHandler);
  lua_insert(L, base);
  int status = LUA_OK;
  {
    CallScope call(*this);
    status = lua_pcall(L, nargs, nresults, base);
  }
  if (status == LUA_OK) {
    lua_remove(L, base);
    return;
  }
  lua_remove(L, base);  // the handler: the stack is as before the function was pushed, plus the error
  RaiseCallError(status);
}

void ScriptDomain::RaiseCallError(int status) {
  lua_State* L = running_;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string full = text ? std::string(text, length) : std::string("script error");
  lua_pop(L, 1);
  std::string message = full, traceback;
  if (const auto at = full.find(kTracebackMarker); at != std::string::npos) {
    message = full.substr(0, at);
    traceback = full.substr(at + 1);
  }
  if (status == LUA_ERRMEM && message.rfind("not enough memory", 0) != 0) message = "not enough memory: " + message;
  throw ScriptError(message, traceback);
}

bool ScriptDomain::IsScriptClass(lua_State* L, int index) const {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  index = lua_absindex(L, index);
  luaL_checkstack(L, 3, "script class");
  lua_pushliteral(L, "__name");
  bool same = false;
  if (lua_rawget(L, index) == LUA_TSTRING) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, typesRef_);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    same = lua_rawequal(L, -1, index) != 0;
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  return same;
}

const ScriptType* ScriptDomain::FindType(const std::string& fullName) {
  lua_State* L = running_;
  if (auto it = typeCache_.find(fullName); it != typeCache_.end()) return it->second.get();
  LuaStackCheck check(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, typesRef_);
  lua_getfield(L, -1, fullName.c_str());
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    return nullptr;
  }
  auto type = std::make_unique<ScriptType>();
  type->fullName = fullName;
  type->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  return typeCache_.emplace(fullName, std::move(type)).first->second.get();
}

// Counts declared parameters without a leading `self`: `function C:Foo(a)` has two and gives 1,
// and `function C.Foo(a)` also gives 1. A C function gives -1, which matches no real count. The
// test goes by the parameter's name, so in a chunk stripped of debug information `self` is counted
// like the rest.
int ScriptDomain::ParameterCount(lua_State* L, int index, bool* declaredWithSelf) {
  if (lua_iscfunction(L, index)) {
    if (declaredWithSelf) *declaredWithSelf = false;
    return -1;
  }
  lua_Debug ar;
  // A copy is pushed because the ">" option makes lua_getinfo pop the function it examines.
  lua_pushvalue(L, index);
  lua_getinfo(L, ">u", &ar);
  int count = ar.nparams;
  lua_pushvalue(L, index);
  // With a null record lua_getlocal reads parameter names from the function on top and leaves it
  // there, hence the pop below.
  const char* first = count > 0 ? lua_getlocal(L, nullptr, 1) : nullptr;
  lua_pop(L, 1);
  const bool self = first != nullptr && std::strcmp(first, "self") == 0;
  if (declaredWithSelf) *declaredWithSelf = self;
  return self ? count - 1 : count;
}

ScriptMethod ScriptDomain::FindMethod(const ScriptType& type, const std::string& name, int parameterCount) {
  lua_State* L = running_;
  LuaStackCheck check(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, type.ref);
  // The class, then its script bases.
  while (lua_istable(L, -1)) {
    lua_getfield(L, -1, name.c_str());
    if (lua_isfunction(L, -1) && ParameterCount(L, -1) == parameterCount) {
      const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
      lua_pop(L, 1);
      return ScriptMethod(L, ref, parameterCount);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "__base");
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  return {};
}

void ScriptDomain::Invoke(const ScriptMethod& method, std::span<const Value> args) {
  SHELL_CHECK_FRAME_THREAD("ScriptDomain::Invoke");
  lua_State* L = running_;
  if (!method) return;
  LuaStackCheck check(L);
  // The frame also restores the stack when an argument fails to convert (a record without a binding).
  ScriptCallFrame frame(*this, static_cast<int>(args.size()) + 4);
  lua_rawgeti(L, LUA_REGISTRYINDEX, method.Ref());
  for (const Value& v : args) Push(L, v);
  frame.Call(static_cast<int>(args.size()), 0);
}

bool ScriptDomain::RegisterRedirection(const std::string& hostMethod, Redirection handler) {
  // emplace does not overwrite, so the first handler for a host method stays and a second
  // registration returns false.
  return redirections_.emplace(hostMethod, handler).second;
}

ScriptDomain::Redirection ScriptDomain::FindRedirection(const std::string& hostMethod) const {
  auto it = redirections_.find(hostMethod);
  return it == redirections_.end() ? nullptr : it->second;
}

void ScriptDomain::WatchHook(lua_State* L, lua_Debug*) {
  ScriptDomain& domain = From(L);
  if (domain.stopping_) {
    // This thread too raises on every instruction until the stopped call has ended.
    lua_sethook(L, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", domain.stopMessage_.c_str());
  }
  const bool alarmed = lua_gethookcount(L) == 1;  // the alarm's hook (or one a stop left)
#ifdef SHELL_SIGNALS_AT_ATOMICS
  if (!alarmed && domain.alarm_) {
    deliveries.fetch_add(1, std::memory_order_relaxed);
    return;
  }
#endif
  if (domain.callLimit_ <= 0 && !domain.deadline_) {
    lua_sethook(L, nullptr, 0, 0);  // a thread made while a limit was set
    return;
  }
  if (alarmed) domain.SetRestingHook(L);
  if (domain.callDepth_ == 0 && !domain.deadline_) return;
  const double now = domain.clock_();
  std::string due = domain.DueStop(now);
  if (!due.empty()) domain.Stop(L, std::move(due));
  // Nothing due yet (a clock other than the alarm's, or an alarm set for an earlier call).
  if (alarmed && domain.alarm_) domain.ArmAlarm(now);
}

void ScriptDomain::SetRestingHook(lua_State* L) {
  if (callLimit_ <= 0 && !deadline_) {
    lua_sethook(L, nullptr, 0, 0);
  } else if (!alarm_) {
    lua_sethook(L, &ScriptDomain::WatchHook, LUA_MASKCOUNT, kWatchCount);
  } else {
#ifdef SHELL_SIGNALS_AT_ATOMICS
    lua_sethook(L, &ScriptDomain::WatchHook, LUA_MASKCOUNT, kDeliveryCount);
#else
    lua_sethook(L, nullptr, 0, 0);
#endif
  }
}

void ScriptDomain::ArmAlarm(double now) {
  std::optional<double> due = deadline_;
  if (callDepth_ > 0 && callLimit_ > 0) due = due ? std::min(*due, callDeadline_) : callDeadline_;
  if (!due) {
    alarm_->Disarm();
    return;
  }
  alarm_->ArmIn(steadyClock_ ? *due - now : alarmEvery_);
  alarmDue_ = *due;
}

std::size_t ScriptDomain::Room(const void* owner) {
  const auto& domain = *static_cast<const ScriptDomain*>(owner);
  if (domain.memoryLimit_ == 0) return std::numeric_limits<std::size_t>::max();
  return domain.memoryLimit_ - std::min(domain.memoryUsed_, domain.memoryLimit_);
}

void ScriptDomain::StartCall() {
  outerRoom_ = HostAllocation::SetRoom({&ScriptDomain::Room, this});
  if (callLimit_ <= 0) return;
  const double now = clock_();
  callDeadline_ = now + callLimit_;
  // One timer syscall per call at most, and none while an alarm set earlier comes first: an alarm
  // that finds nothing due sets the next one.
  if (alarm_ && (!alarm_->Armed() || (steadyClock_ && alarmDue_ > callDeadline_))) ArmAlarm(now);
}

void ScriptDomain::EndCall() {
  HostAllocation::SetRoom(outerRoom_);
  if (!stopping_) return;
  stopping_ = false;
  SetRestingHook(L_);
}

void ScriptDomain::SetCallLimit(double seconds) {
  callLimit_ = seconds;
  UpdateWatchHook();
}

void ScriptDomain::SetWatchdogClock(std::function<double()> clock, double alarmEvery) {
  clock_ = std::move(clock);
  steadyClock_ = false;
  alarmEvery_ = alarmEvery;
}

std::string ScriptDomain::DueStop(double now) {
  char text[160];
  if (deadline_ && now >= *deadline_) {
    std::snprintf(text, sizeof text, "script stopped: still running after the time limit of %g seconds",
                  deadlineSeconds_);
    return text;
  }
  if (callDepth_ > 0 && callLimit_ > 0 && now >= callDeadline_) {
    std::snprintf(text, sizeof text, "script stopped: a script call ran longer than the script-call-limit of %g seconds",
                  callLimit_);
    return text;
  }
  return {};
}

// A C function's own level has no line, so errors raised for it name the script line that called it.
std::string script_host::ScriptPosition(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
    if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0) {
      return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
  }
  return {};
}

void ScriptDomain::CheckStop(lua_State* L) {
  if (stopping_) luaL_error(L, "%s", stopMessage_.c_str());
  if (callDepth_ == 0 && !deadline_) return;
  if (callLimit_ <= 0 && !deadline_) return;
  std::string due = DueStop(clock_());
  if (!due.empty()) Stop(L, script_host::ScriptPosition(L) + due);
}

void ScriptDomain::CheckAllocation(lua_State* L, std::size_t bytes, const char* what) {
  if (bytes <= HostAllocation::kMaxBytes && (callDepth_ == 0 || bytes <= Room(this))) return;
  std::string message;
  try {
    HostAllocation::Check(bytes, what);
    return;
  } catch (const std::length_error& e) {
    message = script_host::ScriptPosition(L) + e.what();
  }
  lua_pushlstring(L, message.data(), message.size());
  lua_error(L);
}

void ScriptDomain::Stop(lua_State* L, std::string message) {
  // Outside a host call (code a test runs with lua_call) there is no end to wait for: one error.
  stopping_ = callDepth_ > 0;
  stopMessage_ = std::move(message);
  if (stopping_) {
    // Every thread that runs now, down to the main state, raises at its next instruction: a
    // coroutine's error ends in its resumer, which must not run on unhooked.
    lua_sethook(L, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
    for (lua_State* thread : threads_) lua_sethook(thread, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
    lua_sethook(L_, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
  }
  luaL_error(L, "%s", stopMessage_.c_str());
  std::abort();  // luaL_error does not return
}

void ScriptDomain::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline, double seconds) {
  deadlineSeconds_ = seconds;
  if (!deadline) deadline_.reset();
  else deadline_ = clock_() + std::chrono::duration<double>(*deadline - std::chrono::steady_clock::now()).count();
  UpdateWatchHook();
}

void ScriptDomain::UpdateWatchHook() {
  // Threads made from now on take the main state's hook.
  SetRestingHook(L_);
  if (!alarm_) return;
  if (callLimit_ <= 0 && !deadline_) alarm_->Disarm();
  else if (deadline_) ArmAlarm(clock_());
}

void ScriptDomain::SwitchAlarmTarget(lua_State* thread) {
  if (!alarm_) return;
  alarm_->SetTarget(thread);
  // An alarm that went off just before may have armed the thread that no longer runs: the one
  // that runs now takes the hook, so that no alarm is lost (it sets the next).
  if (((callDepth_ > 0 && callLimit_ > 0) || deadline_) && !alarm_->Armed()) {
    lua_sethook(thread, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
  }
}

ScriptDomain::ThreadScope::ThreadScope(ScriptDomain& domain, lua_State* thread) : domain_(domain) {
  domain_.threads_.push_back(thread);
  domain_.SwitchAlarmTarget(thread);
  // A thread resumed while a stop is in progress raises at once, as its resumer does.
  if (domain_.stopping_) lua_sethook(thread, &ScriptDomain::WatchHook, LUA_MASKCOUNT, 1);
}

ScriptDomain::ThreadScope::~ThreadScope() {
  domain_.threads_.pop_back();
  domain_.SwitchAlarmTarget(domain_.threads_.empty() ? domain_.L_ : domain_.threads_.back());
}

void ScriptDomain::CheckThreadNesting(lua_State* L) {
  if (threads_.size() >= kMaxThreadNesting) {
    luaL_error(L, "coroutines nested too deeply (more than %d resumes and closes inside each other)",
               static_cast<int>(kMaxThreadNesting));
  }
}

void* ScriptDomain::Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
  auto* domain = static_cast<ScriptDomain*>(ud);
  const std::size_t old = ptr != nullptr ? osize : 0;  // without a block, osize tells the object kind
  if (nsize == 0) {
    std::free(ptr);
    domain->memoryUsed_ -= old;
    return nullptr;
  }
  // Only script code is held to the budget; Lua answers a refusal with an emergency collection
  // and then its memory error.
  if (nsize > old && domain->memoryLimit_ > 0 && domain->callDepth_ > 0 &&
      domain->memoryUsed_ + (nsize - old) > domain->memoryLimit_) {
    return nullptr;
  }
  void* block = std::realloc(ptr, nsize);
  if (block == nullptr) return nullptr;
  domain->memoryUsed_ = domain->memoryUsed_ - old + nsize;
  domain->memoryPeak_ = std::max(domain->memoryPeak_, domain->memoryUsed_);
  return block;
}

void ScriptDomain::Push(lua_State* L, const Value& value) {
  AssertRunning(L);
  switch (value.kind()) {
    case Value::Kind::Nil: lua_pushnil(L); return;
    case Value::Kind::Boolean: lua_pushboolean(L, value.AsBoolean() ? 1 : 0); return;
    case Value::Kind::Integer: lua_pushinteger(L, static_cast<lua_Integer>(value.AsInteger())); return;
    case Value::Kind::Number: lua_pushnumber(L, value.AsNumber()); return;
    case Value::Kind::String: {
      const std::string& s = value.AsString();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case Value::Kind::Bytes: {
      const Bytes& b = value.AsBytes();
      lua_pushlstring(L, reinterpret_cast<const char*>(b.data.data()), b.data.size());
      return;
    }
    case Value::Kind::Object: script_host::PushObject(L, value.AsObject().get()); return;
    case Value::Kind::Script: {
      auto* lua = dynamic_cast<const LuaScriptValue*>(value.AsScript().get());
      if (lua == nullptr || lua->Domain().get() != this || !lua->Push(L)) {
        throw ScriptError("a script value of another domain cannot be passed here", {});
      }
      return;
    }
    case Value::Kind::Record: {
      const BoxedRecord& record = *value.AsRecord();
      // One-entry cache: hooks pass the same record type message after message.
      const std::type_index recordType = record.RecordType();
      if (!lastRecordInfo_ || lastRecordType_ != recordType) {
        lastRecordType_ = recordType;
        lastRecordInfo_ = TypeRegistry::Instance().FindRecord(recordType);
      }
      const TypeInfo* type = lastRecordInfo_;
      if (type == nullptr || type->Script().pushRecord == nullptr) {
        throw ScriptError(std::string("no script binding for the host record type ") + record.RecordType().name(), {});
      }
      type->Script().pushRecord(L, record);
      return;
    }
  }
}

Value ScriptDomain::ToValue(lua_State* L, int index) {
  AssertRunning(L);
  index = lua_absindex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return Value(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return Value(static_cast<std::int64_t>(lua_tointeger(L, index)));
      return Value(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
      std::size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      return Value(std::string(s, n));
    }
    case LUA_TUSERDATA:
      if (script_host::IsHostRef(L, index)) return Value(Handle<Object>(script_host::ToObject(L, index)));
      [[fallthrough]];
    default: {
      lua_pushvalue(L, index);
      const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
      return Value(std::shared_ptr<ScriptValue>(std::make_shared<LuaScriptValue>(weak_from_this(), ref)));
    }
  }
}

LuaScriptValue::~LuaScriptValue() {
  if (auto domain = domain_.lock()) luaL_unref(domain->Stack(), LUA_REGISTRYINDEX, ref_);
}

bool LuaScriptValue::Push(lua_State* L) const {
  // False tells the caller that the domain has gone and nothing was pushed. The caller must pass a
  // state of the owning domain, as ScriptDomain::Push checks first.
  if (domain_.expired()) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return true;
}

DelegateRegistry& script_host::DelegatesOf(lua_State* L) { return ScriptDomain::From(L).Delegates(); }
