#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// A moment of a clip at which the animator calls a method by name on the components of its own
// scene object: with no argument, or with `parameter` as its one argument.
struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::optional<Value> parameter;
};

// A named stretch of animation time with its events. Clips are shared by the states that play
// them and never change while played.
struct AnimationClip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimationEvent> events;  // any order
};
