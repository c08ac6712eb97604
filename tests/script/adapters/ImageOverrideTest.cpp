// Script classes derived from the image, called by host code: which member runs (the override or
// the image's own) must follow the script classes as they change, per class and per domain, and
// every failure of an override must reach the host caller as a script error with the stack intact.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "script/adapters/ImageAdapter.h"
#include "tests/support/AdapterTestSupport.h"
#include "tests/support/UITestSupport.h"

namespace {
// Adds a component of the script class `cls` to a new box under the scene's canvas, kept in the
// script global `global`.
ImageAdapterObject* AddImage(UIScene& s, ScriptDomain& domain, const std::string& cls, const std::string& global) {
  SceneObject* holder = UIScene::Box(global, s.root(), 0, 0, 100, 20);
  domain.Push(Value(Handle<Object>(holder)));
  lua_setglobal(domain.State(), "holder");
  Eval(domain, global + " = holder:AddComponent(" + cls + ")");
  return holder->GetComponent<ImageAdapterObject>();
}
}  // namespace

TEST(ImageOverrides, MembersAddedAfterTheFirstCallAreSeen) {
  UIScene s;
  auto domain = RegisteredDomain(R"(
    local Base = class("Game.BaseBar", Image)
    class("Game.Bar", Game.BaseBar)
  )");
  ImageAdapterObject* image = AddImage(s, *domain, "Game.Bar", "bar");
  ASSERT_NE(image, nullptr);
  ILayoutElement& layout = *image;
  const float own = layout.minWidth();
  EXPECT_FLOAT_EQ(layout.minWidth(), own);  // answered from the cache the first call filled
  // On a script base class, after the instance exists.
  Eval(*domain, "function Game.BaseBar:minWidth() return 11 end");
  EXPECT_FLOAT_EQ(layout.minWidth(), 11.0f);
  // On the class itself, taking the place of the base's override.
  Eval(*domain, "function Game.Bar:minWidth() return 12 end");
  EXPECT_FLOAT_EQ(layout.minWidth(), 12.0f);
  // Another member of the same class is not affected.
  EXPECT_FLOAT_EQ(layout.minHeight(), image->Image::minHeight());
}

TEST(ImageOverrides, ClassesSharingAMemberEachGetTheirOwnAnswer) {
  UIScene s;
  auto domain = RegisteredDomain(R"(
    local Wide = class("Game.Wide", Image)
    function Wide:preferredWidth() return 300 end
    class("Game.Plain", Image)
  )");
  ILayoutElement& wide = *AddImage(s, *domain, "Game.Wide", "wide");
  ImageAdapterObject* plainImage = AddImage(s, *domain, "Game.Plain", "plain");
  ILayoutElement& plain = *plainImage;
  const float own = plainImage->Image::preferredWidth();
  ASSERT_NE(own, 300.0f);
  for (int i = 0; i < 3; ++i) {  // alternating, so each call meets the other class's cached answer
    EXPECT_FLOAT_EQ(wide.preferredWidth(), 300.0f);
    EXPECT_FLOAT_EQ(plain.preferredWidth(), own);
  }
}

TEST(ImageOverrides, FailuresReachTheHostCallerAndLeaveTheStackAsItWas) {
  UIScene s;
  auto domain = RegisteredDomain(R"(class("Game.Bar", Image))");
  ImageAdapterObject* image = AddImage(s, *domain, "Game.Bar", "bar");
  // Added once the component exists: adding it lays it out, which would already raise them.
  Eval(*domain, R"(
    function Game.Bar:preferredWidth() error("no width today") end
    function Game.Bar:minWidth() return "wide" end
    function Game.Bar:OnPopulateMesh(vh) kept = vh end
  )");
  ILayoutElement& layout = *image;
  lua_State* L = domain->State();
  const int top = lua_gettop(L);
  // The second time the override comes from the cache, and runs again: the failed call did not
  // leave it marked busy (which would have run the image's own member).
  for (int i = 0; i < 2; ++i) {
    try {
      (void)layout.preferredWidth();
      ADD_FAILURE() << "the override's error was lost";
    } catch (const ScriptError& e) {
      EXPECT_NE(e.Message().find("no width today"), std::string::npos);
      EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(L), top);
  }
  try {
    (void)layout.minWidth();
    ADD_FAILURE() << "a result of the wrong type was taken";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.Message().find("the override minWidth returned a string where"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L), top);
  // The mesh helper lent to the override expires when the call returns.
  Graphic& graphic = *image;
  graphic.UpdateGeometry();
  EXPECT_NE(ErrorOf(*domain, "kept:Clear()").find("lent to a script call that has returned"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST(ImageOverrides, AnswersDoNotCarryOverToAnotherDomain) {
  // The override records are shared by every adapter object of every domain.
  UIScene s;
  const std::string overriding = R"(
    local Bar = class("Game.Bar", Image)
    function Bar:flexibleWidth() return 9 end
  )";
  const std::string plain = R"(class("Game.Bar", Image))";
  for (int round = 0; round < 3; ++round) {
    auto domain = RegisteredDomain(round % 2 == 0 ? overriding : plain);
    ImageAdapterObject* image = AddImage(s, *domain, "Game.Bar", "bar" + std::to_string(round));
    ILayoutElement& layout = *image;
    const float expected = round % 2 == 0 ? 9.0f : image->Image::flexibleWidth();
    EXPECT_FLOAT_EQ(layout.flexibleWidth(), expected) << "round " << round;
    EXPECT_FLOAT_EQ(layout.flexibleWidth(), expected) << "round " << round;
    // Freed now, and with it the domain's last holder: the next round's domain is a new state.
    Engine::Current().DestroyImmediate(&image->sceneObject());
  }
}
