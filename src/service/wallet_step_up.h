#pragma once
// Reading the service's step-up replies: which challenge is signed, which token is kept and
// until when.
//
// Threads: any; pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/secure.h"

#ifndef ZIMO_STEPUP_TOKEN_PREFIX
#define ZIMO_STEPUP_TOKEN_PREFIX "zstp_"
#endif

namespace zimo {

// The fixed start of every step-up token the service issues.
inline constexpr std::string_view kStepUpTokenPrefix = ZIMO_STEPUP_TOKEN_PREFIX;
static_assert(kStepUpTokenPrefix.size() == 5, "the step-up token prefix is 5 ASCII characters");
inline constexpr std::size_t kStepUpTokenBytes = 48;
inline constexpr std::size_t kNonceMaxBytes = 64;

inline constexpr std::string_view kBadChallenge = "bad challenge";
inline constexpr std::string_view kBadStepUp = "bad step-up";

// The challenge's `nonce`: a string of at most 64 bytes (the empty one too); else none.
std::optional<std::string> challenge_nonce(const Json& reply);

// The reply's `token`: exactly 48 bytes starting with the prefix; else none. Any text under
// `token` is wiped in the reply, so the parsed reply leaves no copy behind.
std::optional<SecretString> step_up_token(Json& reply);

// The session's end: now + 5 min, or the reply's `expiresAt` when that is an unsigned integer
// and sooner. `now` must be read after the reply arrived.
std::uint64_t step_up_expiry(const Json& reply, std::uint64_t now);

}  // namespace zimo
