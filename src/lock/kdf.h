#pragma once
// The secret key: Argon2id (version 0x13) of the secret over the record's salt, at the record's
// own cost, 32 bytes out. libargon2 rather than libsodium, which takes only 16-byte salts and
// one lane.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/secure.h"
#include "lock/lock_state.h"

namespace zimo {

// The secret's UTF-8 bytes exactly as given: nothing trimmed or normalized. A cost or salt the
// implementation refuses comes back as its own message text. Blocking: 64 MiB and about a
// third of a second at the default cost, so never on the main thread.
std::expected<Key32, std::string> derive_key(std::string_view secret,
                                             std::span<const std::uint8_t> salt, const Kdf& kdf);

}  // namespace zimo
