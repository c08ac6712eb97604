/*
 * Shows the chosen option in a caption and builds a pop-up list from a template each time it is
 * opened. Value changes go through one clamping setter, which refreshes the caption before it
 * tells listeners. Opening clones the template, fills one row per option and places the list and a
 * full-canvas blocker under the root canvas. Rows and blocker call back through a weak handle, and
 * closing destroys both objects.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Toggle.h"

const TypeInfo& Dropdown::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Dropdown, Selectable>("Dropdown")
                                    .Field("template", &Dropdown::template_)
                                    .Field("captionText", &Dropdown::captionText_)
                                    .Field("captionImage", &Dropdown::captionImage_)
                                    .Field("itemText", &Dropdown::itemText_)
                                    .Field("itemImage", &Dropdown::itemImage_)
                                    .Field("options", &Dropdown::options_)
                                    .Field("value", &Dropdown::value_)
                                    .Field("onValueChanged", &Dropdown::onValueChanged_)
                                    .Method("SetValue", &Dropdown::SetValue)
                                    .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
                                    .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
                                    .Method("ClearOptions", &Dropdown::ClearOptions)
                                    .Method("Show", &Dropdown::Show)
                                    .Method("Hide", &Dropdown::Hide)
                                    .Done();
  return type;
}

namespace {
// Child names from `ancestor` down to `descendant`, joined by '/', for finding the same place in
// a clone; nothing when descendant is not below ancestor (the ancestor itself gives "").
std::optional<std::string> PathBelow(const SceneObject& ancestor, const SceneObject& descendant) {
  // Names are gathered from the bottom up and joined in reverse: climbing from C through B to the
  // ancestor collects {C, B} and returns "B/C".
  std::vector<std::string> names;
  for (const SceneObject* o = &descendant; o != nullptr; o = o->Parent()) {
    if (o == &ancestor) {
      std::string path;
      for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
      return path;
    }
    names.push_back(o->name());
  }
  return std::nullopt;
}

template <class T>
T* FindAt(SceneObject& root, const std::optional<std::string>& path) {
  // No path means there is nothing to look for, while an empty path means the root itself, which
  // is answered without a child search.
  if (!path) return nullptr;
  if (path->empty()) return root.GetComponent<T>();
  Transform* t = root.transform().Find(*path);
  return t == nullptr ? nullptr : t->sceneObject().GetComponent<T>();
}

// The topmost canvas's rect above the object.
RectTransform* RootCanvasRect(SceneObject& object) {
  RectTransform* found = nullptr;
  for (SceneObject* o = &object; o != nullptr; o = o->Parent()) {
    // Each higher canvas overwrites the result, so a topmost canvas without a RectTransform gives
    // nullptr even if a lower one has a rect.
    if (Canvas* c = o->GetComponent<Canvas>()) found = c->rectTransform();
  }
  return found;
}

// Re-parents a rect under the root canvas keeping its canvas-space box.
void MoveOverCanvas(RectTransform& rt, RectTransform& canvas) {
  // The corners are read before the re-parenting, which changes the frame the rect is laid out in.
  // With anchors and pivot at the parent's lower left, size and position are plain numbers:
  // corners (100, 50) and (260, 200) give size (160, 150) at (100, 50).
  const auto corners = rt.GetWorldCorners();
  rt.SetParent(&canvas, false);
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({0, 0});
  rt.SetPivot({0, 0});
  rt.SetSizeDelta({corners[2].x - corners[0].x, corners[2].y - corners[0].y});
  rt.SetAnchoredPosition({corners[0].x, corners[0].y});
}
}  // namespace

int Dropdown::Clamp(int value) const {
  // Without options the upper bound would be -1, below the lower bound, which std::clamp does not
  // allow. With three options, -1 becomes 0 and 7 becomes 2.
  if (options_.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Set(int value, bool notify) {
  const int v = Clamp(value);
  // The clamped value is compared, so with three options and value 2, a request for 9 changes
  // nothing and fires nothing.
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged_.Invoke(value_);
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

void Dropdown::SetCaptionText(Text* text) {
  captionText_ = Handle<Text>(text);
  RefreshShownValue();
}

void Dropdown::SetCaptionImage(Image* image) {
  captionImage_ = Handle<Image>(image);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The index is clamped here as well, so a stored value that does not fit the options cannot read
  // past the end.
  const DropdownOption* shown = options_.empty() ? nullptr : &options_[static_cast<std::size_t>(Clamp(value_))];
  if (Text* caption = captionText_.get()) caption->SetText(shown ? shown->text : std::string());
  if (Image* image = captionImage_.get()) {
    image->SetSprite(shown ? shown->image : Handle<Sprite>());
    image->SetEnabled(shown != nullptr && static_cast<bool>(shown->image));
  }
}

void Dropdown::SetOptions(std::vector<DropdownOption> options) {
  options_ = std::move(options);
  // A value that no longer fits moves without an event: 4 becomes 1 when the new list has two
  // options.
  value_ = Clamp(value_);
  RefreshShownValue();
}

void Dropdown::AddOption(const std::string& text) { AddOptions(std::vector<std::string>{text}); }

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options_.push_back({t, {}});
  // The refresh matters when the list was empty: value 0 then refers to the first option just
  // added.
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Enabled() {
  Selectable::Enabled();
  value_ = Clamp(value_);
  RefreshShownValue();
}

void Dropdown::Disabled() {
  // The blocker and the open list sit under the canvas, not under this object, so they would stay
  // on screen if they were not removed here.
  Hide();
  Selectable::Disabled();
}

void Dropdown::Show() {
  if (!IsActive() || !IsInteractable() || IsExpanded()) return;
  RectTransform* templ = template_.get();
  Toggle* itemToggle = templ ? templ->sceneObject().GetComponentInTree<Toggle>(true) : nullptr;
  if (itemToggle == nullptr) {
    Log::Error("Dropdown on '" + sceneObject().name() +
               (templ ? "': its template has no item with a Toggle" : "': no template is set"));
    return;
  }
  RectTransform* canvas = RootCanvasRect(sceneObject());
  SceneObject& templObject = templ->sceneObject();
  // The item's path starts at the template, but the text and picture paths start at the item, so
  // they can be applied to each cloned row.
  const auto itemPath = PathBelow(templObject, itemToggle->sceneObject());
  const auto textPath = itemText_ ? PathBelow(itemToggle->sceneObject(), itemText_->sceneObject()) : std::nullopt;
  const auto imagePath = itemImage_ ? PathBelow(itemToggle->sceneObject(), itemImage_->sceneObject()) : std::nullopt;

  // The copy starts beside the template, so it is laid out in the same parent. Its box there is
  // what MoveOverCanvas later carries over to the canvas.
  SceneObject* list = templObject.Clone(templ->Parent());
  list->SetName("Dropdown List");
  Toggle* listToggle = FindAt<Toggle>(*list, itemPath);
  if (listToggle == nullptr) {
    // The half-made copy is removed and list_ stays unset, so the dropdown still counts as closed.
    Engine::Current().Destroy(list);
    Log::Error("Dropdown on '" + sceneObject().name() + "': its template's item could not be found in the copy");
    return;
  }
  SceneObject& item = listToggle->sceneObject();
  auto* itemRect = dynamic_cast<RectTransform*>(&item.transform());
  const float itemHeight = itemRect ? itemRect->rect().height : 0;
  Transform* itemParent = item.transform().Parent();
  item.SetActive(true);  // clones copy the active flag; the item is made visible here
  Handle<Dropdown> self(this);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    SceneObject* row = item.Clone(itemParent);
    row->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
    if (Text* t = FindAt<Text>(*row, textPath)) t->SetText(options_[i].text);
    if (Image* im = FindAt<Image>(*row, imagePath)) {
      im->SetSprite(options_[i].image);
      im->SetEnabled(static_cast<bool>(options_[i].image));
    }
    if (auto* rt = dynamic_cast<RectTransform*>(&row->transform()); rt && itemRect) {
      // Y points up, so rows go down by subtraction: an item at y -5 with height 30 gives rows at
      // -5, -35 and -65.
      rt->SetAnchoredPosition(itemRect->anchoredPosition() - Vector2{0, itemHeight * static_cast<float>(i)});
    }
    if (Toggle* toggle = row->GetComponent<Toggle>()) {
      // Set silently and before the listener is added, so marking the current row does not count
      // as a choice.
      toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
      const int index = static_cast<int>(i);
      // The toggle's new state is ignored: switching a row either on or off chooses it.
      toggle->onValueChanged().AddListener([self, index](bool) {
        if (Dropdown* d = self.get()) d->OnItemChosen(index);
      });
    }
  }
  // The item was only the pattern for the rows, so it is hidden again and never shown as a row
  // itself.
  item.SetActive(false);
  // The rows' container grows to hold them all, for example 8 rows of 30 give 240. If the item
  // sits directly in the list, the list keeps its own size.
  if (auto* content = dynamic_cast<RectTransform*>(itemParent); content != nullptr && itemParent != &list->transform()) {
    content->SetSizeWithCurrentAnchors(RectAxis::Vertical, itemHeight * static_cast<float>(options_.size()));
  }

  if (canvas != nullptr) {
    // The blocker is created under the canvas before the list is moved there, so that the list
    // ends up in front of it.
    SceneObject* blocker = SceneObject::CreateWith<RectTransform>("Blocker", canvas);
    auto& brt = static_cast<RectTransform&>(blocker->transform());
    brt.SetAnchorMin({0, 0});
    brt.SetAnchorMax({1, 1});
    brt.SetSizeDelta({0, 0});
    // The image is invisible, but the blocker needs a graphic for pointer raycasts to hit.
    blocker->AddComponent<Image>()->SetColor(Color::Clear());
    auto* button = blocker->AddComponent<Button>();
    button->SetTransition(SelectableTransition::None);
    button->onClick().AddListener([self] {
      if (Dropdown* d = self.get()) d->Hide();
    });
    blocker_ = Handle<SceneObject>(blocker);
    if (auto* lrt = dynamic_cast<RectTransform*>(&list->transform())) MoveOverCanvas(*lrt, *canvas);
  }
  list->SetActive(true);
  list_ = Handle<SceneObject>(list);
}

void Dropdown::Hide() {
  if (SceneObject* list = list_.get()) Engine::Current().Destroy(list);
  if (SceneObject* blocker = blocker_.get()) Engine::Current().Destroy(blocker);
  // The handles are cleared at once, so IsExpanded() is false when this returns. When nothing is
  // open, both are already empty and nothing happens.
  list_.Reset();
  blocker_.Reset();
}

void Dropdown::OnItemChosen(int index) {
  // Listeners run while the list is still open. Choosing the current value fires no event but
  // still closes the list.
  SetValue(index);
  Hide();
  // A listener may have deactivated the dropdown, so it takes the selection back only if it is
  // still active.
  if (IsActive()) Select();
}

void Dropdown::HandlePointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  Show();
}

void Dropdown::HandleSubmit(BaseEventData&) { Show(); }
void Dropdown::HandleCancel(BaseEventData&) { Hide(); }
