#pragma once
// `UserLibraryImage`: one image of a games-database game or release (its URL format and the
// games database's image type), and the URLs the web front end shows for it.
//
//   UserLibraryImage cover("https://images.example/{formatter}.{ext}", gamesDbVerticalCover);
//   cover.frontendImages();   // {"verticalCover": "https://images.example/_tvr_vertical_cover.webp"}
//
// The URL format comes from the games-database service; a pattern that is not a valid brace
// format, or that names other placeholders, makes `frontendImages` throw `fmt::format_error`.

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace tavrel::games_db {

inline constexpr const char* gamesDbBackground = "background";
inline constexpr const char* gamesDbVerticalCover = "vertical_cover";
inline constexpr const char* gamesDbSquareIcon = "square_icon";

inline constexpr const char* frontendBackground = "background";
inline constexpr const char* frontendVerticalCover = "verticalCover";
inline constexpr const char* frontendSquareIcon = "squareIcon";

// Games-database image type -> front-end image types.
const std::multimap<std::string, std::string>& gamesDbToFrontendImageType();
const std::map<std::string, std::string>& frontendImageTypeToFormatter();
const std::map<std::string, std::string>& frontendImageTypeToExtension();
const std::set<std::string>& expectedGamesDbImageTypes();
const std::set<std::string>& expectedFrontendImageTypes();

class UserLibraryImage {
public:
  UserLibraryImage(std::string urlFormat, std::string imageType)
      : urlFormat_(std::move(urlFormat)), imageType_(std::move(imageType)) {}

  const std::string& urlFormat() const { return urlFormat_; }
  const std::string& imageType() const { return imageType_; }

  // Front-end image type -> URL; empty for an image type without a front-end type.
  std::map<std::string, std::string> frontendImages() const;

  friend bool operator==(const UserLibraryImage&, const UserLibraryImage&) = default;

private:
  std::string urlFormat_;
  std::string imageType_;
};

// "Image of type: {type}, with url format '{format}'."
std::ostream& operator<<(std::ostream& stream, const UserLibraryImage& image);

}  // namespace tavrel::games_db
