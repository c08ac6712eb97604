#pragma once
#include <cassert>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/HostAllocation.h"
#include "platform/core/Value.h"
#include "platform/script/RunningState.h"
#include "platform/script/ScriptError.h"
#include "platform/script/WatchdogTimer.h"

#if defined(__SANITIZE_THREAD__)
#define SHELL_SIGNALS_AT_ATOMICS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SHELL_SIGNALS_AT_ATOMICS 1
#endif
#endif

struct lua_State;
class TypeInfo;
class DelegateRegistry;
class InheritanceAdapter;
namespace script_host {
struct OverloadSet;
}

// A script type: a class made by `class(fullName, ...)` in the domain. Owned by the domain.
struct ScriptType {
  std::string fullName;
  int ref = -1;  // registry reference to the class table
};

// A resolved script function, held through a registry reference. Empty when nothing was found.
class ScriptMethod {
 public:
  ScriptMethod() = default;
  ScriptMethod(lua_State* L, int ref, int parameterCount) : L_(L), ref_(ref), parameterCount_(parameterCount) {}
  ScriptMethod(ScriptMethod&& other) noexcept;
  ScriptMethod& operator=(ScriptMethod&& other) noexcept;
  ScriptMethod(const ScriptMethod&) = delete;
  ScriptMethod& operator=(const ScriptMethod&) = delete;
  ~ScriptMethod();

  explicit operator bool() const { return ref_ >= 0; }
  int Ref() const { return ref_; }
  int ParameterCount() const { return parameterCount_; }

 private:
  lua_State* L_ = nullptr;
  int ref_ = -1;
  int parameterCount_ = 0;
};

// One script domain: a lua_State with the safe standard libraries, the `class` function, the types
// it made, the host-method redirections and the bound host classes. Frame thread only. Created
// through Create() so that script values handed to host code can hold the domain weakly.
class ScriptDomain : public std::enable_shared_from_this<ScriptDomain>, public script_host::RunningState {
 public:
  // A host-method redirection: called in place of the bound method, with the same Lua arguments.
  using Redirection = int (*)(lua_State*);

  static std::shared_ptr<ScriptDomain> Create();
  ~ScriptDomain();
  ScriptDomain(const ScriptDomain&) = delete;
  ScriptDomain& operator=(const ScriptDomain&) = delete;

  // The main state, for host code outside any script call (the frame loop, set-up, tests). Host
  // code on a script call path uses Stack(), the state it was called with: the main state's stack
  // is not the running one inside a coroutine (checked in debug builds).
  lua_State* State() const {
    AssertRunning(L_);
    return L_;
  }
  // Debug check that host code pushes on the running state only.
  void AssertRunning([[maybe_unused]] lua_State* L) const {
    assert(L == running_ && "host code used a Lua state other than the one it was called with");
  }
  // The domain of any thread of its state.
  static ScriptDomain& From(lua_State* L);

  // Compiles and runs one chunk. Lua text only unless allowBinary (a verified module).
  void LoadModule(std::string_view chunk, const std::string& chunkName, bool allowBinary = false);
  // Compiles one chunk without running it (Lua text only unless allowBinary); a ScriptError when it
  // does not compile. Invoke the result to run it.
  ScriptMethod CompileModule(std::string_view chunk, const std::string& chunkName, bool allowBinary = false);
  // Installs every host type of the type registry that has a script facet (the binding table).
  // Redirections registered before keep their place: a bound member with a redirection calls it.
  void InstallBindings();

  // Whether the value at the index is a class made by `class` in this domain (by identity: a
  // table that copies a class's fields is not one).
  bool IsScriptClass(lua_State* L, int index) const;
  // The script type with this full name, or nullptr.
  const ScriptType* FindType(const std::string& fullName);
  // A function of that name on the type or a script base, with this many parameters (a first
  // parameter named self not counted); empty when there is none.
  ScriptMethod FindMethod(const ScriptType& type, const std::string& name, int parameterCount);
  // Calls a static method with these arguments; results are dropped. Empty method: nothing.
  void Invoke(const ScriptMethod& method, std::span<const Value> args);
  // Calls the function under `nargs` arguments on the stack, leaving `nresults` results. A Lua
  // error becomes a ScriptError with the traceback, and the stack is as before the function.
  void ProtectedCall(int nargs, int nresults);
  // The message handler of every protected call: the error's text plus the traceback where it was raised.
  static int MessageHandler(lua_State* L);
  // Turns the error a failed lua_pcall left at the top (its status given) into a ScriptError; pops it.
  [[noreturn]] void RaiseCallError(int status);

