#include "base/base64.h"

#include <sodium.h>

namespace zimo {

std::string b64_encode(std::span<const std::uint8_t> bytes) {
  const std::size_t cap = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(cap, '\0');
  sodium_bin2base64(out.data(), cap, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(cap - 1);  // the encoder's terminating NUL
  return out;
}

namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Only the alphabet, with "=" in the last one or two places alone. libsodium 1.0.18 reads some
// bytes above 0x7F as base64 digits (it compares them as signed chars), so its own check is not
// enough for canonical text.
bool well_formed(std::string_view text) {
  if (text.size() % 4 != 0)
    return false;
  std::size_t body = text.size();
  if (body > 0 && text[body - 1] == '=')
    --body;
  if (body > 0 && text[body - 1] == '=' && body == text.size() - 1)
    --body;
  for (std::size_t i = 0; i < body; ++i) {
    if (!in_alphabet(text[i]))
      return false;
  }
  return true;
}

}  // namespace

std::optional<SecretBytes> b64_decode(std::string_view text) {
  if (!well_formed(text))
    return std::nullopt;
  if (text.empty())
    return SecretBytes{};  // libsodium wants a buffer even for nothing
  SecretBytes out(text.size() / 4 * 3);
  std::size_t len = 0;
  // libsodium then refuses missing padding and non-zero trailing bits. No ignore set and no end
  // pointer: the whole text must be consumed.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

}  // namespace zimo
