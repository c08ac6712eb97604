#pragma once
#include <cstdint>

class SceneObject;
class Graphic;

// A hash of what the renderer would draw now: every active root canvas's drawn graphics (their
// meshes, tints, textures and texture revisions, clipping and placement on the canvas) and the
// immediate-mode GUI's labels of the frame just run. Equal hashes mean the same picture, so a
// caller can tell a frame whose screen changed without drawing it. Frame thread only.
class UiFingerprint {
 public:
  UiFingerprint() = delete;
  static std::uint64_t Of();

 private:
  static void Walk(const SceneObject& object, std::uint64_t& hash);
  static void Mix(const Graphic& graphic, std::uint64_t& hash);
};
