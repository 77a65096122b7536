#pragma once
// Decoded images of the peer library (user avatars): 8-bit red, green, blue and alpha pixels,
// rows from the top, decoded by stb_image from any format it reads (JPEG, PNG, BMP, GIF's first
// frame, PSD, TGA, HDR, PIC, PNM). The pixels are allocated through the library's allocation
// hook, tagged "stb_image".
//
//   zarn_1_92_2::ZarnImage image(body.data(), static_cast<std::uint32_t>(body.size()));   // throws when unreadable
//   std::vector<std::uint8_t> texture(image.GetLength());
//   image.GetTexture(texture.data(), static_cast<std::uint32_t>(texture.size()));
//
// An image does not change after construction and may be read from any thread.

#include <cstdint>

namespace zarn_1_92_2 {

class ZarnImage {
public:
  // Decodes; throws InvalidArgumentError "Failed to load image from memory".
  ZarnImage(const void* encoded, std::uint32_t length);
  // Copies width × height × colour format bytes of pixels.
  ZarnImage(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat);
  ~ZarnImage();
  ZarnImage(const ZarnImage&) = delete;
  ZarnImage& operator=(const ZarnImage&) = delete;

  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  // Bytes per pixel: 4 for every decoded image.
  std::uint32_t GetColorFormat() const { return colorFormat_; }
  // Width × height × colour format.
  std::uint32_t GetLength() const { return width_ * height_ * colorFormat_; }
  // Copies the pixels to the start of `buffer`; throws InvalidArgumentError "GetTexture: too
  // small buffer", with the buffer untouched, when `length` cannot hold them.
  void GetTexture(void* buffer, std::uint32_t length) const;

private:
  std::uint8_t* pixels_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t colorFormat_ = 0;
};

}  // namespace zarn_1_92_2
