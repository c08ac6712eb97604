#include "platform/core/Engine.h"

#include <map>
#include <unordered_set>
#include <stdexcept>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"

namespace {
Engine* gCurrent = nullptr;

std::map<std::string, Engine::SceneBuilder>& Scenes() {
  static std::map<std::string, Engine::SceneBuilder> scenes;
  return scenes;
}

std::string Where(const Component& c, const char* step) { return c.Type().Name() + "." + step; }
}  // namespace

struct Engine::RoutineRecord {
  Routine::CoroutineHandle handle;
  Handle<Component> owner;
  const Component* ownerKey = nullptr;  // identity only; never dereferenced
  std::string ownerType;                // recorded at the start: the owner may be gone when it throws
  std::shared_ptr<RoutineStatus> status;
  bool running = false;
};

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), self_(std::make_shared<Engine*>(this)) {
  if (gCurrent != nullptr) throw std::logic_error("an engine is already running");
  gCurrent = this;
  Time::Reset();
  startReal_ = lastReal_ = clock_->Now();
  Log::SetFrameThread();
  FrameThreadChecker().BindToCurrentThread();
}

Engine::~Engine() {
  // Routine frames may hold requests and handles on objects; they go before the objects do.
  for (auto& record : routines_) {
    if (record->handle) record->handle.destroy();
    record->handle = {};
    record->status->done = true;
  }
  routines_.clear();
  for (auto& root : roots_) {
    if (root->IsAlive()) MarkTreeDestroyed(*root);
  }
  std::vector<SceneObject*> snapshot;
  for (auto& root : roots_) snapshot.push_back(root.get());
  for (SceneObject* root : snapshot) RunDestroySteps(*root);
  roots_.clear();
  while (!services_.empty()) services_.pop_back();
  hooks_.clear();
  gCurrent = nullptr;
  FrameThreadChecker().Detach();
}

Engine& Engine::Current() {
  if (gCurrent == nullptr) throw std::logic_error("no engine is running");
  return *gCurrent;
}

bool Engine::Exists() { return gCurrent != nullptr; }

template <class F>
void Engine::Guarded(const char* step, const Component& c, F&& call) {
  // Marks the callback as running, so that the component is not freed under it.
  struct Running {
    const Component& c;
    explicit Running(const Component& component) : c(component) { ++c.callbacksRunning_; }
    ~Running() { --c.callbacksRunning_; }
  } running(c);
  try {
    call();
  } catch (const std::exception& e) {
    Log::Exception(e.what(), "in " + Where(c, step) + " of '" + (c.owner_ ? c.owner_->name() : std::string()) + "'");
  }
}

// ---- life steps

void Engine::RunCreated(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  NoteTreeChange();
  Guarded("Created", c, [&] { c.Created(); });
  if (c.IsAlive() && c.enabled_ && c.owner_->ActiveInHierarchy()) RunEnable(c);
}

void Engine::RunEnable(Component& c) {
  if (c.inEnabledState_) return;
  c.inEnabledState_ = true;
  Guarded("Enabled", c, [&] { c.Enabled(); });
  if (!c.started_) pendingStart_.emplace_back(&c);
}

void Engine::RunDisable(Component& c) {
  if (!c.inEnabledState_) return;
  c.inEnabledState_ = false;
  Guarded("Disabled", c, [&] { c.Disabled(); });
}

namespace {
// Components of the subtree's objects that are active in it, in tree order.
void CollectActive(const SceneObject& object, std::vector<Handle<Component>>& out) {
  for (Component* c : object.Components()) out.emplace_back(c);
  for (int i = 0; i < object.ChildCount(); ++i) {
    const SceneObject* child = object.Child(i);
    if (child->IsAlive() && child->activeSelf()) CollectActive(*child, out);
  }
}
}  // namespace

void Engine::OnBecameActive(SceneObject& object) {
  std::vector<Handle<Component>> snapshot;
  CollectActive(object, snapshot);
  for (const Handle<Component>& h : snapshot) {
    Component* c = h.get();
    if (c == nullptr || !c->owner_->ActiveInHierarchy()) continue;
    if (!c->created_) {
      RunCreated(*c);
    } else if (c->enabled_) {
      RunEnable(*c);
    }
  }
}

void Engine::OnBecameInactive(SceneObject& object) {
  std::vector<Handle<Component>> snapshot;
  CollectActive(object, snapshot);
  for (const Handle<Component>& h : snapshot) {
    if (Component* c = h.get()) {
      StopRoutines(*c);
      RunDisable(*c);
    }
  }
}

