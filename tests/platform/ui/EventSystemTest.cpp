/*
 * Feeds pointer, scroll and key input to an event system and checks which objects receive which
 * events, and in what order. Input calls such as Press, Move and Key are queued, and the next
 * Frame() works through them in order, while SetSelectedObject and RaycastAll act at once. Probes
 * on the targets write entries such as "a:down" to one shared journal. UIProbe::Take() hands the
 * journal over and empties it, so a check covers what happened since the previous Take().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/EventDispatch.h"
#include "tests/support/UITestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// RaycastAll lists the topmost hit first, so the front entry is what the pointer would meet. "-"
// stands for no hit and keeps front() from being called on an empty list.
std::string TopAt(EventSystem& es, float x, float y) {
  const auto hits = es.RaycastAll({x, y});
  return hits.empty() ? std::string("-") : hits.front().sceneObject->name();
}

TEST(EventSystemRaycast, TopmostIsDrawnLastAndTargetsCanBeTurnedOff) {
  UIScene s;
  // back covers 0 to 200 and front 100 to 300 on both axes, so they overlap at (150, 150) while
  // (50, 150) belongs to back alone. child covers 10 to 60 inside back.
  SceneObject* back = UIScene::Target("back", s.root(), 0, 0, 200, 200, ProbeKind::None);
  SceneObject* front = UIScene::Target("front", s.root(), 100, 100, 200, 200, ProbeKind::None);
  SceneObject* child = UIScene::Target("child", back->transform(), 10, 10, 50, 50, ProbeKind::None);
  EXPECT_EQ(TopAt(*s.events, 150, 150), "front") << "a later sibling is on top";
  EXPECT_EQ(TopAt(*s.events, 20, 20), "child") << "a child is on top of its parent";
  EXPECT_EQ(TopAt(*s.events, 50, 150), "back");
  EXPECT_EQ(TopAt(*s.events, 500, 500), "-");
  ASSERT_EQ(s.events->RaycastAll({150, 150}).size(), 2u);

  front->GetComponent<Image>()->SetRaycastTarget(false);
  EXPECT_EQ(TopAt(*s.events, 150, 150), "back") << "a graphic that is no pointer target lets the pointer through";
  child->SetActive(false);
  EXPECT_EQ(TopAt(*s.events, 20, 20), "back") << "inactive objects are not hit";
  back->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(TopAt(*s.events, 20, 20), "-");
}

TEST(EventSystemRaycast, HigherSortingOrderCanvasIsOnTop) {
  UIScene s;
  UIScene::Target("under", s.root(), 0, 0, 100, 100, ProbeKind::None);
  SceneObject* popupRoot = SceneObject::CreateWith<RectTransform>("Popup");
  Canvas* popup = popupRoot->AddComponent<Canvas>();
  UIScene::Target("over", popupRoot->transform(), 0, 0, 100, 100, ProbeKind::None);
  EXPECT_EQ(TopAt(*s.events, 50, 50), "over") << "equal orders: the later root canvas";
  // Sorting order decides before creation order: -1 puts the later canvas below the first one, and
  // -2 on the first canvas brings the popup back on top.
  popup->SetSortingOrder(-1);
  EXPECT_EQ(TopAt(*s.events, 50, 50), "under");
  s.canvas->SetSortingOrder(-2);
  EXPECT_EQ(TopAt(*s.events, 50, 50), "over");
  popupRoot->SetActive(false);
  EXPECT_EQ(TopAt(*s.events, 50, 50), "under");
}

TEST(EventSystemPointer, EnterAndExitFollowThePointerThroughTheHierarchy) {
  UIScene s;
  SceneObject* panel = UIScene::Target("panel", s.root(), 0, 0, 400, 400);
  UIScene::Target("item", panel->transform(), 100, 100, 100, 100);
  s.events->Move(50, 50);
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "input waits for the next frame";
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("panel:enter"));
  s.events->Move(150, 150);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("item:enter")) << "the parent is still entered";
  EXPECT_TRUE(s.events->IsPointerOverObject());
  s.events->Move(600, 600);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("item:exit", "panel:exit"));
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty());
  EXPECT_FALSE(s.events->IsPointerOverObject());
}

TEST(EventSystemPointer, PressReleaseAndClickGoToTheNearestHandler) {
  UIScene s;
  SceneObject* panel = UIScene::Target("panel", s.root(), 0, 0, 400, 400, ProbeKind::Click);
  SceneObject* icon = UIScene::Target("icon", panel->transform(), 10, 10, 50, 50, ProbeKind::None);  // no handlers
  s.events->Press(20, 20);
  s.events->Release(20, 20);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("panel:enter", "panel:down", "panel:up", "panel:click"));
  const PointerEventData& data = panel->GetComponent<UIClickProbe>()->lastPointer;
  // The press is credited to panel, the nearest ancestor with a handler, while the raycast result
  // keeps icon, the graphic that was hit. A handler can tell the two apart by these fields.
  EXPECT_EQ(data.pointerPress.get(), panel);
  EXPECT_EQ(data.pointerCurrentRaycast.sceneObject.get(), icon) << "the hit itself is reported";
  EXPECT_EQ(data.pressPosition, (Vector2{20, 20}));
  EXPECT_EQ(data.clickCount, 1);
  EXPECT_EQ(EventDispatch::GetEventHandler<IPointerClickHandler>(icon), panel);
}

TEST(EventSystemPointer, ClickOnlyWhenReleasedOverThePressedObject) {
  UIScene s;
  UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::Click);
  UIScene::Target("b", s.root(), 200, 0, 100, 100, ProbeKind::Click);
  s.events->Press(50, 50);
  s.events->Release(250, 50);
  s.Frame();
  // The release carries its own position, so the pointer first crosses from a to b. The up event
  // still goes to a, which was pressed, and because b is another object neither gets a click.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:enter", "a:down", "a:exit", "b:enter", "a:up"));
  s.events->Press(250, 50);
  s.Frame();
  s.events->Release(250, 50);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("b:down", "b:up", "b:click")) << "press and release may be frames apart";
  s.events->Release(250, 50);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "a release without a press is ignored";
}

TEST(EventSystemPointer, QuickSecondClickCountsAsADoubleClick) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::Click);
  UIClickProbe* probe = a->GetComponent<UIClickProbe>();
  s.events->Click(50, 50);
  // The first two clicks are taken in frames 0.1 s apart, which counts as a double click. Three
  // empty frames before the third click make that gap 0.4 s, and the count starts over at 1 rather
  // than reaching 3.
  s.Frame(0.1);
  s.events->Click(50, 50);
  s.Frame(0.1);
  EXPECT_EQ(probe->lastPointer.clickCount, 2);
  s.Frame(0.1);
  s.Frame(0.1);
  s.Frame(0.1);
  s.events->Click(50, 50);
  s.Frame(0.1);
  EXPECT_EQ(probe->lastPointer.clickCount, 1) << "too late for a double click";
}

TEST(EventSystemDrag, ThresholdThenDragEndAndDrop) {
  UIScene s;
  UIScene::Target("card", s.root(), 0, 0, 100, 100);
  UIScene::Target("slot", s.root(), 300, 0, 100, 100);
  s.events->Press(50, 50);
  s.events->Move(55, 55);  // 7 px: under the 10 px threshold
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("card:enter", "card:down", "card:initdrag"));
  s.events->Move(58, 58);  // 11.3 px from the press
  s.events->Move(320, 50);
  s.Frame();
  // The two queued moves are handled separately. At (58, 58) the pointer is past the threshold but
  // still over card, so begindrag and a first drag come before the exit. The move to slot then
  // gives the second drag, which stays with card.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("card:begindrag", "card:drag", "card:exit", "slot:enter", "card:drag"));
  s.events->Release(320, 50);
  s.Frame();
  // up and enddrag go to card, where the press began; drop goes to slot, which is under the
  // pointer.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("card:up", "slot:drop", "card:enddrag")) << "no click after a drag elsewhere";
}

TEST(EventSystemDrag, ThresholdIsASettingAndADraggingAncestorCancelsTheClick) {
  UIScene s;
  s.events->SetPixelDragThreshold(30);
  EXPECT_THROW(s.events->SetPixelDragThreshold(-1), ArgumentOutOfRangeError);
  SceneObject* list = UIScene::Target("list", s.root(), 0, 0, 300, 300);
  SceneObject* row = UIScene::Target("row", list->transform(), 0, 0, 300, 50, ProbeKind::None);
  Button* button = row->AddComponent<Button>();
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });
  s.events->Press(10, 10);
  s.events->Move(10, 30);
  s.Frame();
  // row has the button but no drag handler, so the press belongs to the button and the drag to
  // list. That is why the journal holds no list:down.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("list:enter", "list:initdrag")) << "20 px is under this threshold";
  s.events->Move(10, 45);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("list:begindrag", "list:drag"));
  EXPECT_FALSE(button->isPointerDown()) << "the button was released when the list took the drag";
  s.events->Release(10, 45);
  s.Frame();
  // At (10, 45) the pointer is still over row, so the position alone would allow a click; the drag
  // taken by list is what cancels it. list is also the nearest drop handler under the pointer and
  // receives its own drop.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("list:drop", "list:enddrag"));
  EXPECT_EQ(clicks, 0);
}

TEST(EventSystemPointer, ScrollGoesToTheNearestScrollHandlerUnderThePointer) {
  UIScene s;
  SceneObject* view = UIScene::Target("view", s.root(), 0, 0, 300, 300);
  UIScene::Target("content", view->transform(), 0, 0, 100, 100, ProbeKind::None);
  s.events->Scroll(0, -3);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "no pointer position yet";
  s.events->Move(50, 50);
  s.events->Scroll(0, -3);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("view:enter", "view:scroll"));
  EXPECT_EQ(view->GetComponent<UIProbe>()->lastPointer.scrollDelta, (Vector2{0, -3}));
}

TEST(EventSystemSelection, SelectDeselectAndUpdateSelectedEveryFrame) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100);
  SceneObject* b = UIScene::Target("b", s.root(), 200, 0, 100, 100);
  s.events->SetSelectedObject(a);
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:select"));
  s.Frame();
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:updateselected", "a:updateselected"));
  s.events->SetSelectedObject(b);
  // Selection events are sent inside SetSelectedObject, without a frame, and the old object hears
  // of the change before the new one.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:deselect", "b:select"));
  EXPECT_EQ(s.events->currentSelectedObject(), b);
  s.events->SetSelectedObject(b);
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "selecting the selected object again sends nothing";

  s.events->Click(700, 700);  // on nothing
  s.Frame();
  // The selected object gets its per-frame update before the queued click is handled, so b is
  // updated once more and then deselected.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("b:updateselected", "b:deselect"));
  EXPECT_EQ(s.events->currentSelectedObject(), nullptr);
}

// Moves the selection on from its select handler, which the event system refuses.
class SelectRedirect : public Component, public ISelectHandler {
 public:
  SceneObject* other = nullptr;
  // Runs inside the SetSelectedObject call that is still sending its select event, which makes
  // this a nested change. other must therefore be set before the object is selected.
  void HandleSelect(BaseEventData&) override { EventSystem::Current()->SetSelectedObject(other); }
};

TEST(EventSystemSelection, ChangingTheSelectionFromASelectHandlerIsRefused) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100);
  SceneObject* b = UIScene::Target("b", s.root(), 200, 0, 100, 100);
  a->AddComponent<SelectRedirect>()->other = b;
  const auto errors = Log::Count(LogType::Error);
  s.events->SetSelectedObject(a);
  EXPECT_EQ(Log::Count(LogType::Error), errors + 1);
  EXPECT_EQ(s.events->currentSelectedObject(), a);
  EXPECT_FALSE(s.events->alreadySelecting());
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:select"));
}

struct KeyCase {
  const char* key;
  const char* expected;
};

TEST(EventSystemKeys, SubmitCancelAndMoveGoToTheSelectedObject) {
  const KeyCase cases[] = {
      {"submit", "a:submit"}, {"cancel", "a:cancel"}, {"up", "a:move up"},
      {"down", "a:move down"}, {"left", "a:move left"}, {"right", "a:move right"},
  };
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100);
  s.events->Key("submit");
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "nothing is selected";
  s.events->SetSelectedObject(a);
  // Discards the select event, so the loop below sees one frame's events per key.
  UIProbe::Take();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    s.events->Key(c.key);
    s.Frame();
    EXPECT_THAT(UIProbe::Take(), ElementsAre("a:updateselected", c.expected));
  }
  s.events->SetSendNavigationEvents(false);
  s.events->Key("submit");
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:updateselected"));
  EXPECT_THROW(s.events->Key("enter"), ArgumentOutOfRangeError);
  EXPECT_THROW(s.events->Press(NAN, 0), ArgumentOutOfRangeError);
}

TEST(EventSystemLifetime, ADestroyedObjectUnderThePointerIsDropped) {
  UIScene s;
  SceneObject* panel = UIScene::Target("panel", s.root(), 0, 0, 400, 400);
  SceneObject* item = UIScene::Target("item", panel->transform(), 0, 0, 100, 100);
  s.events->Move(50, 50);
  s.events->Press(50, 50);
  s.Frame();
  // Entering both at once reports the inner object first. The press is taken by item, so panel
  // gets neither down nor initdrag.
  EXPECT_THAT(UIProbe::Take(), ElementsAre("item:enter", "panel:enter", "item:down", "item:initdrag"));
  s.events->SetSelectedObject(item);
  UIProbe::Take();
  Engine::Current().Destroy(item);
  // Press, hover, pending drag and selection all refer to item at this point, and the queued move
  // and release have to cope with that target being gone. panel was entered before and gets no
  // second enter.
  s.events->Move(60, 60);
  s.events->Release(60, 60);
  s.Frame();
  // No event reaches the destroyed item; the panel under the pointer takes nothing it did not ask for.
  EXPECT_THAT(UIProbe::Take(), IsEmpty());
  EXPECT_EQ(s.events->currentSelectedObject(), nullptr);
  s.events->Move(600, 600);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("panel:exit"));
}

TEST(EventSystemLifetime, AHandlerMayDestroyTheObjectItHandles) {
  UIScene s;
  SceneObject* a = UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::None);
  Button* button = a->AddComponent<Button>();
  int clicks = 0;
  button->onClick().AddListener([&] {
    ++clicks;
    Engine::Current().Destroy(a);
  });
  button->onClick().AddListener([&] { ++clicks; });
  s.events->Click(50, 50);
  s.events->Click(50, 50);
  s.Frame();
  // Both listeners run on the first click although the first one destroys the button's object,
  // which gives 2. The second click sits in the same frame's queue and adds nothing.
  EXPECT_EQ(clicks, 2) << "the second click finds the button gone";
  s.Frame();
  EXPECT_EQ(s.canvasObject->ChildCount(), 0);
}

TEST(EventSystemLifetime, OnlyTheFirstEventSystemProcessesInput) {
  UIScene s;
  UIScene::Target("a", s.root(), 0, 0, 100, 100, ProbeKind::Click);
  EventSystem* second = SceneObject::Create("EventSystem2")->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::Current(), s.events);
  // Input queued on the waiting system stays in its own queue. When the first system is
  // deactivated, the second becomes current and the next frame delivers the kept click.
  second->Click(50, 50);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), IsEmpty()) << "the idle system's queue is not consumed";
  s.events->sceneObject().SetActive(false);
  EXPECT_EQ(EventSystem::Current(), second);
  s.Frame();
  EXPECT_THAT(UIProbe::Take(), ElementsAre("a:enter", "a:down", "a:up", "a:click"));
  EXPECT_EQ(TypeRegistry::Instance().Find("EventSystem"), &EventSystem::StaticType());
}

}  // namespace
