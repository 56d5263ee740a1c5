#pragma once
// Sealed values: XChaCha20-Poly1305 under a 32-byte key with a fixed purpose label as associated
// data, stored as base64 of nonce (24 bytes) || ciphertext || tag (16 bytes).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/secure.h"

namespace zimo {

// The purpose labels. They must never change once records exist: a changed label makes every
// stored value sealed with it unopenable.
inline constexpr std::string_view kDataKeyLabel = "zimo/vault/dek/v001";  // 19 bytes: `wdek`
inline constexpr std::string_view kTokenLabel = "zimo/vault/token/v001";  // 21 bytes: `tok`

inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kTagBytes = 16;

// 32 bytes from the operating system's random source: a new salt or a new data key.
std::expected<Key32, std::string> random_key();

// Seals with a fresh random nonce. Fails only when the random source does.
std::expected<std::string, std::string> seal(const Key32& key,
                                             std::span<const std::uint8_t> plaintext,
                                             std::string_view label);
inline std::expected<std::string, std::string> seal(const Key32& key, std::string_view plaintext,
                                                    std::string_view label) {
  return seal(key,
              std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()),
              label);
}

// The plaintext, or none when the text is not canonical base64, is shorter than nonce and tag,
// or fails its tag under this key and label (then nothing is decrypted).
std::optional<SecretBytes> open_sealed(const Key32& key, std::string_view sealed,
                                       std::string_view label);

}  // namespace zimo
