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

// Far above any cost this system writes (64 MiB, 3 passes, 1 lane). A record asking for more
// was altered or damaged, and deriving with it would hold the vault lock for minutes or for
// ever, so it is refused before Argon2id runs.
inline constexpr Kdf kKdfCeiling{1u << 20, 16, 16};  // 1 GiB

inline bool kdf_within_ceiling(const Kdf& kdf) {
  return kdf.m <= kKdfCeiling.m && kdf.t <= kKdfCeiling.t && kdf.p <= kKdfCeiling.p;
}

// The secret's UTF-8 bytes exactly as given: nothing trimmed or normalized. A cost or salt the
// implementation refuses comes back as its own message text. Blocking: 64 MiB and about a
// third of a second at the default cost, so never on the main thread.
std::expected<Key32, std::string> derive_key(std::string_view secret,
                                             std::span<const std::uint8_t> salt, const Kdf& kdf);

}  // namespace zimo
