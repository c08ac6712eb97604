#pragma once

// Registers the toolkit's types and the shell's widgets, so that readers finding types by name
// (scene templates, build-content's checks, the script bindings) know every one of them.
class UIWidgetTypes {
 public:
  UIWidgetTypes() = delete;
  static void RegisterAll();
};
