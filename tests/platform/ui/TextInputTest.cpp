// Typed text reaches the selected object's text-input handlers, in order, and nothing else.
#include <gtest/gtest.h>

#include "tests/support/UITestSupport.h"

// Appends each text event it receives, so typed shows both what arrived and in which order.
class TypingProbe : public Component, public ITextInputHandler {
  SHELL_OBJECT_TYPE(TypingProbe)

 public:
  std::string typed;
  void HandleTextInput(TextEventData& e) override { typed += e.text; }
};
const TypeInfo& TypingProbe::StaticType() {
  // The function-local static makes the type register once, on the first call.
  static const TypeInfo& type = TypeRegistry::Instance().Define<TypingProbe, Component>("TypingProbe").Done();
  return type;
}

TEST(TextInput, TypedTextGoesToTheSelectedObjectOnly) {
  UIScene s;
  TypingProbe* field = UIScene::Box("field", s.root(), 0, 0, 100, 40)->AddComponent<TypingProbe>();
  TypingProbe* other = UIScene::Box("other", s.root(), 200, 0, 100, 40)->AddComponent<TypingProbe>();
  s.events->Text("lost");  // nothing selected yet
  // This frame runs before anything is selected, so that "lost" is already handled and cannot turn
  // up in the field afterwards.
  s.Frame();
  s.events->SetSelectedObject(&field->sceneObject());
  s.events->Text("加");
  s.events->Text("");  // nothing to send
  s.events->Text("a");
  s.Frame();
  EXPECT_EQ(field->typed, "加a");
  EXPECT_EQ(other->typed, "");
}