// ---- routines

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
  SHELL_CHECK_FRAME_THREAD("Engine::StartRoutine");
  if (!routine.Valid()) return RoutineHandle();
  auto record = std::make_shared<RoutineRecord>();
  record->handle = routine.Release();
  record->owner = Handle<Component>(&owner);
  record->ownerKey = &owner;
  record->ownerType = owner.Type().Name();
  record->status = std::make_shared<RoutineStatus>();
  routines_.push_back(record);
  Resume(*record);
  return RoutineHandle(record->status);
}

void Engine::Resume(RoutineRecord& record) {
  if (!record.handle || record.status->done) return;
  if (record.status->stopRequested || !record.owner) {
    record.status->stopRequested = true;
    return;
  }
  record.running = true;
  // Kept from being freed while its routine runs: DestroyImmediate refuses it until then.
  Component* owner = record.owner.get();
  ++owner->callbacksRunning_;
  record.handle.resume();
  --owner->callbacksRunning_;
  record.running = false;
  if (record.handle.done()) {
    if (std::exception_ptr error = record.handle.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::Exception(e.what(), "in a routine of " + record.ownerType);
      }
    }
    record.handle.destroy();
    record.handle = {};
    record.status->done = true;
  }
}

void Engine::StopRoutines(const Component& owner) {
  for (auto& record : routines_) {
    if (record->ownerKey == &owner && !record->status->done) record->status->stopRequested = true;
  }
}

void Engine::StopRoutinesInTree(const SceneObject& object) {
  for (Component* c : object.Components()) StopRoutines(*c);
  for (int i = 0; i < object.ChildCount(); ++i) StopRoutinesInTree(*object.Child(i));
}

void Engine::ResumeDue(bool endOfFrame) {
  const std::vector<std::shared_ptr<RoutineRecord>> snapshot = routines_;
  for (const auto& record : snapshot) {
    if (!record->handle || record->status->done || record->running) continue;
    const RoutineWait& wait = record->handle.promise().wait;
    bool due = false;
    if (endOfFrame) {
      due = wait.kind == RoutineWait::Kind::EndOfFrame;
    } else {
      switch (wait.kind) {
        case RoutineWait::Kind::NextFrame: due = wait.suspendedInFrame < Time::Frame(); break;
        case RoutineWait::Kind::GameTime: due = Time::GameTime() >= wait.until; break;
        case RoutineWait::Kind::RealTime: due = Time::RealTime() >= wait.until; break;
        case RoutineWait::Kind::Operation: due = !wait.isDone || wait.isDone(); break;
        case RoutineWait::Kind::EndOfFrame: due = false; break;
      }
    }
    if (due) Resume(*record);
  }
}

std::size_t Engine::ResumeFinishedOperationWaits() {
  SHELL_CHECK_FRAME_THREAD("Engine::ResumeFinishedOperationWaits");
  std::size_t resumed = 0;
  const std::vector<std::shared_ptr<RoutineRecord>> snapshot = routines_;
  for (const auto& record : snapshot) {
    if (!record->handle || record->status->done || record->running) continue;
    const RoutineWait& wait = record->handle.promise().wait;
    if (wait.kind != RoutineWait::Kind::Operation || !wait.resumeInCompletions || !wait.isDone || !wait.isDone()) continue;
    Resume(*record);
    ++resumed;
  }
  return resumed;
}

void Engine::SweepRoutines() {
  std::vector<std::shared_ptr<RoutineRecord>> keep;
  std::vector<std::shared_ptr<RoutineRecord>> ended;
  keep.reserve(routines_.size());
  for (auto& record : routines_) {
    const bool orphaned = !record->owner;
    if ((record->status->stopRequested || orphaned) && !record->running) {
      ended.push_back(record);
    } else if (!record->status->done) {
      keep.push_back(record);
    }
  }
  routines_ = std::move(keep);
  // Frames are destroyed after the list is settled: their locals' destructors may start or stop
  // other routines.
  for (auto& record : ended) {
    if (record->handle) record->handle.destroy();
    record->handle = {};
    record->status->done = true;
  }
}

// ---- destruction

void Engine::MarkTreeDestroyed(SceneObject& object) {
  NoteTreeChange();
  object.MarkDestroyed();
  for (auto& c : object.components_) static_cast<Object&>(*c).MarkDestroyed();
  for (auto& child : object.children_) MarkTreeDestroyed(*child);
}

void Engine::RunDestroySteps(SceneObject& object) {
  std::vector<Component*> all;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) all.push_back(c.get());
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  for (Component* c : all) RunDisable(*c);
  for (Component* c : all) {
    if (c->created_ && !c->destroyingDone_) {
      c->destroyingDone_ = true;
      Guarded("Destroying", *c, [&] { c->Destroying(); });
    }
  }
}

