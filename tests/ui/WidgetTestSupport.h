#pragma once
// Probe components and helpers shared by the widget suites.
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/ProbeJournal.h"
#include "ui/Tweener.h"
#include "ui/UIWidgetTypes.h"

// Takes messages by name and writes them into a journal.
class MessageProbe : public Component, public ProbeJournal<MessageProbe> {
  SHELL_OBJECT_TYPE(MessageProbe)

 public:
  std::string label = "m";
  Tweener* currentDuringFinish = nullptr;
  Handle<Tweener> finished;

  void OnTweenDone(Tweener* tween) {
    finished = Handle<Tweener>(tween);
    currentDuringFinish = Tweener::current;
    Journal().push_back(label + ":OnTweenDone");
  }
  void Ping() { Journal().push_back(label + ":Ping"); }
  void Echo(std::string text) { Journal().push_back(label + ":Echo " + text); }
  // Overloads by parameter count, and a method that needs an argument: calls by name refuse them.
  void Twice() { Journal().push_back(label + ":Twice"); }
  void TwiceWith(int n) { Journal().push_back(label + ":Twice " + std::to_string(n)); }
  void NeedsArgument(int n) { Journal().push_back(label + ":NeedsArgument " + std::to_string(n)); }
};

inline const TypeInfo& MessageProbe::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<MessageProbe, Component>("MessageProbe")
                                    .Field("label", &MessageProbe::label)
                                    .Method("OnTweenDone", &MessageProbe::OnTweenDone)
                                    .Method("Ping", &MessageProbe::Ping)
                                    .Method("Echo", &MessageProbe::Echo)
                                    .Method("Twice", &MessageProbe::Twice)
                                    .Method("Twice", &MessageProbe::TwiceWith)
                                    .Method("NeedsArgument", &MessageProbe::NeedsArgument)
                                    .Done();
  return type;
}

// A probe type derived from MessageProbe that overrides Ping (same parameter count: no ambiguity).
class DerivedProbe : public MessageProbe {
  SHELL_OBJECT_TYPE(DerivedProbe)

 public:
  void Ping() { Journal().push_back(label + ":DerivedPing"); }
};

inline const TypeInfo& DerivedProbe::StaticType() {
  static const TypeInfo& type =
      TypeRegistry::Instance().Define<DerivedProbe, MessageProbe>("DerivedProbe").Method("Ping", &DerivedProbe::Ping).Done();
  return type;
}

inline SceneObject* MakeUiObject(const std::string& name, SceneObject* parent = nullptr) {
  return SceneObject::CreateWith<RectTransform>(name, parent ? &parent->transform() : nullptr);
}
