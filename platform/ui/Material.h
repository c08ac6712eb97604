#pragma once
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/ValueTraits.h"

// What a graphic is drawn with, by name: the render back end maps names to shaders. An empty name
// means "none set", which makes a graphic fall back to its default material.
struct Material {
  std::string name;
  bool operator==(const Material&) const = default;
  bool IsNone() const { return name.empty(); }
};

template <>
struct ValueTraits<Material> {
  static Material From(const Value& v) { return Material{v.IsNil() ? std::string() : v.AsString()}; }
  static Value To(const Material& m) { return Value(m.name); }
};