void Engine::RunObjectDestroySteps(Object& object) {
  if (auto* sceneObject = dynamic_cast<SceneObject*>(&object)) {
    RunDestroySteps(*sceneObject);
  } else if (auto* component = dynamic_cast<Component*>(&object)) {
    RunDisable(*component);
    if (component->created_ && !component->destroyingDone_) {
      component->destroyingDone_ = true;
      Guarded("Destroying", *component, [&] { component->Destroying(); });
    }
  }
}

void Engine::Destroy(Object* object) {
  SHELL_CHECK_FRAME_THREAD("Engine::Destroy");
  if (object == nullptr || !object->IsAlive()) return;
  if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
    StopRoutinesInTree(*sceneObject);
    MarkTreeDestroyed(*sceneObject);
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(component) != nullptr) {
      throw InvalidCastError("a transform cannot be destroyed on its own; destroy its scene object");
    }
    StopRoutines(*component);
    NoteTreeChange();
    object->MarkDestroyed();
  } else {
    object->MarkDestroyed();
  }
  destroyQueue_.push_back(object->Life());
}

bool Engine::CallbackRunsIn(const Object& object) {
  if (const auto* component = dynamic_cast<const Component*>(&object)) return component->callbacksRunning_ > 0;
  if (const auto* sceneObject = dynamic_cast<const SceneObject*>(&object)) {
    for (const auto& component : sceneObject->components_) {
      if (component->callbacksRunning_ > 0) return true;
    }
    for (const auto& child : sceneObject->children_) {
      if (CallbackRunsIn(*child)) return true;
    }
  }
  return false;
}

void Engine::DestroyImmediate(Object* object) {
  SHELL_CHECK_FRAME_THREAD("Engine::DestroyImmediate");
  if (object == nullptr) return;
  if (CallbackRunsIn(*object)) {
    throw std::logic_error("cannot destroy a " + object->Type().Name() +
                           " immediately while one of its callbacks or routines runs; use Destroy");
  }
  const std::shared_ptr<ObjectLife> life = object->Life();
  if (object->IsAlive()) Destroy(object);
  RunObjectDestroySteps(*object);
  SweepRoutines();
  FreeObject(life);
}

void Engine::FreeObject(const std::shared_ptr<ObjectLife>& life) {
  Object* object = life->object;
  if (object == nullptr) return;  // freed with an ancestor already
  if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
    if (sceneObject->parent_ == nullptr && !sceneObject->inScene_) return;  // not in the tree (clone in progress)
    std::unique_ptr<SceneObject> owned = sceneObject->DetachFromOwner();
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    auto& list = component->owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == component) {
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        break;
      }
    }
  }
}

void Engine::ProcessDestroyQueue() {
  while (!destroyQueue_.empty()) {
    const std::vector<std::shared_ptr<ObjectLife>> batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (const auto& life : batch) {
      Object* object = life->object;
      if (object == nullptr) continue;
      RunObjectDestroySteps(*object);
    }
    SweepRoutines();
    FreeBatch(batch);
  }
}

void Engine::FreeBatch(const std::vector<std::shared_ptr<ObjectLife>>& batch) {
  std::unordered_set<const Object*> doomed;
  std::vector<std::vector<std::unique_ptr<SceneObject>>*> objectLists;
  std::vector<std::vector<std::unique_ptr<Component>>*> componentLists;
  std::unordered_set<const void*> listed;
  for (const auto& life : batch) {
    Object* object = life->object;
    if (object == nullptr) continue;
    if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
      if (sceneObject->parent_ == nullptr && !sceneObject->inScene_) continue;  // not in the tree (clone in progress)
      auto* list = &sceneObject->OwnerList();
      if (listed.insert(list).second) objectLists.push_back(list);
    } else if (auto* component = dynamic_cast<Component*>(object)) {
      auto* list = &component->owner_->components_;
      if (listed.insert(list).second) componentLists.push_back(list);
    } else {
      continue;
    }
    doomed.insert(object);
  }
  if (doomed.empty()) return;
  // Moved out first and destroyed after every list is settled: a destructor never sees a list
  // half-way through its compaction.
  std::vector<std::unique_ptr<SceneObject>> freedObjects;
  std::vector<std::unique_ptr<Component>> freedComponents;
  for (auto* list : objectLists) {
    for (auto& p : *list) {
      if (doomed.count(p.get()) != 0) freedObjects.push_back(std::move(p));
    }
    std::erase(*list, nullptr);
  }
  for (auto* list : componentLists) {
    for (auto& p : *list) {
      if (doomed.count(p.get()) != 0) freedComponents.push_back(std::move(p));
    }
    std::erase(*list, nullptr);
  }
  if (!freedObjects.empty()) NoteTreeChange();
  freedComponents.clear();
  freedObjects.clear();
}

