/*
 * Encodes a small texture to PNG and back, then checks that bad bytes and bad sizes throw the
 * expected error types.
 */
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/Texture.h"

namespace {

TEST(Texture, PngRoundTripKeepsEveryPixel) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 3 * 2; ++i) {
    pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 40), 7, static_cast<std::uint8_t>(255 - i), 128});
  }
  const Texture original(3, 2, pixels);
  const std::unique_ptr<Texture> decoded = Texture::DecodePng(original.EncodePng());
  EXPECT_EQ(decoded->width(), 3);
  EXPECT_EQ(decoded->height(), 2);
  EXPECT_EQ(decoded->Pixels(), pixels);
  // Pixel (2, 1) is number 1 * 3 + 2 = 5, so its bytes are 5 * 40 = 200, 7, 255 - 5 = 250 and 128,
  // packed with the first byte highest.
  EXPECT_EQ(decoded->PixelAt(2, 1), (200u << 24) | (7u << 16) | (250u << 8) | 128u);
  EXPECT_THROW(decoded->PixelAt(3, 0), IndexOutOfRangeError);
}

TEST(Texture, BrokenOrForeignBytesAreAFormatError) {
  const std::string png = Texture(1, 1, {1, 2, 3, 4}).EncodePng();
  for (const std::string& bytes : {std::string(), std::string("GIF89a"), png.substr(0, png.size() / 2)}) {
    EXPECT_THROW(Texture::DecodePng(bytes), FormatError) << bytes.size();
  }
  EXPECT_THROW(Texture(2, 2, {1, 2, 3}), ArgumentOutOfRangeError);
}

}  // namespace
