#pragma once
// Text limits counted in Unicode scalar values: a cut never splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace zimo {

// The first `max_chars` scalar values of UTF-8 `text` (all of it when shorter).
std::string cut_chars(std::string_view text, std::size_t max_chars);

}  // namespace zimo
