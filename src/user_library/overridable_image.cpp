#include "user_library/overridable_image.h"

#include <array>
#include <string_view>

#include "games_db_data/user_library_image.h"

namespace tavrel::user_library::internals {

std::string libraryImageName(OverridableImage image) {
  static constexpr std::array<std::string_view, 4> names{games_db::gamesDbBackground, games_db::gamesDbVerticalCover,
                                                         games_db::gamesDbSquareIcon, "logo"};
  return fundamentals::enum_traits::nameInSequence("OverridableImage", names, image);
}

}  // namespace tavrel::user_library::internals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<user_library::internals::OverridableImage>::toValueName(
    const user_library::internals::OverridableImage& value) {
  static constexpr std::array<std::string_view, 4> names{"Background", "VerticalCover", "SquareIcon", "Logo"};
  return nameInSequence("OverridableImage", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