  // The first registration for a host method ("Class.Member") wins; later ones are ignored.
  bool RegisterRedirection(const std::string& hostMethod, Redirection handler);
  Redirection FindRedirection(const std::string& hostMethod) const;

  // Stops any script code that runs past the deadline with a script error. nullopt removes it.
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline, double seconds = 0);

  // The watchdog: one call from host code into script code (with everything it calls) that runs
  // longer than this many seconds is stopped with a script error; 0 = no limit. Once stopped,
  // every further Lua instruction of that call raises the error again, so pcall, xpcall and
  // coroutines cannot keep it alive; the host sees one ScriptError with the traceback.
  // Script code runs with no hook while it is within its time: a Lua hook of any kind makes the
  // interpreter trace every instruction (half the speed of a plain loop), so the watchdog's alarm
  // arms one on the running thread only when a deadline has come (WatchdogTimer).
  void SetCallLimit(double seconds);
  // Raises the stop when the running call has passed its limit or the deadline has passed (for C
  // functions that run long without Lua instructions); nothing otherwise.
  void CheckStop(lua_State* L);
  // Raises "not enough memory: ..." naming `what`, the size and the Lua position when `bytes` more
  // would pass the memory budget during a script call, or the largest host allocation at any time.
  void CheckAllocation(lua_State* L, std::size_t bytes, const char* what);
  // The watchdog's clock in seconds (the steady clock unless a test sets one). The alarm cannot
  // know when another clock reaches a deadline, so with one it goes off every `alarmEvery` real
  // seconds to look.
  void SetWatchdogClock(std::function<double()> clock, double alarmEvery = 0.001);

  // Marks one call from host code into script code for the watchdog and the memory budget.
  class CallScope {
   public:
    explicit CallScope(ScriptDomain& domain) : domain_(domain) {
      if (domain_.callDepth_++ == 0) domain_.StartCall();
    }
    ~CallScope() {
      if (--domain_.callDepth_ == 0) domain_.EndCall();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    ScriptDomain& domain_;
  };

  // Marks a Lua thread as the one running script code while a resume or a close runs it, so that
  // the watchdog's alarm and a stop reach the thread that runs; raises a script error when such
  // runs nest deeper than kMaxThreadNesting (each level takes C stack the interpreter does not count
  // across threads; CheckThreadNesting before a script's resume or close).
  class ThreadScope {
   public:
    ThreadScope(ScriptDomain& domain, lua_State* thread);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    ScriptDomain& domain_;
  };
  static constexpr std::size_t kMaxThreadNesting = 150;
  // Whether threads carry a hook between deadlines: only under ThreadSanitizer (see WatchHook).
#ifdef SHELL_SIGNALS_AT_ATOMICS
  static constexpr bool kHookWhileResting = true;
#else
  static constexpr bool kHookWhileResting = false;
#endif
  void CheckThreadNesting(lua_State* L);
  // A stop is in progress: the outermost call ran out of time.
  bool Stopping() const { return stopping_; }

  // The allocation budget of the domain's state in bytes (0 = none). Script code that allocates
  // past it, or asks the host for a copy past the room left (HostAllocation), gets a "not enough
  // memory" error; host code between script calls is not limited,
  // so a full budget never fails an unprotected push.
  void SetMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }
  std::size_t MemoryLimit() const { return memoryLimit_; }
  std::size_t MemoryUsed() const { return memoryUsed_; }
  std::size_t MemoryPeak() const { return memoryPeak_; }

  // Value conversion for hook arguments and results, on the running state (Stack()) or on L.
  void Push(const Value& value) { Push(running_, value); }
  Value ToValue(int index) { return ToValue(running_, index); }
  void Push(lua_State* L, const Value& value);
  Value ToValue(lua_State* L, int index);

  // Inheritance adapters by adapted host type; the first registration for a type wins.
  bool RegisterAdapter(std::shared_ptr<InheritanceAdapter> adapter);
  const InheritanceAdapter* FindAdapter(const TypeInfo& adapted) const;
  const std::vector<std::shared_ptr<InheritanceAdapter>>& Adapters() const { return adapters_; }

  // The delegate adapters and converters registered in this domain.
  DelegateRegistry& Delegates() { return *delegates_; }

  // Changes whenever a member is added to a script class after its creation.
  std::uint64_t ClassVersion() const { return classVersion_; }
  void ClassChanged() { ++classVersion_; }

  // Storage for overload dispatch data that lives as long as the state.
  script_host::OverloadSet& AddOverloadSet();

  // Parameter count of the function at `index` (a first parameter named self not counted), and
  // whether it is declared with self.
  static int ParameterCount(lua_State* L, int index, bool* declaredWithSelf = nullptr);

 private:
  ScriptDomain();
  void OpenSafeLibraries();
  void InstallClassFunction();
  static void WatchHook(lua_State* L, struct lua_Debug* ar);
  // The hook a thread has while nothing is due: none, or the polling one without a timer.
  void SetRestingHook(lua_State* L);
  void UpdateWatchHook();
  void StartCall();
  // Bytes the budget has left for host allocations during a call (SIZE_MAX without a budget).
  static std::size_t Room(const void* domain);
  void EndCall();
  // Sets the alarm for the earliest of the deadline and the running call's end (on the watchdog clock).
  void ArmAlarm(double now);
  void SwitchAlarmTarget(lua_State* thread);
  [[noreturn]] void Stop(lua_State* L, std::string message);
  // The stop due now on the watchdog clock ("" when none): the deadline's, then the call limit's.
  std::string DueStop(double now);
  static void* Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);

  lua_State* L_ = nullptr;
  int typesRef_ = -1;  // registry reference: full name -> class table
  std::map<std::string, std::unique_ptr<ScriptType>> typeCache_;
  std::map<std::string, Redirection> redirections_;
  std::deque<script_host::OverloadSet> overloads_;
  std::unique_ptr<DelegateRegistry> delegates_;
  std::vector<std::shared_ptr<InheritanceAdapter>> adapters_;
  std::uint64_t classVersion_ = 0;
  std::type_index lastRecordType_ = typeid(void);
  const TypeInfo* lastRecordInfo_ = nullptr;
  std::optional<double> deadline_;  // on the watchdog clock
  double deadlineSeconds_ = 0;
  std::function<double()> clock_;
  bool steadyClock_ = true;   // clock_ is the steady clock, the alarm's own
  double alarmEvery_ = 0;     // with another clock: how often the alarm looks
  double alarmDue_ = 0;       // when the alarm set last is for, on the watchdog clock
  double callLimit_ = 0;
  int callDepth_ = 0;          // nested calls from host code into script code
  double callDeadline_ = 0;    // the outermost call's end
  bool stopping_ = false;      // the outermost call ran out of time: every instruction raises
  std::string stopMessage_;
  std::unique_ptr<WatchdogTimer> alarm_;  // null: no timer here, the hook polls the clock
  std::vector<lua_State*> threads_;       // the threads resumes and closes run now, innermost last
  HostAllocation::Room outerRoom_;        // the room a call replaced, given back when it ends
  std::size_t memoryLimit_ = 0;
  std::size_t memoryUsed_ = 0;
  std::size_t memoryPeak_ = 0;
};

// A Lua value held by host code (a table, a function): a registry reference that is released
// with the last holder, if the domain still exists.
class LuaScriptValue final : public ScriptValue {
 public:
  LuaScriptValue(std::weak_ptr<ScriptDomain> domain, int ref) : domain_(std::move(domain)), ref_(ref) {}
  ~LuaScriptValue() override;
  // Pushes the value; false (nothing pushed) when the domain is gone.
  bool Push(lua_State* L) const;
  std::shared_ptr<ScriptDomain> Domain() const { return domain_.lock(); }

 private:
  std::weak_ptr<ScriptDomain> domain_;
  int ref_;
};
