#pragma once

// The size of the output in pixels: the window's, or the headless default. The render back end
// writes it when its window changes; everyone else reads.
class Screen {
 public:
  Screen() = delete;
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  static inline int width_ = 1280;
  static inline int height_ = 720;
};
