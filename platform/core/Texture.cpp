/*
 * Holds a picture as one RGBA byte buffer, converts it to and from PNG in memory, and reads or
 * overwrites its pixels. Decoding ends in the constructor, whose size check is what lets the pixel
 * methods index the buffer after testing only coordinates. Block writes alter the bytes in place
 * and advance a counter, while encoding reads them unchanged.
 */
#include "platform/core/Texture.h"

#include <png.h>

#include <cstring>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Texture::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Texture, Object>("Texture").Done();
  return type;
}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  // Tests the member, since the parameter has already been moved from. The signs are checked first
  // because a negative size would turn huge as size_t. A 2x3 picture needs exactly 24 bytes.
  if (width < 0 || height < 0 ||
      rgba_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw ArgumentOutOfRangeError("texture pixels do not match " + std::to_string(width) + "x" +
                                  std::to_string(height));
  }
}

std::uint32_t Texture::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw IndexOutOfRangeError("pixel " + std::to_string(x) + "," + std::to_string(y) + " is outside the texture");
  }
  // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. Red ends up in the top
  // byte of the result: 11 22 33 FF gives 0x112233FF.
  const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void Texture::WritePixels(int x, int y, int w, int h, const std::uint8_t* rgba) {
  // Subtracting keeps the test from overflowing, as x + w could for large values. With width 10
  // and w 4, x may be at most 6; a block wider than the picture gives a negative limit and is
  // refused.
  if (x < 0 || y < 0 || w < 0 || h < 0 || x > width_ - w || y > height_ - h) {
    throw ArgumentOutOfRangeError("pixel block " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                                  std::to_string(x) + "," + std::to_string(y) + " is outside the texture");
  }
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int j = 0; j < h; ++j) {
    std::memcpy(&rgba_[(static_cast<std::size_t>(y + j) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4],
                rgba + static_cast<std::size_t>(j) * row, row);
  }
  ++revision_;
}

// libpng's simplified API: no longjmp through C++ frames, errors come back in the image's message.
std::unique_ptr<Texture> Texture::DecodePng(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    const std::string message = image.message;
    png_image_free(&image);
    throw FormatError("not a PNG picture: " + message);
  }
  // Set after the header is read, which fills in the file's own format, so that libpng converts
  // every picture to four 8-bit channels.
  image.format = PNG_FORMAT_RGBA;
  const std::int64_t pixels = static_cast<std::int64_t>(image.width) * image.height;
  // Checked before the buffer is allocated, because a small file can declare huge dimensions. The
  // limit also keeps both sides within int for the casts below.
  if (pixels > MAX_PIXELS) {
    png_image_free(&image);
    throw FormatError("PNG picture too large: " + std::to_string(image.width) + "x" + std::to_string(image.height));
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw FormatError("broken PNG picture: " + message);
  }
  return std::make_unique<Texture>(static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgba));
}

std::string Texture::EncodePng(bool fast) const {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  // With no output buffer this call only reports the needed size; the second call writes the bytes
  // and sets size to the length used.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba_.data(), 0, nullptr)) {
    throw FormatError(std::string("cannot encode PNG: ") + image.message);
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba_.data(), 0, nullptr)) {
    throw FormatError(std::string("cannot encode PNG: ") + image.message);
  }
  out.resize(size);
  return out;
}
