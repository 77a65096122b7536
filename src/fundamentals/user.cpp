#include "fundamentals/user.h"

#include <ostream>

namespace tavrel::fundamentals {

std::ostream& operator<<(std::ostream& stream, const User& user) { return stream << user.id(); }

}  // namespace tavrel::fundamentals
