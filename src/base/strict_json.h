#pragma once
// Parsing stored JSON strictly: exactly one value with nothing but JSON blanks around it (no
// byte-order mark, no comments), and every key given more than once kept visible, which
// nlohmann's own parser hides by keeping only the last value.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zimo {

// A key repeated inside one object is stored a second time under this prefix followed by the
// key. The prefix is a byte that never occurs in valid UTF-8, and the parser accepts only valid
// UTF-8, so it cannot collide with a key of the text.
inline constexpr std::string_view kRepeatedKeyMark = "\xff";

std::optional<Json> parse_strict_json(std::string_view text);

// Whether `key` was given more than once in the object `obj` as parsed above.
bool key_repeated(const Json& obj, std::string_view key);

}  // namespace zimo
