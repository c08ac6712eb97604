/*
 * Drives the scene tree through its life: the constructor claims the single engine slot and the
 * frame thread, RunFrame walks the phases, and the destructor takes everything down in a fixed
 * order. Component callbacks run through Guarded, which counts them as running and logs what they
 * throw. Flags on the component (created_, inEnabledState_, started_, destroyingDone_) keep each
 * life step from repeating wrongly, and are set before the callback runs, so re-entry is harmless.
 * Enabled queues a component in pendingStart_, and RunStarts drains that queue in the next frame
 * phase that reaches it.
 */
#include "platform/core/Engine.h"

#include <stdexcept>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"

namespace {
Engine* gCurrent = nullptr;

std::string Where(const Component& c, const char* step) { return c.Type().Name() + "." + step; }
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), self_(std::make_shared<Engine*>(this)) {
  // Thrown before gCurrent is touched; the destructor does not run for a constructor that throws,
  // so the first engine stays current.
  if (gCurrent != nullptr) throw std::logic_error("an engine is already running");
  gCurrent = this;
  Time::Reset();
  startReal_ = lastReal_ = clock_->Now();
  Log::SetFrameThread();
  FrameThreadChecker().BindToCurrentThread();
}

Engine::~Engine() {
  // Routine frames may hold requests and handles on objects; they go before the objects do.
  routines_.DestroyAll();
  // Every root is marked before any step runs, so a Destroying callback already finds the other
  // trees' objects missing through its handles.
  for (auto& root : roots_) {
    if (root->IsAlive()) DeferredDestruction::MarkTreeDestroyed(*root);
  }
  std::vector<SceneObject*> snapshot;
  for (auto& root : roots_) snapshot.push_back(root.get());
  for (SceneObject* root : snapshot) RunDestroySteps(*root);
  roots_.clear();
  while (!services_.empty()) services_.pop_back();
  // Services go before this line because one may own a PhaseHook, whose destructor still reaches
  // RemoveHook through self_. gCurrent is cleared later still, so callbacks run during teardown
  // can call Current().
  hooks_.Clear();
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
    // A count and not a flag, since callbacks nest: Created may lead to another callback of the
    // same component. It is declared outside the try, so the count is still raised while the catch
    // block reads c.owner_.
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
  // Checked afresh because Created may have destroyed, disabled or deactivated the component.
  if (c.IsAlive() && c.enabled_ && c.owner_->ActiveInHierarchy()) RunEnable(c);
}

void Engine::RunEnable(Component& c) {
  if (c.inEnabledState_) return;
  c.inEnabledState_ = true;
  Guarded("Enabled", c, [&] { c.Enabled(); });
  // Enabling, disabling and enabling again before RunStarts queues the component twice; the
  // started_ check there drops the second entry.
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
  // The starting object's own active flag is not checked, so this also serves an object that has
  // just been switched off. A child whose own flag is off is skipped with its whole subtree, as
  // the change above it makes no difference there.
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
    // An earlier callback in this loop may have destroyed this component or deactivated its owner
    // again.
    if (c == nullptr || !c->owner_->ActiveInHierarchy()) continue;
    // Created runs even when enabled_ is false; RunCreated then leaves out Enabled.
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
      // Routines stop even for a component that is not in the enabled state, where RunDisable does
      // nothing.
      StopRoutines(*c);
      RunDisable(*c);
    }
  }
}

// ---- routines

std::size_t Engine::ResumeFinishedOperationWaits() {
  SHELL_CHECK_FRAME_THREAD("Engine::ResumeFinishedOperationWaits");
  return routines_.ResumeFinishedOperationWaits();
}

// ---- destruction

void Engine::RunDestroySteps(SceneObject& object) {
  std::vector<Component*> all;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) all.push_back(c.get());
    // Pushed in reverse so the first child is popped first: A with children B and C is visited A,
    // B, C.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  // The whole subtree gets Disabled before any of it gets Destroying. A component that was never
  // created gets no Destroying.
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
  destruction_.Destroy(object);
}

void Engine::DestroyAtEndOfFrame(Object* object) {
  SHELL_CHECK_FRAME_THREAD("Engine::DestroyAtEndOfFrame");
  destruction_.DestroyAtEndOfFrame(object);
}

void Engine::DestroyImmediate(Object* object) {
  SHELL_CHECK_FRAME_THREAD("Engine::DestroyImmediate");
  destruction_.DestroyImmediate(object);
}

// ---- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  SceneRegistry::Register(name, std::move(builder));
}

bool Engine::HasScene(const std::string& name) { return SceneRegistry::Has(name); }

void Engine::LoadScene(const std::string& name) {
  SHELL_CHECK_FRAME_THREAD("Engine::LoadScene");
  scenes_.Request(name);
}

void Engine::LoadSceneNow(const std::string& name) {
  SHELL_CHECK_FRAME_THREAD("Engine::LoadSceneNow");
  // Checked before SwitchScene, so an unknown name leaves the current scene untouched.
  if (!HasScene(name)) throw std::invalid_argument("no scene named '" + name + "' is registered");
  SwitchScene(name);
}

