#pragma once
// `ProductVideo`: one video of a product as the games database lists it.
//
//   client_base::ProductVideo video{"youtube", "dQw4w9WgXcQ", std::nullopt, "Trailer"};
//   std::cout << video;   // "'Trailer' - dQw4w9WgXcQ@youtube, thumbnailId: <NULL>"

#include <iosfwd>
#include <string>

#include "fundamentals/optional.h"

namespace tavrel::client_base {

struct ProductVideo {
  std::string provider;
  std::string videoId;
  fundamentals::Optional<std::string> thumbnailId;
  fundamentals::Optional<std::string> name;

  bool operator==(const ProductVideo&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const ProductVideo& video);

}  // namespace tavrel::client_base
