#include "lock/base64.h"

#include <sodium.h>

namespace zimo {

std::string b64_encode(std::span<const std::uint8_t> bytes) {
  const std::size_t cap = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(cap, '\0');
  sodium_bin2base64(out.data(), cap, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(cap - 1);  // the encoder's terminating NUL
  return out;
}

std::optional<SecretBytes> b64_decode(std::string_view text) {
  // libsodium already refuses missing padding, stray characters and non-zero trailing bits;
  // the length test keeps the guarantee explicit rather than resting on its internals.
  if (text.size() % 4 != 0)
    return std::nullopt;
  SecretBytes out(text.size() / 4 * 3);
  std::size_t len = 0;
  // No ignore set and no end pointer: the whole text must be base64.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

}  // namespace zimo
