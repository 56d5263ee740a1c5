#pragma once
// Vault records for tests, built the way setup builds them but at a small Argon2id cost so
// tests stay fast.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secure.h"
#include "lock/lock_state.h"

namespace zimo::test {

// The smallest cost Argon2id accepts with one lane: 8 KiB, one pass.
inline constexpr Kdf kFastKdf{8, 1, 1};

// A key whose every byte is `fill`.
Key32 key_filled(std::uint8_t fill);

// A text of the device-token form: the prefix and 43 copies of `fill`.
std::string device_token(char fill = 'a');

// A record opened by `secret` whose data key is `dek`, sealing `token` when given.
VaultFile make_vault(std::string_view secret, const Key32& dek, const Policy& policy = {},
                     const std::optional<std::string>& token = std::nullopt,
                     const Kdf& kdf = kFastKdf);

}  // namespace zimo::test
