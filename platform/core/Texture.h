#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

// A decoded picture: 8-bit RGBA pixels, rows top to bottom. Owned by whoever loaded it (the asset
// service, a manager's field); the UI holds weak handles.
class Texture : public Object {
  SHELL_OBJECT_TYPE(Texture)

 public:
  // InvalidArgument-style ArgumentOutOfRangeError when the pixel count does not match.
  Texture(int width, int height, std::vector<std::uint8_t> rgba);

  // Decodes a PNG file's bytes. Throws FormatError naming what is wrong when they are not a PNG
  // the decoder accepts, or when the picture is larger than MAX_PIXELS.
  static std::unique_ptr<Texture> DecodePng(std::string_view bytes);
  // Encodes as PNG (used by screenshots and tools). `fast` compresses about four times faster
  // for a file a few per cent larger (screenshots taken while the frames go on).
  std::string EncodePng(bool fast = false) const;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return rgba_; }
  // RGBA of one pixel; IndexOutOfRangeError outside the picture.
  std::uint32_t PixelAt(int x, int y) const;
  // Overwrites a w x h block at (x, y) (rows top to bottom) with tightly packed RGBA rows;
  // ArgumentOutOfRangeError when the block leaves the picture. Bumps revision().
  void WritePixels(int x, int y, int w, int h, const std::uint8_t* rgba);
  // Counts pixel changes, so a renderer that copied the pixels knows when to copy again.
  std::uint64_t revision() const { return revision_; }

  static constexpr std::int64_t MAX_PIXELS = 64 * 1024 * 1024;

  // The picture's name (a loaded file's name without its folder and extension); empty when made
  // in code.
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  std::string name_;
  std::uint64_t revision_ = 0;
};
