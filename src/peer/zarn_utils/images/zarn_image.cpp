#include "peer/zarn_utils/images/zarn_image.h"

#include <climits>
#include <cstring>
#include <new>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/platform/platform.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MALLOC(size) zarn_1_92_2::memory::TaggedMalloc((size), kStbImageTag)
#define STBI_REALLOC(pointer, size) zarn_1_92_2::memory::TaggedRealloc((pointer), (size), kStbImageTag)
#define STBI_FREE(pointer) zarn_1_92_2::memory::zarnFree(pointer)

namespace {
constexpr const char* kStbImageTag = "stb_image";
}  // namespace

#include <stb/stb_image.h>

namespace zarn_1_92_2 {

namespace {

constexpr std::uint32_t kRgbaBytes = 4;

}  // namespace

ZarnImage::ZarnImage(const void* encoded, std::uint32_t length) {
  int width = 0;
  int height = 0;
  int channels = 0;
  if (length <= INT_MAX) {
    pixels_ = stbi_load_from_memory(static_cast<const stbi_uc*>(encoded), static_cast<int>(length), &width, &height,
                                    &channels, static_cast<int>(kRgbaBytes));
  }
  if (pixels_ == nullptr) throw InvalidArgumentError("Failed to load image from memory");
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  colorFormat_ = kRgbaBytes;
}

ZarnImage::ZarnImage(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t colorFormat)
    : width_(width), height_(height), colorFormat_(colorFormat) {
  const std::uint64_t length = std::uint64_t{width} * height * colorFormat;
  if (length > UINT32_MAX) throw InvalidArgumentError("Image of %ux%u pixels is too large", width, height);
  pixels_ = static_cast<std::uint8_t*>(memory::TaggedMalloc(length, kStbImageTag));
  if (pixels_ == nullptr && length != 0) throw std::bad_alloc();
  if (length != 0) std::memcpy(pixels_, pixels, length);
}

ZarnImage::~ZarnImage() {
  if (pixels_ != nullptr) memory::zarnFree(pixels_);
}

void ZarnImage::GetTexture(void* buffer, std::uint32_t length) const {
  if (length < GetLength()) throw InvalidArgumentError("GetTexture: too small buffer");
  if (GetLength() != 0) std::memcpy(buffer, pixels_, GetLength());
}

}  // namespace zarn_1_92_2
