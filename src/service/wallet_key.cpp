/*
 * Derives the device's Ed25519 wallet key from the vault's data key through an HMAC-SHA256 seed,
 * and signs step-up messages with it. Every function that calls libsodium calls sodium_ready
 * first. derive_wallet_key feeds wallet_key_from_seed, and sign_step_up builds the message, signs
 * it and encodes it in base64.
 */
#include "service/wallet_key.h"

#include <sodium.h>

#include "base/base64.h"
#include "base/sodium_ready.h"

namespace zimo {

WalletKeyPair wallet_key_from_seed(std::span<const std::uint8_t, 32> seed) {
  sodium_ready();
  WalletKeyPair key;
  // The secret key buffer must be sized to 64 bytes before libsodium writes into it. The public
  // half is a fixed 32-byte array.
  key.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  // libsodium clears its own SHA-512 of the seed before it returns.
  crypto_sign_seed_keypair(key.public_key.data(), key.secret_key.data(), seed.data());
  return key;
}

WalletKeyPair derive_wallet_key(const Key32& data_key) {
  sodium_ready();
  Key32 seed;  // zeroes itself
  // The data key is the HMAC key and the label is the message, so one data key always yields one
  // key pair.
  crypto_auth_hmacsha256(seed.data(),
                         reinterpret_cast<const unsigned char*>(kWalletKeyLabel.data()),
                         kWalletKeyLabel.size(), data_key.data());
  return wallet_key_from_seed(std::span<const std::uint8_t, 32>(seed.bytes));
}

std::string pubkey_b64(const WalletKeyPair& key) {
  return b64_encode(key.public_key);
}

std::string wallet_pubkey_b64(const Key32& data_key) {
  return pubkey_b64(derive_wallet_key(data_key));
}

std::string step_up_message(std::string_view nonce) {
  // No separator is added. The label already ends in ':', so the nonce "abc" follows it directly.
  std::string message(kStepUpLabel);
  message += nonce;
  return message;
}

std::array<std::uint8_t, 64> sign_message(const WalletKeyPair& key, std::string_view message) {
  sodium_ready();
  std::array<std::uint8_t, 64> sig{};
  // The length output is passed as null, because a detached Ed25519 signature is always 64 bytes.
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key.secret_key.data());
  return sig;
}

std::string sign_step_up(const WalletKeyPair& key, std::string_view nonce) {
  // 64 signature bytes encode to 88 base64 characters.
  return b64_encode(sign_message(key, step_up_message(nonce)));
}

}  // namespace zimo
