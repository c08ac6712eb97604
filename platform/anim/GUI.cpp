#include "platform/anim/GUI.h"

#include "platform/core/Time.h"

Color GUI::color = Color::White();

void GUI::Label(Rect position, const std::string& text, const GUIStyle& style) {
  // The first label of a new frame starts that frame's record.
  if (frame_ != Time::Frame()) {
    labels_.clear();
    frame_ = Time::Frame();
  }
  labels_.push_back({position, text, style, color});
}

void GUI::Clear() {
  labels_.clear();
  frame_ = -1;
}
