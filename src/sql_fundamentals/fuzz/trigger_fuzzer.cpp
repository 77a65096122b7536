// Feeds trigger rows as an SQLite file reports them (a damaged or foreign file may hold any
// text) to the trigger parser: name, table name and statement, separated by the first two line
// feeds of the input. A row parses or throws `TracedError`.
#include "error_handling/traced_error.h"
#include "sql_fundamentals/schema_objects.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The part before the next line feed, which the input loses; the rest of the input when none.
std::string_view takeLine(std::string_view& input) {
  const auto end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::sql_fundamentals;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view name = takeLine(input);
  const std::string_view table = takeLine(input);
  try {
    const Trigger trigger{TriggerName(name), Table(TableName(table)), std::string(input)};
    std::ostringstream text;
    text << trigger;
  } catch (const tavrel::error_handling::TracedError&) {}
  return 0;
}