// ---- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { Scenes()[name] = std::move(builder); }

bool Engine::HasScene(const std::string& name) { return Scenes().count(name) != 0; }

void Engine::LoadScene(const std::string& name) {
  SHELL_CHECK_FRAME_THREAD("Engine::LoadScene");
  if (!HasScene(name)) throw std::invalid_argument("no scene named '" + name + "' is registered");
  pendingScene_ = name;
}

void Engine::LoadSceneNow(const std::string& name) {
  SHELL_CHECK_FRAME_THREAD("Engine::LoadSceneNow");
  if (!HasScene(name)) throw std::invalid_argument("no scene named '" + name + "' is registered");
  SwitchScene(name);
}

void Engine::SwitchScene(const std::string& name) {
  std::vector<SceneObject*> doomed;
  for (auto& root : roots_) {
    if (root->IsAlive() && !root->survives_) doomed.push_back(root.get());
  }
  for (SceneObject* root : doomed) Destroy(root);
  ProcessDestroyQueue();
  activeScene_ = name;
  const SceneBuilder builder = Scenes().at(name);
  // Like a life step: a builder that throws is logged, and the engine goes on with what it built.
  try {
    builder();
  } catch (const std::exception& e) {
    Log::Exception(e.what(), "in the builder of the scene '" + name + "'");
  }
}

// ---- host messages, hooks

void Engine::PostHostMessage(const std::string& objectName, const std::string& method, const std::string& argument) {
  MutexLock lock(hostMutex_);
  hostMessages_.push_back({objectName, method, argument});
}

void Engine::DeliverHostMessages() {
  std::vector<HostMessage> batch;
  {
    MutexLock lock(hostMutex_);
    batch.swap(hostMessages_);
  }
  for (const HostMessage& m : batch) {
    SceneObject* target = FindActiveObject(m.object);
    if (target == nullptr) {
      Log::Warning("host message '" + m.method + "' for '" + m.object + "': no active scene object has that name");
      continue;
    }
    try {
      const Value argument(m.argument);
      if (!target->SendMessage(m.method, std::span<const Value>(&argument, 1))) {
        Log::Warning("host message '" + m.method + "' for '" + m.object + "': no component has that method");
      }
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in host message '" + m.method + "' for '" + m.object + "'");
    }
  }
}

PhaseHook Engine::AddPhaseHook(FramePhase phase, std::function<void()> work) {
  SHELL_CHECK_FRAME_THREAD("Engine::AddPhaseHook");
  const std::uint64_t id = nextHookId_++;
  hooks_.push_back({id, phase, std::move(work)});
  return PhaseHook(self_, id);
}

void Engine::RemoveHook(std::uint64_t id) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->id == id) {
      hooks_.erase(it);
      return;
    }
  }
}

void Engine::RunHooks(FramePhase phase) {
  std::vector<std::uint64_t> ids;
  for (const HookEntry& h : hooks_) {
    if (h.phase == phase) ids.push_back(h.id);
  }
  for (std::uint64_t id : ids) {
    std::function<void()> work;
    for (const HookEntry& h : hooks_) {
      if (h.id == id) work = h.work;
    }
    if (!work) continue;  // removed by an earlier hook of this pass
    try {
      work();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in a frame phase hook");
    }
  }
}

PhaseHook& PhaseHook::operator=(PhaseHook&& other) noexcept {
  if (this != &other) {
    Reset();
    engine_ = std::move(other.engine_);
    other.engine_.reset();
    id_ = other.id_;
  }
  return *this;
}

void PhaseHook::Reset() {
  if (auto engine = engine_.lock()) (*engine)->RemoveHook(id_);
  engine_.reset();
}

void Engine::Quit(int exitCode) {
  SHELL_CHECK_FRAME_THREAD("Engine::Quit");
  if (!quitCode_) quitCode_ = exitCode;
}

