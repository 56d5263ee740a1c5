#pragma once
// Touch ID for the unlock, the trade confirmation and the wallet step-up. Neither operation
// touches `LockState`: callers decide what a success unlocks.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "platform/biometrics.h"

namespace zimo {

// A prompt with no answer after this much waking time gives up.
inline constexpr std::uint64_t kTouchIdDeadlineMs = 120'000;
inline constexpr std::size_t kReasonMaxChars = 150;

// The reason as shown: control characters removed, at most 150 scalar values kept, and
// "unlock Zimo" when what is left is empty or only white space.
std::string clean_touch_id_reason(std::string_view reason);

bool touch_id_available(Biometrics& biometrics);

// Shows the prompt and waits for its answer, at most 120 s on the uptime clock, so time asleep
// does not count. Failed at once when biometrics are unavailable; Failed when the deadline
// passes (the prompt is withdrawn and a late answer is lost). Blocking: call from the blocking
// pool holding no lock of `Core`.
TouchIdResult touch_id_prompt(Biometrics& biometrics, Clock& clock, std::string_view reason);

}  // namespace zimo