void Engine::SwitchScene(const std::string& name) {
  std::vector<SceneObject*> doomed;
  for (auto& root : roots_) {
    // Roots already missing are left out; collecting first keeps the loop clear of changes to
    // roots_.
    if (root->IsAlive() && !root->survives_) doomed.push_back(root.get());
  }
  for (SceneObject* root : doomed) Destroy(root);
  // Frees the old scene before the builder runs, along with whatever else was queued for
  // destruction.
  destruction_.Process();
  scenes_.SetActive(name);
  const SceneBuilder builder = SceneRegistry::BuilderOf(name);
  // Like a life step: a builder that throws is logged, and the engine goes on with what it built.
  try {
    builder();
  } catch (const std::exception& e) {
    Log::Exception(e.what(), "in the builder of the scene '" + name + "'");
  }
}

// ---- host messages, hooks

void Engine::PostHostMessage(const std::string& objectName, const std::string& method, const std::string& argument) {
  hostMessages_.Post(objectName, method, argument);
}

void Engine::DeliverHostMessages() {
  for (const HostMessageQueue::Message& m : hostMessages_.Take()) {
    // Looked up per message, so a message sees the names and active flags left by the ones before
    // it.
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
  // The caller must keep the result: dropping it unregisters the work at once.
  return PhaseHook(self_, hooks_.Add(phase, std::move(work)));
}

PhaseHook& PhaseHook::operator=(PhaseHook&& other) noexcept {
  if (this != &other) {
    // Unregisters the hook held so far, which would otherwise stay registered with no owner.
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
  // The first request wins: Quit(2) then Quit(0) exits with 2. The current frame still runs to its
  // end.
  if (!quitCode_) quitCode_ = exitCode;
}

SceneObject* Engine::FindActiveObject(const std::string& name) const {
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // An inactive object hides its subtree too. Among equal names the first in tree order is
    // returned.
    if (!o->IsAlive() || !o->activeSelf()) continue;
    if (o->name() == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// ---- the frame

void Engine::NoteComponentFreed(const Component* component) {
  FrameSteps::NoteTreeChange();
  // Components can also be freed while no engine is current; then there is no pass to tell.
  if (gCurrent != nullptr) gCurrent->steps_.NoteFreed(component);
}

// Runs one frame step over a snapshot of the tree taken as the phase begins. The snapshot is kept
// for the next frame while nothing in the tree changes; entries freed while the phase runs are
// passed by, and the others are checked again as their turn comes.
void Engine::RunStep(int index, const char* name) {
  // The index selects the entry, so the order must match the step constants in FrameSteps.
  static constexpr void (Component::*kCalls[3])() = {&Component::FixedTick, &Component::Tick, &Component::GuiPass};
  if (!FrameSteps::HasUsers(index)) return;  // no live component of a class that overrides the step
  const FrameSteps::Pass pass(steps_, index, roots_);
  const auto call = kCalls[index];
  for (Component* c : pass.Items()) {
    // Must come before any read through c, which may point to freed memory by now.
    if (pass.Freed(c)) continue;
    // Component::IsActiveAndEnabled from the component's own fields (the snapshot holds only
    // components that have an owner).
    if (c->enabled_ && c->ownerActive_ && c->IsAlive()) {
      Guarded(name, *c, [&] { (c->*call)(); });
    }
  }
}

void Engine::RunStarts() {
  // Taken out whole, so components enabled by a Started callback wait for the next frame's batch.
  const std::vector<Handle<Component>> batch = std::move(pendingStart_);
  pendingStart_.clear();
  for (const Handle<Component>& h : batch) {
    Component* c = h.get();
    // A component disabled meanwhile loses its entry but not its Started: started_ stays false, so
    // RunEnable queues it again.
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
  hooks_.Run(FramePhase::Input);

  const double step = Time::FixedStep();
  // A huge time scale (script code may set any finite one) must not make one frame run physics
  // steps without end: past this many in a frame, the physics clock drops the rest.
  constexpr int kMaxFixedStepsPerFrame = 1000;
  // With a step of 0.02, fixedTime_ at 0 and game time at 0.05, steps run at 0.02 and 0.04, and
  // the remaining 0.01 carries over. The 1e-9 keeps rounding in the sum from delaying a step that
  // is due.
  for (int steps = 0; fixedTime_ + step <= Time::GameTime() + 1e-9; ++steps) {
    if (steps == kMaxFixedStepsPerFrame) {
      // If 1500 steps are due, 1000 run and 500 are dropped; the next is due one full step after
      // the current game time.
      fixedTime_ = Time::GameTime();
      break;
    }
    fixedTime_ += step;
    RunStep(FrameSteps::kFixedTick, "FixedTick");
  }

  RunStarts();
  hooks_.Run(FramePhase::Ticks);
  RunStep(FrameSteps::kTick, "Tick");
  routines_.ResumeDue(false);
  routines_.Sweep();
  hooks_.Run(FramePhase::Completions);
  RunStep(FrameSteps::kGuiPass, "GuiPass");
  routines_.ResumeDue(true);
  routines_.Sweep();
  destruction_.Process();

  // Last, when no phase is walking the tree. Starts queued by the builder run in the next frame.
  if (const std::optional<std::string> name = scenes_.TakeRequest()) SwitchScene(*name);
}
