#pragma once
// The game scene "MainScene_HotFix": one object "GameEntrance" carrying the script entrance.
// Registered by `shell` (entered by the update flow) and by `shell run-module` (entered at once).
class GameScene {
 public:
  static void Register();
};
