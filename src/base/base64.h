#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding) for every field of the vault record and the
// quick key. Reading is canonical: padding is required and non-zero trailing bits are refused,
// so one byte string has exactly one accepted text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/secure.h"

namespace zimo {

std::string b64_encode(std::span<const std::uint8_t> bytes);

// None for anything but the canonical text of some byte string (no blanks, no line breaks).
// The result zeroes itself, since it may hold a key.
std::optional<SecretBytes> b64_decode(std::string_view text);

}  // namespace zimo
