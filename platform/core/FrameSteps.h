#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Component;
class SceneObject;

// The components each frame step (FixedTick, Tick, GuiPass) runs over, and the tree version that
// tells when those lists are stale.
// Frame thread only. A kept list matches the tree of its version; an entry freed while a pass
// runs is passed by.
class FrameSteps {
 public:
  static constexpr int kFixedTick = 0;
  static constexpr int kTick = 1;
  static constexpr int kGuiPass = 2;
  static constexpr std::uint8_t kStepBitOf[3] = {2, 1, 4};  // FixedTick, Tick, GuiPass (Component::StepBits)

  using Roots = std::vector<std::unique_ptr<SceneObject>>;

  // One pass of a step over its components: the kept list when it is free (collected again when
  // the tree changed), else a list of its own for a nested frame.
  class Pass {
   public:
    Pass(FrameSteps& steps, int index, const Roots& roots);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    const std::vector<Component*>& Items() const { return *items_; }
    // The component was freed since the pass began: its entry must not be touched.
    bool Freed(const Component* component) const;

   private:
    FrameSteps& steps_;
    std::vector<Component*> nested_;
    std::vector<Component*>* items_ = &nested_;
    bool* inUse_ = nullptr;
    std::uint64_t startSequence_ = 0;
  };

  // Any change that can add a component to a frame step, free one or reorder them.
  static void NoteTreeChange() { ++treeVersion_; }
  static std::uint64_t TreeVersion() { return treeVersion_; }
  // Counts live components of classes overriding each step, so a step nobody overrides is skipped.
  static void NoteStepUsers(std::uint8_t steps, int change) {
    for (int i = 0; i < 3; ++i) {
      if ((steps & kStepBitOf[i]) != 0) stepUsers_[i] += change;
    }
  }
  static bool HasUsers(int index) { return stepUsers_[index] != 0; }
  // Called as a component is freed (after NoteTreeChange): a pass under way passes it by.
  void NoteFreed(const Component* component);

 private:
  struct List {
    std::vector<Component*> items;
    std::uint64_t version = ~std::uint64_t{0};
    bool inUse = false;  // a pass iterates it, so a nested frame collects its own
  };
  // Components of live objects active in the hierarchy, alive, enabled, past their first steps
  // and of a class that overrides the step, in tree order.
  void Collect(std::uint8_t stepBit, const Roots& roots, std::vector<Component*>& out);

  static inline std::uint64_t treeVersion_ = 0;
  static inline long stepUsers_[3] = {0, 0, 0};  // indexed like lists_
  List lists_[3];
  std::vector<SceneObject*> walkStack_;  // Collect's, kept to spare the allocation
  int passesRunning_ = 0;
  std::uint64_t freeSequence_ = 0;
  // Components freed while a pass runs, with the free's sequence number (cleared between passes).
  std::unordered_map<const Component*, std::uint64_t> freedInPass_;
};
