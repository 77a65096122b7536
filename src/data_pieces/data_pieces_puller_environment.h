#pragma once
// The services that every puller of pieces may use, whatever pieces it fills: the authenticated
// sender, the user's online state, the client language and the store locale. Puller
// environments of the concrete schedulers derive from it.
//
//   void pull(DataPiecesPullerEnvironment& environment) {
//     if (environment.onlineState().isOffline()) return;
//     const auto language = environment.clientLanguage()();
//   }

#include <functional>

#include "fundamentals/optional.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::authentication {
class UserOnlineState;
}

namespace tavrel::fundamentals::language {
class Language;
}

namespace tavrel::website_data {
struct StoreLocale;
}

namespace tavrel::data_pieces {

using ClientLanguageProvider = std::function<fundamentals::language::Language()>;
using StoreLocaleProvider = std::function<fundamentals::Optional<website_data::StoreLocale>()>;

class DataPiecesPullerEnvironment {
public:
  virtual ~DataPiecesPullerEnvironment() = default;
  virtual http::AuthenticatedRequestSender& sender() = 0;
  virtual authentication::UserOnlineState& onlineState() = 0;
  virtual ClientLanguageProvider clientLanguage() const = 0;
  virtual StoreLocaleProvider storeLocaleProvider() const = 0;
};

}  // namespace tavrel::data_pieces
