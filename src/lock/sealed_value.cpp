/*
 * Seals and opens small secrets with XChaCha20-Poly1305, binding each one to a purpose label as
 * associated data, so a value sealed for one field cannot be opened as another. seal writes a
 * random nonce at the front of its buffer, encrypts behind it and base64-encodes the whole;
 * open_sealed splits that same layout back apart.
 */
#include "lock/sealed_value.h"

#include <sodium.h>

#include <vector>

#include "base/base64.h"
#include "base/random.h"
#include "base/sodium_ready.h"

namespace zimo {

static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(Key32::size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
// The lengths are checked at compile time, so an edited label that changes size fails the build.
static_assert(kDataKeyLabel.size() == 19 && kTokenLabel.size() == 21);

namespace {

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::expected<Key32, std::string> random_key() {
  Key32 key;
  if (auto ok = fill_random(key.bytes); !ok)
    return std::unexpected(ok.error());
  return key;
}

std::expected<std::string, std::string> seal(const Key32& key,
                                             std::span<const std::uint8_t> plaintext,
                                             std::string_view label) {
  sodium_ready();
  // Sized for the full layout: a 32-byte key, for example, gives 24 + 32 + 16 = 72 bytes before
  // base64.
  std::vector<std::uint8_t> out(kNonceBytes + plaintext.size() + kTagBytes);
  if (auto ok = fill_random(std::span(out.data(), kNonceBytes)); !ok)
    return std::unexpected(ok.error());
  unsigned long long written = 0;
  // libsodium zeroes its derived subkey itself before returning.
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kNonceBytes, &written, plaintext.data(),
                                             plaintext.size(), bytes_of(label), label.size(),
                                             nullptr, out.data(), key.data());
  return b64_encode(out);
}

std::optional<SecretBytes> open_sealed(const Key32& key, std::string_view sealed,
                                       std::string_view label) {
  sodium_ready();
  auto raw = b64_decode(sealed);
  // Fewer than 40 bytes cannot hold nonce and tag; exactly 40 is an empty plaintext and is
  // allowed.
  if (!raw || raw->size() < kNonceBytes + kTagBytes)
    return std::nullopt;
  SecretBytes plain(raw->size() - kNonceBytes - kTagBytes);
  unsigned long long len = 0;
  // The tag is checked in constant time before anything is decrypted.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          plain.data(), &len, nullptr, raw->data() + kNonceBytes, raw->size() - kNonceBytes,
          bytes_of(label), label.size(), raw->data(), key.data()) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace zimo
