#pragma once
// The device's wallet key: an Ed25519 key pair derived from the vault's data key, so it stays
// the same for the life of a vault (a new PIN keeps it) and is never stored. The service knows
// its public half once the user approved it, and checks step-up signatures against it.
//
// Threads: any; pure.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/secure.h"

// Constants of the protocol shared with the service; a build may set its own, and then the
// service must use the same.
#ifndef ZIMO_WALLET_KEY_LABEL
#define ZIMO_WALLET_KEY_LABEL "zimo-desktop-wallet-key-v1"
#endif
#ifndef ZIMO_STEPUP_LABEL
#define ZIMO_STEPUP_LABEL "zimo-desktop-stepup-v1:"
#endif

namespace zimo {

// Keeps this use of the data key apart from its others (sealing, the policy MAC, the quick key).
inline constexpr std::string_view kWalletKeyLabel = ZIMO_WALLET_KEY_LABEL;
// What a step-up signature covers before the nonce; the service checks against the same text.
inline constexpr std::string_view kStepUpLabel = ZIMO_STEPUP_LABEL;
static_assert(kWalletKeyLabel.size() == 26, "the wallet-key label is 26 ASCII bytes");
static_assert(kStepUpLabel.size() == 23 && kStepUpLabel.back() == ':',
              "the step-up label is 23 ASCII characters ending in ':'");

struct WalletKeyPair {
  std::array<std::uint8_t, 32> public_key{};
  // libsodium's form: the 32-byte seed followed by the public key; zeroed when dropped.
  SecretBytes secret_key;
};

// The Ed25519 key pair of a 32-byte seed (RFC 8032).
WalletKeyPair wallet_key_from_seed(std::span<const std::uint8_t, 32> seed);

// seed = HMAC-SHA256(data key, wallet-key label); the seed copy is zeroed before returning.
WalletKeyPair derive_wallet_key(const Key32& data_key);

// The public key in standard base64 with padding (44 characters).
std::string wallet_pubkey_b64(const Key32& data_key);
std::string pubkey_b64(const WalletKeyPair& key);

// The step-up message: the label followed directly by the nonce's bytes.
std::string step_up_message(std::string_view nonce);

// The 64-byte Ed25519 signature of `message`.
std::array<std::uint8_t, 64> sign_message(const WalletKeyPair& key, std::string_view message);

// The signature of the step-up message in standard base64 with padding (88 characters).
std::string sign_step_up(const WalletKeyPair& key, std::string_view nonce);

}  // namespace zimo
