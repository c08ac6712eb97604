#pragma once
#include <string>

// The first scene: the flow driver, the loading panel and the prompt under a "Canvas" root.
class UpdateScene {
 public:
  static constexpr const char* NAME = "UpdateScene";
  // Registers the scene's builder with the engine's scene table (idempotent).
  static void Register();
  static void Build();
};
