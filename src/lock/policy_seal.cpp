/*
 * Computes and checks the policy seal: both paths serialize the policy with policy_to_json and
 * then HMAC it, so the seal covers exactly the bytes that serializer writes, field order included.
 */
#include "lock/policy_seal.h"

#include <sodium.h>

#include <array>

#include "base/base64.h"
#include "base/sodium_ready.h"
#include "lock/vault_json.h"

namespace zimo {
namespace {

// The data key serves directly as the HMAC key, so the two sizes must match.
static_assert(Key32::size() == crypto_auth_hmacsha256_KEYBYTES);

std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> hmac(const Key32& key,
                                                            const Policy& policy) {
  const std::string message = policy_to_json(policy);
  std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> out{};
  crypto_auth_hmacsha256(out.data(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), key.data());
  return out;
}

}  // namespace

std::string policy_mac(const Key32& dek, const Policy& policy) {
  sodium_ready();
  return b64_encode(hmac(dek, policy));
}

bool policy_mac_ok(const Key32& key, const Policy& policy, std::string_view mac) {
  sodium_ready();
  auto stored = b64_decode(mac);
  // A failed decode or a wrong length fails before any HMAC is computed.
  if (!stored || stored->size() != crypto_auth_hmacsha256_BYTES)
    return false;
  auto expected = hmac(key, policy);
  return sodium_memcmp(expected.data(), stored->data(), expected.size()) == 0;
}

}  // namespace zimo
