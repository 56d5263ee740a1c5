#pragma once
// Device linking as the service speaks it: the name the device gives itself, and the poll
// interval and lifetime of a device code.

#include <cstdint>
#include <string>

#include "base/json.h"

namespace zimo {

inline constexpr std::uint32_t kDefaultPollS = 3;
inline constexpr std::uint32_t kMinPollS = 2;
inline constexpr std::uint32_t kMaxPollS = 30;
inline constexpr std::uint64_t kDefaultLifetimeS = 600;
inline constexpr std::uint64_t kMaxLifetimeS = 900;
inline constexpr std::uint64_t kDeadlineGraceMs = 5'000;

// "Zimo on " and the host name from HOSTNAME, else COMPUTERNAME (set, valid UTF-8, not empty),
// cut to 24 characters; "Zimo on Mac" without either.
std::string device_name();

// The poll interval and the code's lifetime from the service's `interval` and `expiresIn`:
// whole non-negative numbers count, anything else takes the default.
std::uint32_t poll_interval_s(const Json& reply);
std::uint64_t link_lifetime_s(const Json& reply);

}  // namespace zimo
