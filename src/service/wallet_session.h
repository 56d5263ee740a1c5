#pragma once
// The open wallet step-up session.

#include <cstdint>

#include "base/secure.h"

namespace zimo {

struct WalletSession {
  SecretString token;
  std::uint64_t expiresAt = 0;
  std::uint64_t lastUse = 0;
};

}  // namespace zimo