SceneObject* Engine::FindActiveObject(const std::string& name) const {
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->IsAlive() || !o->activeSelf()) continue;
    if (o->name() == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// ---- the frame

void Engine::NoteComponentFreed(const Component* component) {
  ++treeVersion_;
  if (gCurrent != nullptr && gCurrent->phasesRunning_ > 0) {
    gCurrent->freedInPhase_[component] = ++gCurrent->freeSequence_;
  }
}

// Components of live objects active in the hierarchy, alive, enabled, past their first steps and
// of a class that overrides the step, in tree order.
void Engine::CollectStep(std::uint8_t stepBit, std::vector<Component*>& out) {
  std::vector<SceneObject*> nestedStack;
  // A nested frame (inside a phase) walks with its own stack.
  std::vector<SceneObject*>& stack = phasesRunning_ > 0 ? nestedStack : walkStack_;
  stack.clear();
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->IsAlive() || !o->activeSelf() || (o->parent_ == nullptr && !o->inScene_)) continue;
    for (auto& c : o->components_) {
      if ((c->steps_ & stepBit) != 0 && c->IsAlive() && c->enabled_ && c->created_ && c->started_) {
        out.push_back(c.get());
      }
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

// Runs one frame step over a snapshot of the tree taken as the phase begins. The snapshot is kept
// for the next frame while nothing in the tree changes; entries freed while the phase runs are
// passed by, and the others are checked again as their turn comes.
void Engine::RunStep(int index, const char* name) {
  static constexpr std::uint8_t kBits[3] = {Component::kFixedTickStep, Component::kTickStep, Component::kGuiPassStep};
  static_assert(kBits[0] == kStepBitOf[0] && kBits[1] == kStepBitOf[1] && kBits[2] == kStepBitOf[2]);
  static constexpr void (Component::*kCalls[3])() = {&Component::FixedTick, &Component::Tick, &Component::GuiPass};
  StepList& list = stepLists_[index];
  if (stepUsers_[index] == 0) return;  // no live component of a class that overrides the step
  std::vector<Component*> nested;
  std::vector<Component*>* items = &nested;
  if (list.inUse) {
    CollectStep(kBits[index], nested);
  } else {
    if (list.version != treeVersion_) {
      list.items.clear();
      CollectStep(kBits[index], list.items);
      list.version = treeVersion_;
    }
    items = &list.items;
  }
  struct Running {
    Engine& engine;
    bool* inUse;
    Running(Engine& e, bool* use) : engine(e), inUse(use) {
      ++engine.phasesRunning_;
      if (inUse != nullptr) *inUse = true;
    }
    ~Running() {
      if (inUse != nullptr) *inUse = false;
      if (--engine.phasesRunning_ == 0) engine.freedInPhase_.clear();
    }
  } running(*this, items == &list.items ? &list.inUse : nullptr);
  const std::uint64_t startSequence = freeSequence_;
  const auto call = kCalls[index];
  for (Component* c : *items) {
    if (freeSequence_ != startSequence) {
      const auto freed = freedInPhase_.find(c);
      if (freed != freedInPhase_.end() && freed->second > startSequence) continue;
    }
    // Component::IsActiveAndEnabled from the component's own fields (the snapshot holds only
    // components that have an owner).
    if (c->enabled_ && c->ownerActive_ && c->IsAlive()) {
      Guarded(name, *c, [&] { (c->*call)(); });
    }
  }
}

void Engine::RunStarts() {
  const std::vector<Handle<Component>> batch = std::move(pendingStart_);
  pendingStart_.clear();
  for (const Handle<Component>& h : batch) {
    Component* c = h.get();
    if (c == nullptr || c->started_ || !c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    NoteTreeChange();
    Guarded("Started", *c, [&] { c->Started(); });
  }
}

void Engine::RunFrame() {
  SHELL_CHECK_FRAME_THREAD("Engine::RunFrame");
  const double now = clock_->Now();
  Time::BeginFrame(now - startReal_, now - lastReal_);
  lastReal_ = now;

  Log::DeliverQueued();
  DeliverHostMessages();
  RunHooks(FramePhase::Input);

  const double step = Time::FixedStep();
  // A huge time scale (script code may set any finite one) must not make one frame run physics
  // steps without end: past this many in a frame, the physics clock drops the rest.
  constexpr int kMaxFixedStepsPerFrame = 1000;
  for (int steps = 0; fixedTime_ + step <= Time::GameTime() + 1e-9; ++steps) {
    if (steps == kMaxFixedStepsPerFrame) {
      fixedTime_ = Time::GameTime();
      break;
    }
    fixedTime_ += step;
    RunStep(0, "FixedTick");
  }

  RunStarts();
  RunHooks(FramePhase::Ticks);
  RunStep(1, "Tick");
  ResumeDue(false);
  SweepRoutines();
  RunHooks(FramePhase::Completions);
  RunStep(2, "GuiPass");
  ResumeDue(true);
  SweepRoutines();
  ProcessDestroyQueue();

  if (pendingScene_) {
    const std::string name = *pendingScene_;
    pendingScene_.reset();
    SwitchScene(name);
  }
}
