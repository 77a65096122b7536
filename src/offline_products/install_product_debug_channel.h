#pragma once
// The logging channel of detailed installation traces; the CDN layer writes its CDN lists and
// choices there too. Lines on it reach the log only when the channel is enabled.
//
//   Logger::ChannelInfo(offline_products::installProductDebugChannel, "Adding CDN '{}' to the pool.", name);

#include <string_view>

namespace tavrel::offline_products {

inline constexpr std::string_view installProductDebugChannel = "InstallProductDebug";

}  // namespace tavrel::offline_products
