#pragma once
// Text limits count Unicode scalar values, never bytes. Texts reaching the core come from JSON
// and are valid UTF-8; should one not be, each byte that does not start a well-formed sequence
// reads as one U+FFFD, so counting never fails and never splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace zimo {

// The scalar value starting at byte `i` of `text` (i < size); moves `i` past it. Walking a text
// this way copies nothing, which matters when the text is a secret.
char32_t next_scalar(std::string_view text, std::size_t& i);

bool utf8_valid(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// The first `max_chars` scalar values of `text` (all of it when shorter).
std::string cut_chars(std::string_view text, std::size_t max_chars);

}  // namespace zimo
