#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DeferredDestruction.h"
#include "platform/core/FrameSteps.h"
#include "platform/core/Handle.h"
#include "platform/core/HostMessageQueue.h"
#include "platform/core/ObjectLife.h"
#include "platform/core/PhaseHooks.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneRegistry.h"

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
// The engine runs the life steps and the frame's order; its parts keep the routines
// (RoutineScheduler), the destroy queue (DeferredDestruction), the scenes (SceneRegistry), the host
// messages (HostMessageQueue), the phase hooks (PhaseHooks) and the frame steps' lists (FrameSteps).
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
  // For shell code that must not touch the object again. InvalidCastError for a transform.
  void Destroy(Object* object);
  // Script code's destruction: the object stays live for the rest of the frame (handles hold, its
  // members read as before, its steps and routines go on); in the deferred-destruction phase it
  // turns missing, its steps run and it is freed, as after Destroy. Asking twice is asking once.
  // InvalidCastError for a transform.
  void DestroyAtEndOfFrame(Object* object);
  // Same, but the steps run and the object is freed now. Not for an object whose callback is
  // running (use Destroy there).
  // std::logic_error when it is (the object would be freed under the running code).
  void DestroyImmediate(Object* object);

  // Scenes are builder functions registered by name; a switch takes effect at the end of the frame
  // and destroys every root object not marked to survive scene changes.
  using SceneBuilder = SceneRegistry::Builder;
  static void RegisterScene(const std::string& name, SceneBuilder builder);
  static bool HasScene(const std::string& name);
  // std::invalid_argument for an unregistered name.
  void LoadScene(const std::string& name);
  // Builds the scene now (start-up, tests); the current scene's objects are destroyed first.
  void LoadSceneNow(const std::string& name);
  const std::string& ActiveSceneName() const { return scenes_.Active(); }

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
  static std::uint64_t TreeVersion() { return FrameSteps::TreeVersion(); }
  SceneObject* FindActiveObject(const std::string& name) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class PhaseHook;
  friend class DeferredDestruction;  // runs the Disabled and Destroying steps of what it frees
  // Any change that can add a component to a frame step, free one or reorder them: membership,
  // order, active flags, parents, enabled flags, the first steps having run, freeing.
  static void NoteTreeChange() { FrameSteps::NoteTreeChange(); }
  // Called as a component is freed: a phase under way then passes its snapshot entry by.
  static void NoteComponentFreed(const Component* component);
  // Counts the live components of classes overriding each frame step, so that a phase nobody
  // overrides skips its walk of the tree.
  static void NoteStepUsers(std::uint8_t steps, int change) { FrameSteps::NoteStepUsers(steps, change); }

  // Life steps; each logs an escaping exception and returns.
  void RunCreated(Component& c);
  void RunEnable(Component& c);
  void RunDisable(Component& c);
  void OnBecameActive(SceneObject& object);
  void OnBecameInactive(SceneObject& object);
  template <class F>
  void Guarded(const char* step, const Component& c, F&& call);

  RoutineHandle StartRoutine(Component& owner, Routine routine) { return routines_.Start(owner, std::move(routine)); }
  void StopRoutines(const Component& owner) { routines_.Stop(owner); }

  void RunDestroySteps(SceneObject& object);
  // Disabled and Destroying for a scene object's subtree or for one component.
  void RunObjectDestroySteps(Object& object);
  void DeliverHostMessages();
  void RunStep(int index, const char* name);
  void RunStarts();
  void RemoveHook(std::uint64_t id) { hooks_.Remove(id); }
  void SwitchScene(const std::string& name);

  std::unique_ptr<Clock> clock_;
  std::shared_ptr<Engine*> self_;
  double startReal_ = 0;
  double lastReal_ = 0;
  double fixedTime_ = 0;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Handle<Component>> pendingStart_;
  RoutineScheduler routines_;
  DeferredDestruction destruction_{*this, routines_};  // after routines_, which it refers to
  PhaseHooks hooks_;
  HostMessageQueue hostMessages_;  // the only part other threads touch (PostHostMessage)
  SceneRegistry scenes_;
  std::optional<int> quitCode_;
  std::vector<std::unique_ptr<EngineService>> services_;
  FrameSteps steps_;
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
