#include "platform/core/FrameSteps.h"

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

static_assert(FrameSteps::kStepBitOf[FrameSteps::kFixedTick] == Component::kFixedTickStep &&
              FrameSteps::kStepBitOf[FrameSteps::kTick] == Component::kTickStep &&
              FrameSteps::kStepBitOf[FrameSteps::kGuiPass] == Component::kGuiPassStep);

void FrameSteps::NoteFreed(const Component* component) {
  if (passesRunning_ > 0) freedInPass_[component] = ++freeSequence_;
}

void FrameSteps::Collect(std::uint8_t stepBit, const Roots& roots, std::vector<Component*>& out) {
  std::vector<SceneObject*> nestedStack;
  // A nested frame (inside a pass) walks with its own stack.
  std::vector<SceneObject*>& stack = passesRunning_ > 0 ? nestedStack : walkStack_;
  stack.clear();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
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

FrameSteps::Pass::Pass(FrameSteps& steps, int index, const Roots& roots) : steps_(steps) {
  List& list = steps.lists_[index];
  if (list.inUse) {
    steps.Collect(kStepBitOf[index], roots, nested_);
  } else {
    if (list.version != treeVersion_) {
      list.items.clear();
      steps.Collect(kStepBitOf[index], roots, list.items);
      list.version = treeVersion_;
    }
    items_ = &list.items;
    inUse_ = &list.inUse;
    list.inUse = true;
  }
  ++steps.passesRunning_;
  startSequence_ = steps.freeSequence_;
}

FrameSteps::Pass::~Pass() {
  if (inUse_ != nullptr) *inUse_ = false;
  if (--steps_.passesRunning_ == 0) steps_.freedInPass_.clear();
}

bool FrameSteps::Pass::Freed(const Component* component) const {
  if (steps_.freeSequence_ == startSequence_) return false;
  const auto freed = steps_.freedInPass_.find(component);
  return freed != steps_.freedInPass_.end() && freed->second > startSequence_;
}
