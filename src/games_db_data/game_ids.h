#pragma once
// The games database's identifiers of a game (`GameId`) and of a release (`ReleaseId`): texts
// the service chooses, kept apart by type so that one cannot be passed for the other.
//
//   GameId witcher("51622789000874509");
//   fmt::format("{}", witcher);                 // "51622789000874509"
//   witcher == unknownGameId;                   // false: the empty id stands for "no game"

#include <compare>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tavrel::games_db_data {

template <typename Tag>
class TextId {
public:
  TextId() = default;
  explicit TextId(std::string text) : text_(std::move(text)) {}

  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }

  friend bool operator==(const TextId&, const TextId&) = default;
  friend std::strong_ordering operator<=>(const TextId&, const TextId&) = default;

private:
  std::string text_;
};

using GameId = TextId<struct GameIdTag>;
using ReleaseId = TextId<struct ReleaseIdTag>;

// How the product database stores "no game" in `ReleaseProperties.gameId`.
inline const GameId unknownGameId{};

}  // namespace tavrel::games_db_data

template <typename Tag>
struct fmt::formatter<tavrel::games_db_data::TextId<Tag>> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::games_db_data::TextId<Tag>& id, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(id.str(), context);
  }
};
