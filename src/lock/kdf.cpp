/*
 * Derives the 32-byte key with libargon2's raw Argon2id, passing the record's passes, memory and
 * lanes straight through and turning any failing return code into its message text.
 */
#include "lock/kdf.h"

#include <argon2.h>

namespace zimo {

std::expected<Key32, std::string> derive_key(std::string_view secret,
                                             std::span<const std::uint8_t> salt, const Kdf& kdf) {
  Key32 key;
  int rc = argon2id_hash_raw(kdf.t, kdf.m, kdf.p, secret.data(), secret.size(), salt.data(),
                             salt.size(), key.data(), key.size());
  if (rc != ARGON2_OK)
    return std::unexpected(std::string(argon2_error_message(rc)));
  return key;
}

}  // namespace zimo
