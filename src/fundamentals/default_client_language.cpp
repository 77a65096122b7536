#include "fundamentals/default_client_language.h"

namespace tavrel::fundamentals::language {

const Language defaultClientLanguage{"en-US"};

}  // namespace tavrel::fundamentals::language
