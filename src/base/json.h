#pragma once
// JSON for the core. nlohmann's default object keeps its keys in ascending byte order, which is
// the order every object the core builds must have.

#include <nlohmann/json.hpp>

namespace zimo {

using Json = nlohmann::json;

// Compact JSON text. Invalid UTF-8 in a string is replaced rather than thrown on.
inline std::string to_compact(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Overwrites every string of `value` (object keys aside) with zeros and empties it, so a parsed
// message that carried a secret does not leave it in freed memory.
void wipe_strings(Json& value);

}  // namespace zimo
