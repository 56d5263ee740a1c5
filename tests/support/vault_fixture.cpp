/*
 * Builds fixed-pattern keys, device tokens and vault records. The record's data key is wrapped
 * under a key derived from the secret and a random salt. The token is sealed under the data key,
 * and the policy is bound to it by a MAC.
 */
#include "vault_fixture.h"

#include <stdexcept>

#include "base/base64.h"
#include "lock/device_token.h"
#include "lock/kdf.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"

namespace zimo::test {

Key32 key_filled(std::uint8_t fill) {
  Key32 k;
  k.bytes.fill(fill);
  return k;
}

std::string device_token(char fill) {
  std::string t(kDeviceTokenPrefix);
  // Pads after the prefix up to `kDeviceTokenBytes` characters in all.
  t.append(kDeviceTokenBytes - t.size(), fill);
  return t;
}

VaultFile make_vault(std::string_view secret, const Key32& dek, const Policy& policy,
                     const std::optional<std::string>& token, const Kdf& kdf) {
  auto salt = random_key();
  auto kind = validate_secret(secret);
  // Throws rather than return a record that could not be opened.
  if (!salt || !kind)
    throw std::runtime_error("make_vault: bad secret or no randomness");
  auto secret_key = derive_key(secret, salt->bytes, kdf);
  if (!secret_key)
    throw std::runtime_error("make_vault: " + secret_key.error());
  VaultFile v;
  v.v = 1;
  v.kind = *kind;
  v.salt = b64_encode(salt->bytes);
  v.kdf = kdf;
  // `.value()` throws if sealing fails.
  v.wdek = seal(*secret_key, dek.bytes, kDataKeyLabel).value();
  if (token)
    v.tok = seal(dek, *token, kTokenLabel).value();
  v.policy = policy;
  // The MAC is keyed by the data key, so a policy edited in the file no longer matches.
  v.mac = policy_mac(dek, policy);
  return v;
}

}  // namespace zimo::test
