#include "script/adapters/ImageAdapter.h"

#include "platform/core/TypeRegistry.h"
#include "script/adapters/UiValueArgs.h"

namespace {
// The override records of the members, m1 to m55 in slot order, shared by every adapter object.
struct ImageSlots {
#define SHELL_IMAGE_ADAPTER_RECORD(slot, Result, Name, Params, Args, Qualifier) OverrideRecord m##slot{#Name};
  SHELL_IMAGE_ADAPTER_MEMBERS(SHELL_IMAGE_ADAPTER_RECORD)
#undef SHELL_IMAGE_ADAPTER_RECORD
};
// Namespace scope rather than a function-local static: the forwarders run on every draw and
// layout pass, and need no initialisation guard.
ImageSlots gSlots;
// gSlots is not const, so the const members below can use the records as well.
ImageSlots& Slots() { return gSlots; }
}  // namespace

const TypeInfo& ImageAdapterObject::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<ImageAdapterObject, Image>("ImageAdapter.Adapter").Done();
  return type;
}

// The arguments after the instance: nothing, or a comma and the member's own arguments.
#define SHELL_IMAGE_ADAPTER_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

// A member runs the image's own behaviour when the script class does not override it (or while
// its override runs and calls the base), else the override. A void member returns its void calls.
#define SHELL_IMAGE_ADAPTER_FORWARD(slot, Result, Name, Params, Args, Qualifier)              \
  Result ImageAdapterObject::Name Params Qualifier {                                          \
    if (!Linked() || Slots().m##slot.ShouldRunBase(Domain(), *this)) return Image::Name Args; \
    return Slots().m##slot.Call<Result>(Domain(), *this SHELL_IMAGE_ADAPTER_ARGS Args);       \
  }
SHELL_IMAGE_ADAPTER_MEMBERS(SHELL_IMAGE_ADAPTER_FORWARD)
#undef SHELL_IMAGE_ADAPTER_FORWARD
#undef SHELL_IMAGE_ADAPTER_ARGS
