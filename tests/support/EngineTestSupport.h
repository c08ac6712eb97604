/*
 * Lets a test watch component life steps as plain strings while it drives the engine by hand.
 * Recorders append to one process-wide journal, so the order of its lines is the order of steps
 * across objects. TestEngine empties that journal when it is built, Step moves the time and runs a
 * frame, and TakeJournal hands over the lines gathered so far.
 */
#pragma once
// Components and helpers shared by the engine core suites.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

// Writes "<label>:<step>" into a shared journal for every life step it receives.
class Recorder : public Component {
  SHELL_OBJECT_TYPE(Recorder)

 public:
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }
  std::string label = "r";
  Handle<SceneObject> target;  // a designer reference, remapped when cloned
  int answer = 0;

  void Poke(std::string text) { Journal().push_back(label + ":poke " + text); }
  // The field takes part in the sum: with answer 5, Add(1, 2) gives 8.
  int Add(int a, int b) { return a + b + answer; }

 protected:
  void Created() override { Journal().push_back(label + ":Created"); }
  void Enabled() override { Journal().push_back(label + ":Enabled"); }
  void Started() override { Journal().push_back(label + ":Started"); }
  void Tick() override { Journal().push_back(label + ":Tick"); }
  void FixedTick() override { Journal().push_back(label + ":FixedTick"); }
  void GuiPass() override { Journal().push_back(label + ":GuiPass"); }
  void Disabled() override { Journal().push_back(label + ":Disabled"); }
  void Destroying() override { Journal().push_back(label + ":Destroying"); }
};

// The local static makes the registration run once, on the first call.
inline const TypeInfo& Recorder::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Recorder, Component>("Recorder")
                                    .Field("label", &Recorder::label)
                                    .Field("target", &Recorder::target)
                                    .Field("answer", &Recorder::answer)
                                    .Method("Poke", &Recorder::Poke)
                                    .Method("Add", &Recorder::Add)
                                    .Done();
  return type;
}

// An engine on a manual clock; each Step advances the clock and runs one frame.
struct TestEngine {
  ManualClock* clock;
  std::unique_ptr<Engine> engine;
  TestEngine() {
    // The raw pointer is taken before the move, because owned is null afterwards.
    auto owned = std::make_unique<ManualClock>();
    clock = owned.get();
    engine = std::make_unique<Engine>(std::move(owned));
    // The journal outlives each engine, so lines of an earlier test are dropped here.
    Recorder::Journal().clear();
  }
  void Step(double seconds = 0.02) {
    clock->Advance(seconds);
    engine->RunFrame();
  }
  std::vector<std::string> TakeJournal() {
    std::vector<std::string> out;
    // The swap leaves the journal empty, so the next call returns only later lines.
    out.swap(Recorder::Journal());
    return out;
  }
};

inline Recorder* AddRecorder(SceneObject* o, const std::string& label) {
  auto* r = o->AddComponent<Recorder>();
  // A step that runs inside AddComponent is still journaled under the default label "r".
  r->label = label;
  return r;
}
