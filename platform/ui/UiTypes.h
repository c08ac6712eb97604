#pragma once

// Types register on their first use; readers that find types by name (scene templates, the
// script bindings) call this first so that every toolkit type is known.
class UiTypes {
 public:
  UiTypes() = delete;
  static void RegisterAll();
};
