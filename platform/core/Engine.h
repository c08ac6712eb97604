#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Handle.h"
#include "platform/core/Mutex.h"
#include "platform/core/ObjectLife.h"
#include "platform/core/Routine.h"

class Component;
class Object;
class SceneObject;
class PhaseHook;

// A platform service that lives as long as one engine (the web transfer pump, the asset service).
// Created on first use; destroyed after routines and scene objects, in reverse order of creation.
class EngineService {
 public:
  virtual ~EngineService() = default;
};

// Points in the frame where platform services run their own work.
enum class FramePhase {
  Input,        // pointer, keys and UI event dispatch
  Ticks,        // the start of the frame ticks: systems that advance many components at once (tweens)
  Completions,  // web and asset completions
};

// The frame loop and owner of the scene tree. One engine exists at a time (Current()).
//
// Order of one frame (RunFrame):
//  1. advance time                      6. Ticks hooks (the tween system), then frame ticks (Tick)
//  2. host messages and log lines       7. routines due (next frame, delays, done operations)
//     queued by other threads           8. Completions hooks (web and asset completions)
//  3. Input hooks                       9. GUI pass, then routines waiting for the end of the frame
//  4. physics steps due (FixedTick)    10. deferred destruction
//  5. first-frame steps (Started)      11. pending scene switch
// Threads: the engine runs on the thread that created it (the frame thread); its entry points
// check that in debug and sanitizer builds. PostHostMessage alone may be called from any thread.
// Every phase iterates a snapshot, so the tree may change under it; an exception escaping a
// callback is logged at exception level and the frame goes on with the next callback.
class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine; std::logic_error when there is none.
  static Engine& Current();
  static bool Exists();

  void RunFrame();
  Clock& clock() const { return *clock_; }

  // For the Completions phase: routines waiting (Promptly) for an operation that is done now resume at once
  // instead of in the next frame's routine phase, so a chain of operations that finish without
  // waiting for the network does not cost a frame per step. Returns how many resumed.
  std::size_t ResumeFinishedOperationWaits();

  // Destruction: the object (and for scene objects, its subtree) is missing to every handle at
  // once; its Disabled/Destroying steps run and it is freed in the deferred-destruction phase.
  void Destroy(Object* object);
  // Same, but the steps run and the object is freed now. Not for an object whose callback is
  // running (use Destroy there).
  // std::logic_error when it is (the object would be freed under the running code).
  void DestroyImmediate(Object* object);

  // Scenes are builder functions registered by name; a switch takes effect at the end of the frame
  // and destroys every root object not marked to survive scene changes.
  using SceneBuilder = std::function<void()>;
  static void RegisterScene(const std::string& name, SceneBuilder builder);
  static bool HasScene(const std::string& name);
  // std::invalid_argument for an unregistered name.
  void LoadScene(const std::string& name);
  // Builds the scene now (start-up, tests); the current scene's objects are destroyed first.
  void LoadSceneNow(const std::string& name);
  const std::string& ActiveSceneName() const { return activeScene_; }

  // Host messages: a method name and one string for the named scene object, delivered on the frame
  // thread in phase 2. Safe to call from any thread.
  void PostHostMessage(const std::string& objectName, const std::string& method, const std::string& argument);

  // Runs `work` in the given phase of every frame while the returned hook lives.
  PhaseHook AddPhaseHook(FramePhase phase, std::function<void()> work);

  void Quit(int exitCode);
  bool QuitRequested() const { return quitCode_.has_value(); }
  int ExitCode() const { return quitCode_.value_or(0); }

  // The engine's instance of service T (default-constructible, derived from EngineService).
  template <class T>
  T& Service() {
    for (auto& s : services_) {
      if (auto* typed = dynamic_cast<T*>(s.get())) return *typed;
    }
    auto created = std::make_unique<T>();
    T& ref = *created;
    services_.push_back(std::move(created));
    return ref;
  }

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // Changes whenever the tree changes in a way that can add, free or reorder a frame step's
  // components (a destruction among them), so a system can skip its own checks while it stays.
  static std::uint64_t TreeVersion() { return treeVersion_; }
  SceneObject* FindActiveObject(const std::string& name) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class PhaseHook;
  // The components a frame step runs over, in tree order, kept between frames while the tree is
  // unchanged. `inUse` while a phase iterates it, so a nested frame collects its own.
  struct StepList {
    std::vector<Component*> items;
    std::uint64_t version = ~std::uint64_t{0};
    bool inUse = false;
  };
  // Any change that can add a component to a frame step, free one or reorder them: membership,
  // order, active flags, parents, enabled flags, the first steps having run, freeing.
  static void NoteTreeChange() { ++treeVersion_; }
  // Called as a component is freed: a phase under way then passes its snapshot entry by.
  static void NoteComponentFreed(const Component* component);
  // Counts the live components of classes overriding each frame step, so that a phase nobody
  // overrides skips its walk of the tree.
  static void NoteStepUsers(std::uint8_t steps, int change) {
    for (int i = 0; i < 3; ++i) {
      if ((steps & kStepBitOf[i]) != 0) stepUsers_[i] += change;
    }
  }
  static constexpr std::uint8_t kStepBitOf[3] = {2, 1, 4};  // FixedTick, Tick, GuiPass (Component::StepBits)
  struct RoutineRecord;
  struct HostMessage {
    std::string object, method, argument;
  };
  struct HookEntry {
    std::uint64_t id;
    FramePhase phase;
    std::function<void()> work;
  };

  // Life steps; each logs an escaping exception and returns.
  void RunCreated(Component& c);
  void RunEnable(Component& c);
  void RunDisable(Component& c);
  void OnBecameActive(SceneObject& object);
  void OnBecameInactive(SceneObject& object);
  template <class F>
  void Guarded(const char* step, const Component& c, F&& call);
  // A callback or routine of the object (or of its subtree) is running.
  static bool CallbackRunsIn(const Object& object);

  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);
  void StopRoutinesInTree(const SceneObject& object);
  void Resume(RoutineRecord& record);
  void ResumeDue(bool endOfFrame);
  void SweepRoutines();

  void MarkTreeDestroyed(SceneObject& object);
  void RunDestroySteps(SceneObject& object);
  // Disabled and Destroying for a scene object's subtree or for one component.
  void RunObjectDestroySteps(Object& object);
  void FreeObject(const std::shared_ptr<ObjectLife>& life);
  // Frees a whole batch with one pass over each owner list, so destroying N objects in one frame
  // costs O(N), not a search of the list per object.
  void FreeBatch(const std::vector<std::shared_ptr<ObjectLife>>& batch);
  void ProcessDestroyQueue();
  void DeliverHostMessages();
  void RunHooks(FramePhase phase);
  void CollectStep(std::uint8_t stepBit, std::vector<Component*>& out);
  void RunStep(int index, const char* name);
  void RunStarts();
  void RemoveHook(std::uint64_t id);
  void SwitchScene(const std::string& name);

  std::unique_ptr<Clock> clock_;
  std::shared_ptr<Engine*> self_;
  double startReal_ = 0;
  double lastReal_ = 0;
  double fixedTime_ = 0;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Handle<Component>> pendingStart_;
  std::vector<std::shared_ptr<RoutineRecord>> routines_;
  std::vector<std::shared_ptr<ObjectLife>> destroyQueue_;
  std::vector<HookEntry> hooks_;
  std::uint64_t nextHookId_ = 1;
  Mutex hostMutex_;
  std::vector<HostMessage> hostMessages_ GUARDED_BY(hostMutex_);
  std::optional<std::string> pendingScene_;
  std::string activeScene_;
  std::optional<int> quitCode_;
  std::vector<std::unique_ptr<EngineService>> services_;
  static inline std::uint64_t treeVersion_ = 0;  // frame thread
  static inline long stepUsers_[3] = {0, 0, 0};   // frame thread; indexed like stepLists_
  std::vector<SceneObject*> walkStack_;           // CollectStep's, kept to spare the allocation
  StepList stepLists_[3];                        // FixedTick, Tick, GuiPass
  int phasesRunning_ = 0;
  std::uint64_t freeSequence_ = 0;
  // Components freed while a phase runs, with the free's sequence number (cleared between phases).
  std::unordered_map<const Component*, std::uint64_t> freedInPhase_;
};

// Keeps a phase hook registered; unregisters on destruction. Must not outlive the engine.
class PhaseHook {
 public:
  PhaseHook() = default;
  PhaseHook(PhaseHook&& other) noexcept : engine_(std::move(other.engine_)), id_(other.id_) { other.engine_.reset(); }
  PhaseHook& operator=(PhaseHook&& other) noexcept;
  ~PhaseHook() { Reset(); }
  void Reset();

 private:
  friend class Engine;
  PhaseHook(std::weak_ptr<Engine*> engine, std::uint64_t id) : engine_(std::move(engine)), id_(id) {}
  // Weak, so a hook that outlives its engine unregisters from nothing instead of a freed engine.
  std::weak_ptr<Engine*> engine_;
  std::uint64_t id_ = 0;
};
