#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/GUIStyle.h"
#include "platform/core/Rect.h"

// One label drawn in a GUI pass. Rects are in screen pixels with the origin at the top-left
// corner, y down, as immediate-mode GUI code writes them.
struct GuiLabelRecord {
  Rect rect;
  std::string text;
  GUIStyle style;
  Color color;  // GUI::color at the call (multiplies the style's text colour when drawn)
};

// The immediate-mode GUI. Components call it from their GuiPass step; it records what was drawn so
// that a renderer can draw the frame's labels after the GUI pass. Frame thread only.
class GUI {
 public:
  GUI() = delete;

  // The colour the next labels are drawn in (white by default); kept across frames.
  static Color color;

  static void Label(Rect position, const std::string& text, const GUIStyle& style);
  // What was drawn in the latest frame that drew anything, in call order.
  static const std::vector<GuiLabelRecord>& Labels() { return labels_; }
  // The frame the labels belong to.
  static std::int64_t LabelsFrame() { return frame_; }
  static void Clear();

 private:
  static inline std::vector<GuiLabelRecord> labels_;
  static inline std::int64_t frame_ = -1;
};
