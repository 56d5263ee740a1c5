#pragma once
// The open wallet step-up session and when it may still be used.

#include <cstdint>
#include <optional>

#include "base/secure.h"

namespace zimo {

// A session ends this long after it opened, whatever the service says.
inline constexpr std::uint64_t kWalletSessionCapMs = 300'000;
// ... and this long after its last use.
inline constexpr std::uint64_t kWalletIdleMs = 120'000;

struct WalletSession {
  SecretString token;
  std::uint64_t expiresAt = 0;
  std::uint64_t lastUse = 0;
};

// Live: held, before its end, and used less than 2 minutes ago. The difference wraps, so a
// `lastUse` after now (the wall clock was set back) counts as not live rather than fresh.
inline bool wallet_session_live(const std::optional<WalletSession>& session, std::uint64_t now) {
  return session.has_value() && now < session->expiresAt && now - session->lastUse < kWalletIdleMs;
}

}  // namespace zimo
