#pragma once
// The alerts as the service sends them: where the stream is asked for, and what is shown of an
// alert whose details are hidden.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zimo {

inline constexpr std::string_view kRedactedBody = "Unlock Zimo for the details.";

// "/api/desktop/alerts?since={}&calls={}&idle={}"
std::string alert_path(std::uint64_t since, bool calls, bool idle);

// The fixed title of an alert of `kind` (any JSON; a kind that is not a known string gets the
// general title).
std::string_view alert_title(const Json& kind);

// What the page and the notification get of an alert while its details are hidden.
Json redact_alert(const Json& data);

}  // namespace zimo
