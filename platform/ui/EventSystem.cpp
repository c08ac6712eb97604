/*
 * Turns queued input into handler calls on scene objects. In the input phase the current system
 * drains its queue: pointer events first update position and hover, then run the press, drag or
 * release logic, while keys and text go to the selected object. Each button keeps its own
 * PointerEventData from press to release, so the steps depend on what earlier ones stored there.
 * Handlers may destroy objects or change the selection, which is why targets are held as handles
 * and read again between calls.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <functional>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Graphic.h"

const TypeInfo& EventSystem::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<EventSystem, Component>("EventSystem")
                                    .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold_)
                                    .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents_)
                                    .Field("firstSelected", &EventSystem::firstSelected_)
                                    .Method("Key", &EventSystem::Key)
                                    .Method("Press", &EventSystem::Press)
                                    .Method("Move", &EventSystem::Move)
                                    .Method("Release", &EventSystem::Release)
                                    .Method("Click", &EventSystem::Click)
                                    .Method("Scroll", &EventSystem::Scroll)
                                    .Method("Text", &EventSystem::Text)
                                    .Done();
  return type;
}

namespace {
// Enabled systems in the order they were enabled; the first live, active one is current.
std::vector<Handle<EventSystem>>& Systems() {
  // Shared by all event systems and created on first use. The handles are weak, so a destroyed
  // system leaves an empty entry that Current removes.
  static std::vector<Handle<EventSystem>> systems;
  return systems;
}

// Compares by address. An empty handle would match a null object, so callers pass live objects
// only.
bool Contains(const std::vector<Handle<SceneObject>>& list, const SceneObject* object) {
  return std::any_of(list.begin(), list.end(), [&](const Handle<SceneObject>& h) { return h.get() == object; });
}

// Depth-first in draw order: an object before its children, siblings in order.
void CollectHits(const SceneObject& object, Vector2 position, int sortingOrder, int& depth,
                 std::vector<RaycastResult>& out) {
  // An inactive object ends the walk for its whole subtree, and nothing below it takes a depth
  // number.
  if (!object.IsAlive() || !object.activeSelf()) return;
  for (Graphic* g : object.GetComponents<Graphic>()) {
    // The number is taken before the tests, so depth is the draw position among all graphics
    // visited, not among hits. If the first of three graphics is no raycast target, the other two
    // still get 1 and 2.
    const int at = depth++;
    if (!g->IsActiveAndEnabled() || !g->raycastTarget()) continue;
    if (!g->Raycast(position, nullptr)) continue;
    RaycastResult hit;
    hit.sceneObject = Handle<SceneObject>(&g->sceneObject());
    hit.graphic = Handle<Graphic>(g);
    hit.sortingOrder = sortingOrder;
    hit.depth = at;
    hit.screenPosition = position;
    out.push_back(hit);
  }
  // The depth counter is passed by reference, so numbering runs on through children and siblings,
  // and through nested canvases too.
  for (int i = 0; i < object.ChildCount(); ++i) CollectHits(*object.Child(i), position, sortingOrder, depth, out);
}
}  // namespace

EventSystem* EventSystem::Current() {
  auto& systems = Systems();
  systems.erase(std::remove_if(systems.begin(), systems.end(), [](const Handle<EventSystem>& h) { return !h; }),
                systems.end());
  for (const auto& h : systems) {
    if (h->IsActiveAndEnabled()) return h.get();
  }
  return nullptr;
}

void EventSystem::SetPixelDragThreshold(int pixels) {
  // Zero is allowed: a drag then starts with the first movement.
  if (pixels < 0) throw ArgumentOutOfRangeError("the drag threshold must not be negative");
  pixelDragThreshold_ = pixels;
}

void EventSystem::Enabled() {
  // The system joins the list before Current is asked, so it finds itself there when no earlier
  // one is active.
  Systems().emplace_back(this);
  if (EventSystem* current = Current(); current != nullptr && current != this) {
    Log::Warning("a second EventSystem on '" + sceneObject().name() + "' stays idle while '" +
                 current->sceneObject().name() + "' is current");
  }
  // An idle system gets its hook as well. The test runs in every input phase, so it takes over
  // without further setup once the systems ahead of it are disabled or destroyed.
  hook_ = Engine::Current().AddPhaseHook(FramePhase::Input, [this] {
    if (Current() == this) Process();
  });
}

void EventSystem::Started() {
  // Goes through SetSelectedObject, not a plain assignment, so the object's select handlers run.
  if (SceneObject* first = firstSelected_.get()) SetSelectedObject(first);
}

void EventSystem::Disabled() {
  hook_.Reset();
  auto& systems = Systems();
  systems.erase(std::remove_if(systems.begin(), systems.end(),
                               [this](const Handle<EventSystem>& h) { return !h || h.get() == this; }),
                systems.end());
  // Pointer state is for this run of the system; handlers are not told (their objects may be
  // going away with it).
  hovered_.clear();
  hover_ = {};
  buttons_ = {};
  pressed_ = {};
  // With the position forgotten, the first pointer event after enabling reports a zero delta
  // instead of a jump from the old place. The selection is not cleared here.
  pointerKnown_ = false;
}

const PointerEventData& EventSystem::pointerData(PointerButton button) const {
  // The unsigned conversion turns a negative value into a huge index, so one comparison rejects
  // both ends of the range.
  const auto index = static_cast<std::size_t>(button);
  if (index >= buttons_.size()) throw ArgumentOutOfRangeError("unknown pointer button");
  return buttons_[index];
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) const {
  SHELL_CHECK_FRAME_THREAD("EventSystem::RaycastAll");
  std::vector<RaycastResult> hits;
  const std::vector<Canvas*> canvases = Canvas::ActiveRootCanvases();  // bottom first
  // The canvases come bottom first, so walking them backwards puts the hits of the topmost canvas
  // at the front.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    // Depth restarts at 0 for each canvas and means nothing across canvases, so each canvas's hits
    // are sorted apart and then appended.
    std::vector<RaycastResult> canvasHits;
    int depth = 0;
    CollectHits((*it)->sceneObject(), screenPosition, (*it)->sortingOrder(), depth, canvasHits);
    std::stable_sort(canvasHits.begin(), canvasHits.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
    hits.insert(hits.end(), canvasHits.begin(), canvasHits.end());
  }
  return hits;
}

// Without a hit the result is empty and its isValid() is false, which callers use to mean that the
// pointer is over nothing.
RaycastResult EventSystem::RaycastTop(Vector2 position) const {
  std::vector<RaycastResult> hits = RaycastAll(position);
  return hits.empty() ? RaycastResult{} : hits.front();
}

bool EventSystem::IsPointerOverObject() const { return pointerKnown_ && hover_.isValid(); }

void EventSystem::SetSelectedObject(SceneObject* selected) {
  SHELL_CHECK_FRAME_THREAD("EventSystem::SetSelectedObject");
  // Deselect and select handlers run inside this method. A nested change would send its events in
  // the middle of the outer pair, so it is refused.
  if (selecting_) {
    Log::Error("SetSelectedObject was called while a selection change was being sent; ignored");
    return;
  }
  if (selected == selected_.get()) return;
  selecting_ = true;
  // The destructor clears the flag on every way out. If it stayed set after an exception, each
  // later selection change would be ignored.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{selecting_};
  BaseEventData data;
  Prepare(data);
  // The order is fixed: deselect handlers run while the old object is still selected, select
  // handlers once the new one is. Each call has its own data, so a Use() by the first does not
  // reach the second.
  EventDispatch::Execute<IDeselectHandler>(selected_.get(), data, &IDeselectHandler::HandleDeselect);
  selected_ = Handle<SceneObject>(selected);
  BaseEventData selectData;
  Prepare(selectData);
  EventDispatch::Execute<ISelectHandler>(selected, selectData, &ISelectHandler::HandleSelect);
}

void EventSystem::Process() {
  SHELL_CHECK_FRAME_THREAD("EventSystem::Process");
  // The selected object gets its update before this frame's input, so it does not yet see the
  // effect of events still in the queue.
  SendUpdateSelected();
  for (const InputEvent& event : input_.TakeAll()) {
    if (!IsActiveAndEnabled()) break;  // a handler turned the system off: the rest is dropped
    HandleInput(event);
  }
  // Runs even when no input came, because objects can appear, move or vanish under a resting
  // pointer.
  if (pointerKnown_ && IsActiveAndEnabled()) UpdateHover();
}

void EventSystem::SendUpdateSelected() {
  SceneObject* selected = selected_.get();
  if (selected == nullptr) return;
  BaseEventData data;
  Prepare(data);
  EventDispatch::Execute<IUpdateSelectedHandler>(selected, data, &IUpdateSelectedHandler::HandleUpdateSelected);
}

void EventSystem::HandleInput(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Move:
      MovePointer(event.position);
      break;
    case InputEvent::Kind::Press: {
      // Position and hover are brought up to date first, so that enter events arrive before the
      // press and the press raycast uses the new position.
      MovePointer(event.position);
      PointerEventData& data = Data(event.button);
      // A second press without a release first finishes the earlier one. Otherwise its target
      // would never get pointer up, and a running drag would never end.
      if (pressed_[static_cast<std::size_t>(event.button)]) ProcessRelease(data);  // a lost release
      pressed_[static_cast<std::size_t>(event.button)] = true;
      ProcessPress(data);
      break;
    }
    case InputEvent::Kind::Release: {
      MovePointer(event.position);
      // Without a press on record there is no target to release, so only the pointer movement
      // counts.
      if (!pressed_[static_cast<std::size_t>(event.button)]) break;  // pressed before the system ran
      pressed_[static_cast<std::size_t>(event.button)] = false;
      ProcessRelease(Data(event.button));
      break;
    }
    case InputEvent::Kind::Scroll:
      ProcessScroll(event.scroll);
      break;
    case InputEvent::Kind::Key:
      ProcessKey(event.key);
      break;
    case InputEvent::Kind::Text:
      ProcessText(event.text, TextEditKey::None);
      break;
  }
}

void EventSystem::MovePointer(Vector2 position) {
  const Vector2 delta = pointerKnown_ ? position - position_ : Vector2{};
  // The first known position counts as movement although its delta is zero.
  const bool moved = !pointerKnown_ || !(delta == Vector2{});
  position_ = position;
  pointerKnown_ = true;
  // Every button's data follows the pointer, pressed or not, so a later press starts from the
  // current position. The button field is set again because Disabled resets the whole array.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].button = static_cast<PointerButton>(i);
    buttons_[i].position = position;
    buttons_[i].delta = delta;
  }
  UpdateHover();
  // A press or release at an unchanged position refreshes hover but sends no drag events.
  if (!moved) return;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (pressed_[i]) ProcessDrag(buttons_[i]);
  }
}

// Compares the chain from the hit object up to its root with the objects that already received
// enter, and tells only the difference. Moving from A/B/C to A/B/D sends exit to C and enter to D;
// A and B hear nothing. Enter and exit share the left button's data, whichever button is down.
void EventSystem::UpdateHover() {
  hover_ = RaycastTop(position_);
  std::vector<Handle<SceneObject>> chain;
  for (SceneObject* o = hover_.sceneObject.get(); o != nullptr; o = o->Parent()) chain.emplace_back(o);

  PointerEventData& data = Data(PointerButton::Left);
  data.pointerCurrentRaycast = hover_;
  // The loop below removes entries from hovered_, so it runs over a copy.
  const std::vector<Handle<SceneObject>> old = hovered_;
  for (const auto& h : old) {
    SceneObject* o = h.get();
    if (o == nullptr || Contains(chain, o)) continue;
    // The object leaves the list before its exit is sent, so the handler sees a hovered list
    // without it.
    hovered_.erase(std::remove_if(hovered_.begin(), hovered_.end(), [o](const auto& x) { return x.get() == o; }),
                   hovered_.end());
    data.hovered = hovered_;
    Prepare(data);
    EventDispatch::Execute<IPointerExitHandler>(o, data, &IPointerExitHandler::HandlePointerExit);
  }
  // Destroyed entries get no exit; they just leave the list.
  hovered_.erase(std::remove_if(hovered_.begin(), hovered_.end(), [](const auto& x) { return !x; }), hovered_.end());
  data.pointerEnter = hover_.sceneObject;
  for (const auto& h : chain) {
    SceneObject* o = h.get();
    if (o == nullptr || Contains(hovered_, o)) continue;
    hovered_.push_back(h);
    data.hovered = hovered_;
    Prepare(data);
    EventDispatch::Execute<IPointerEnterHandler>(o, data, &IPointerEnterHandler::HandlePointerEnter);
  }
  // Keep the list deepest first, in the order of the current chain.
  std::vector<Handle<SceneObject>> ordered;
  for (const auto& h : chain) {
    if (h && Contains(hovered_, h.get())) ordered.push_back(h);
  }
  // New entries were appended at the end, so the list is rebuilt in chain order; the exit loop
  // relies on that to go deepest first. Every button then gets the same hover state.
  hovered_ = std::move(ordered);
  for (auto& b : buttons_) {
    b.pointerEnter = hover_.sceneObject;
    b.pointerCurrentRaycast = hover_;
    b.hovered = hovered_;
  }
}

void EventSystem::ProcessPress(PointerEventData& data) {
  // The raycast is repeated because enter and exit handlers, just called by MovePointer, may have
  // changed what lies on top.
  const RaycastResult hit = RaycastTop(data.position);
  SceneObject* current = hit.sceneObject.get();
  data.Reset();
  Prepare(data);
  data.eligibleForClick = true;
  data.delta = {};
  data.dragging = false;
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = hit;
  data.pointerCurrentRaycast = hit;

  // Pressing anything that would not take the selection clears it.
  if (EventDispatch::GetEventHandler<ISelectHandler>(current) != selected_.get()) SetSelectedObject(nullptr);
  // The data is prepared again because the selection may have changed since the first call.
  Prepare(data);

  SceneObject* pressed = EventDispatch::ExecuteHierarchy<IPointerDownHandler>(current, data, &IPointerDownHandler::HandlePointerDown);
  // With no down handler, the nearest click handler counts as pressed, so an object that handles
  // clicks alone can still be clicked on release.
  if (pressed == nullptr) pressed = EventDispatch::GetEventHandler<IPointerClickHandler>(current);

  const double now = Time::UnscaledTime();
  // clickTime still holds the previous press here and must be overwritten only after this test.
  // Quick presses on one object count 1, 2, 3; another object or a longer pause starts again at 1.
  if (pressed != nullptr && pressed == data.lastPress.get() && now - data.clickTime < DOUBLE_CLICK_TIME) {
    ++data.clickCount;
  } else {
    data.clickCount = 1;
  }
  data.clickTime = now;
  data.pointerPress = Handle<SceneObject>(pressed);
  data.rawPointerPress = hit.sceneObject;

  // Only a candidate is noted. The drag itself begins in ProcessDrag, once the pointer has moved
  // far enough.
  data.pointerDrag = Handle<SceneObject>(EventDispatch::GetEventHandler<IDragHandler>(current));
  if (SceneObject* drag = data.pointerDrag.get()) {
    EventDispatch::Execute<IInitializePotentialDragHandler>(drag, data,
                                                             &IInitializePotentialDragHandler::HandleInitializePotentialDrag);
  }
}

void EventSystem::ProcessRelease(PointerEventData& data) {
  const RaycastResult hit = RaycastTop(data.position);
  SceneObject* current = hit.sceneObject.get();
  data.pointerCurrentRaycast = hit;
  Prepare(data);
  // Pointer up goes to the object that took the press, wherever the pointer is now, so a control
  // can leave its pressed state.
  EventDispatch::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::HandlePointerUp);

  SceneObject* clickHandler = EventDispatch::GetEventHandler<IPointerClickHandler>(current);
  SceneObject* pressed = data.pointerPress.get();
  // A click needs the nearest click handler under the pointer to be the pressed object itself.
  // Pressing a button and letting go beside it sends pointer up but no click. pointerPress was
  // read again after the up handlers, which may have destroyed the object.
  if (pressed != nullptr && pressed == clickHandler && data.eligibleForClick) {
    EventDispatch::Execute<IPointerClickHandler>(pressed, data, &IPointerClickHandler::HandlePointerClick);
  } else if (data.pointerDrag && data.dragging) {
    // The drop goes to what lies under the pointer, not to the dragged object, and comes before
    // end drag, so its handlers still find pointerDrag set.
    EventDispatch::ExecuteHierarchy<IDropHandler>(current, data, &IDropHandler::HandleDrop);
  }
  data.eligibleForClick = false;
  // Must be saved before the reset below: the next press compares against it to count clicks.
  data.lastPress = data.pointerPress;
  data.pointerPress.Reset();
  data.rawPointerPress.Reset();
  if (data.dragging) {
    EventDispatch::Execute<IEndDragHandler>(data.pointerDrag.get(), data, &IEndDragHandler::HandleEndDrag);
  }
  data.dragging = false;
  data.pointerDrag.Reset();
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  SceneObject* drag = data.pointerDrag.get();
  if (drag == nullptr) return;
  Prepare(data);
  if (!data.dragging) {
    const Vector2 moved = data.position - data.pressPosition;
    const float threshold = static_cast<float>(pixelDragThreshold_);
    // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 7) gives 85 and
    // waits; (6, 8) gives 100 and starts the drag.
    if (data.useDragThreshold && moved.x * moved.x + moved.y * moved.y < threshold * threshold) return;
    EventDispatch::Execute<IBeginDragHandler>(drag, data, &IBeginDragHandler::HandleBeginDrag);
    // Set after the call, so begin-drag handlers still see dragging as false.
    data.dragging = true;
  }
  // Another object took the drag: the pressed one is released and cannot be clicked.
  if (SceneObject* pressed = data.pointerPress.get(); pressed != nullptr && pressed != data.pointerDrag.get()) {
    EventDispatch::Execute<IPointerUpHandler>(pressed, data, &IPointerUpHandler::HandlePointerUp);
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
  }
  EventDispatch::Execute<IDragHandler>(data.pointerDrag.get(), data, &IDragHandler::HandleDrag);
}

void EventSystem::ProcessScroll(Vector2 scroll) {
  if (!pointerKnown_) return;
  PointerEventData& data = Data(PointerButton::Left);
  data.scrollDelta = scroll;
  Prepare(data);
  EventDispatch::ExecuteHierarchy<IScrollHandler>(hover_.sceneObject.get(), data, &IScrollHandler::HandleScroll);
  // The left button's data is reused for other events, which must not carry this scroll amount.
  data.scrollDelta = {};
}

void EventSystem::ProcessText(const std::string& text, TextEditKey key) {
  SceneObject* selected = selected_.get();
  if (selected == nullptr) return;
  TextEventData data;
  Prepare(data);
  data.text = text;
  data.key = key;
  // Goes to the selected object alone and does not climb to its ancestors. Typed text comes with
  // the key None, an editing key with empty text.
  EventDispatch::Execute<ITextInputHandler>(selected, data, &ITextInputHandler::HandleTextInput);
}

void EventSystem::ProcessKey(UIKey key) {
  // Editing keys are text input, not navigation: they reach the selection either way.
  switch (key) {
    case UIKey::Backspace: ProcessText({}, TextEditKey::Backspace); return;
    case UIKey::Delete: ProcessText({}, TextEditKey::Delete); return;
    case UIKey::Home: ProcessText({}, TextEditKey::Home); return;
    case UIKey::End: ProcessText({}, TextEditKey::End); return;
    default: break;
  }
  // Stops only submit, cancel and the direction keys; the editing keys have already returned
  // above.
  if (!sendNavigationEvents_) return;
  SceneObject* selected = selected_.get();
  if (selected == nullptr) return;
  switch (key) {
    case UIKey::Submit: {
      BaseEventData data;
      Prepare(data);
      EventDispatch::Execute<ISubmitHandler>(selected, data, &ISubmitHandler::HandleSubmit);
      break;
    }
    case UIKey::Cancel: {
      BaseEventData data;
      Prepare(data);
      EventDispatch::Execute<ICancelHandler>(selected, data, &ICancelHandler::HandleCancel);
      break;
    }
    case UIKey::Up:
    case UIKey::Down:
    case UIKey::Left:
    case UIKey::Right: {
      AxisEventData data;
      Prepare(data);
      switch (key) {
        case UIKey::Up: data.moveDir = MoveDirection::Up; data.moveVector = {0, 1}; break;
        case UIKey::Down: data.moveDir = MoveDirection::Down; data.moveVector = {0, -1}; break;
        case UIKey::Left: data.moveDir = MoveDirection::Left; data.moveVector = {-1, 0}; break;
        // The outer case lets only the four direction keys in, so the default can only be Right.
        default: data.moveDir = MoveDirection::Right; data.moveVector = {1, 0}; break;
      }
      EventDispatch::Execute<IMoveHandler>(selected, data, &IMoveHandler::HandleMove);
      break;
    }
    default:
      break;
  }
}
