#include "client_base/product_video.h"

#include <ostream>

#include <fmt/format.h>

#include "fundamentals/optional_formatter.h"

namespace tavrel::client_base {

std::ostream& operator<<(std::ostream& stream, const ProductVideo& video) {
  return stream << fmt::format("'{}' - {}@{}, thumbnailId: {}", video.name, video.videoId, video.provider,
                               video.thumbnailId);
}

}  // namespace tavrel::client_base
