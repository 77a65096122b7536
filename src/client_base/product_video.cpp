#include "client_base/product_video.h"

#include <ostream>

#include <fmt/format.h>

namespace tavrel::client_base {

namespace {

std::string orNull(const fundamentals::Optional<std::string>& value) {
  return value ? *value : "<NULL>";
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const ProductVideo& video) {
  return stream << fmt::format("'{}' - {}@{}, thumbnailId: {}", orNull(video.name), video.videoId,
                               video.provider, orNull(video.thumbnailId));
}

}  // namespace tavrel::client_base
