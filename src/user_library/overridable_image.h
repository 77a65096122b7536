#pragma once
// The images of a release that the user may replace with their own, and the name of each in the
// library service's paths.
//
//   api.deleteImage(key, OverridableImage::Background);   // ".../external_releases/730/background"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::user_library::internals {

enum class OverridableImage : std::int32_t { Background = 0, VerticalCover = 1, SquareIcon = 2, Logo = 3 };

// "background", "vertical_cover", "square_icon", "logo"; throws for another value.
std::string libraryImageName(OverridableImage image);

}  // namespace tavrel::user_library::internals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::user_library::internals::OverridableImage> {
  // "Background", "VerticalCover", "SquareIcon", "Logo".
  static std::string toValueName(const tavrel::user_library::internals::OverridableImage& value);
};
