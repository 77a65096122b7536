#include "games_db_data/user_library_image.h"

#include <fmt/format.h>

namespace tavrel::games_db {

const std::multimap<std::string, std::string>& gamesDbToFrontendImageType() {
  static const std::multimap<std::string, std::string> types = {{gamesDbBackground, frontendBackground},
                                                                {gamesDbSquareIcon, frontendSquareIcon},
                                                                {gamesDbVerticalCover, frontendVerticalCover}};
  return types;
}

const std::map<std::string, std::string>& frontendImageTypeToFormatter() {
  static const std::map<std::string, std::string> formatters = {{frontendBackground, "_tvr_bg_top_padding_7"},
                                                                {frontendSquareIcon, "_tvr_square_icon_v2"},
                                                                {frontendVerticalCover, "_tvr_vertical_cover"}};
  return formatters;
}

const std::map<std::string, std::string>& frontendImageTypeToExtension() {
  static const std::map<std::string, std::string> extensions = {
      {frontendBackground, "webp"}, {frontendSquareIcon, "webp"}, {frontendVerticalCover, "webp"}};
  return extensions;
}

const std::set<std::string>& expectedGamesDbImageTypes() {
  static const std::set<std::string> types = {gamesDbBackground, gamesDbSquareIcon, gamesDbVerticalCover};
  return types;
}

const std::set<std::string>& expectedFrontendImageTypes() {
  static const std::set<std::string> types = {frontendBackground, frontendSquareIcon, frontendVerticalCover};
  return types;
}

std::map<std::string, std::string> UserLibraryImage::frontendImages() const {
  std::map<std::string, std::string> images;
  const auto [first, last] = gamesDbToFrontendImageType().equal_range(imageType_);
  for (auto entry = first; entry != last; ++entry) {
    const std::string& frontendType = entry->second;
    images.emplace(frontendType, fmt::format(fmt::runtime(urlFormat_),
                                             fmt::arg("formatter", frontendImageTypeToFormatter().at(frontendType)),
                                             fmt::arg("ext", frontendImageTypeToExtension().at(frontendType))));
  }
  return images;
}

std::ostream& operator<<(std::ostream& stream, const UserLibraryImage& image) {
  return stream << fmt::format("Image of type: {}, with url format '{}'.", image.imageType(), image.urlFormat());
}

}  // namespace tavrel::games_db
